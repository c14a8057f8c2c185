// Whole-file reads and crash-safe whole-file writes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qx {

// Reads the whole file; nullopt when it cannot be opened or read.
std::optional<std::vector<std::byte>> ReadWholeFile(const std::filesystem::path& path);

// Writes up to size bytes to fd like ::write; replaceable so tests can make a write fail.
using WriteChunkFn = long (*)(int fd, const void* data, size_t size);
long PosixWriteChunk(int fd, const void* data, size_t size);

// Writes bytes to a temporary file beside path, flushes it and renames it over path, so the
// previous file survives any failure. Returns an empty string on success, else what went wrong.
std::string WriteFileAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes,
                                WriteChunkFn writeChunk = PosixWriteChunk);

} // namespace qx
