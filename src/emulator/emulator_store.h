// The emulator's file store and its copy on disk: one file holding whether the store is valid,
// the current file, the two parameter images and every file with its data. It is written whole,
// through a temporary file, after each change.
#pragma once

#include "job_file.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace qx {

inline constexpr size_t SysImageBytes = 26; // system parameters as the controller holds them
inline constexpr size_t DevImageBytes = 33; // device parameters as the controller holds them
inline constexpr size_t StoredHeaderBytes = 27; // name 16, repeat, rows, cols, row and col spacing 3 each, time 2

// One file of the store.
struct StoredFile {
    uint8_t fileNo = 0;
    int32_t start = 0; // block position
    std::array<uint8_t, StoredHeaderBytes> header{};
    std::vector<uint8_t> data; // whole blocks as downloaded
    int32_t Blocks() const { return static_cast<int32_t>(data.size() / JobBlockBytes); }
};

// Everything the store file holds.
struct StoreImage {
    bool valid = true;
    uint8_t currentNo = 0;
    std::array<uint8_t, SysImageBytes> sys{};
    std::array<uint8_t, DevImageBytes> dev{};
    std::vector<StoredFile> files;
};

enum class StoreLoad {
    Absent,  // no store file (or not ours): the emulator starts with an empty store
    Loaded,  // image holds the store
    Damaged, // the file is ours but cut short or inconsistent: the store must be formatted
};

// Writes the store file into dir (created when missing); the previous copy survives a failure.
void SaveStore(const std::filesystem::path& dir, bool valid, uint8_t currentNo,
               const std::array<uint8_t, SysImageBytes>& sys, const std::array<uint8_t, DevImageBytes>& dev,
               const std::vector<StoredFile>& files);
// Reads the store file of dir into image; image is changed only when the result is Loaded.
StoreLoad LoadStore(const std::filesystem::path& dir, StoreImage& image);

} // namespace qx
