// Whole-file reads and crash-safe file writes.
#pragma once

#include "byte_io.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qx {

// The bytes of a whole file, in memory mapped and faulted in with one call: for large drawings,
// where clearing or faulting in a fresh buffer page by page costs as much as the read itself.
class FileBuffer {
public:
    FileBuffer() = default;
    FileBuffer(FileBuffer&& other) noexcept;
    FileBuffer& operator=(FileBuffer&& other) noexcept;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    ~FileBuffer();

    std::span<const std::byte> Bytes() const { return {data_, size_}; }

private:
    friend std::optional<FileBuffer> ReadFileBuffer(const std::filesystem::path& path);
    bool Allocate(size_t capacity);
    void Release();
    std::byte* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Reads the whole file; nullopt when it cannot be opened or read.
std::optional<FileBuffer> ReadFileBuffer(const std::filesystem::path& path);
std::optional<std::vector<std::byte>> ReadWholeFile(const std::filesystem::path& path);

// Writes up to size bytes to fd like ::write; replaceable so tests can make a write fail.
using WriteChunkFn = long (*)(int fd, const void* data, size_t size);
long PosixWriteChunk(int fd, const void* data, size_t size);

// A file written beside its final path and renamed over it only by Commit, so the previous file
// survives any failure. Destroying it uncommitted removes the temporary file.
class AtomicFile : public ByteSink {
public:
    explicit AtomicFile(std::filesystem::path path, WriteChunkFn writeChunk = PosixWriteChunk);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile() override;

    bool Write(std::span<const std::byte> bytes) override;
    // Flushes to disk and renames; returns "" or what went wrong (also any earlier write error).
    std::string Commit();

private:
    void Fail(const std::string& what);
    std::filesystem::path path_;
    std::string temp_;
    WriteChunkFn writeChunk_;
    int fd_ = -1;
    std::string error_;
};

// Writes bytes to path through an AtomicFile. Returns "" on success, else what went wrong.
std::string WriteFileAtomically(const std::filesystem::path& path, std::span<const std::byte> bytes,
                                WriteChunkFn writeChunk = PosixWriteChunk);

} // namespace qx
