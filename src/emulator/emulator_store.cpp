// Store persistence of the emulator.
#include "emulator_store.h"

#include "byte_io.h"
#include "file_io.h"

namespace qx {

namespace {

constexpr const char* StoreFileName = "controller.store";
// Exactly eight characters with no terminating zero, so loops over it cover just these bytes.
constexpr char StoreMagic[8] = {'Q', 'X', 'E', 'M', 'U', 'S', 'T', '1'};
constexpr uint32_t MaxStoredFiles = 255;

} // namespace

// Layout: magic, valid, current file number, system image, device image, file count (U32), then
// per file its number, its header and its data size (U32) followed by the data.
void SaveStore(const std::filesystem::path& dir, bool valid, uint8_t currentNo,
               const std::array<uint8_t, SysImageBytes>& sys, const std::array<uint8_t, DevImageBytes>& dev,
               const std::vector<StoredFile>& files)
{
    // An empty folder means the store lives in memory only.
    if (dir.empty()) return;
    ByteWriter w;
    for (char c : StoreMagic) w.U8(static_cast<uint8_t>(c));
    w.U8(valid ? 1 : 0);
    w.U8(currentNo);
    for (uint8_t b : sys) w.U8(b);
    for (uint8_t b : dev) w.U8(b);
    w.U32(static_cast<uint32_t>(files.size()));
    // Start blocks are not written, since they follow from the file order and sizes.
    for (const StoredFile& f : files) {
        w.U8(f.fileNo);
        for (uint8_t b : f.header) w.U8(b);
        w.U32(static_cast<uint32_t>(f.data.size()));
        for (uint8_t b : f.data) w.U8(b);
    }
    std::error_code ec;
    // The error code form does not throw when the folder cannot be made.
    std::filesystem::create_directories(dir, ec);
    WriteFileAtomically(dir / StoreFileName, w.Bytes());
}

StoreLoad LoadStore(const std::filesystem::path& dir, StoreImage& image)
{
    if (dir.empty()) return StoreLoad::Absent;
    const auto bytes = ReadWholeFile(dir / StoreFileName);
    if (!bytes) return StoreLoad::Absent;
    ByteReader in(*bytes);
    for (char c : StoreMagic) {
        uint8_t b = 0;
        // A file too short for the magic counts as not ours, so it is Absent and not Damaged.
        if (!in.U8(b) || b != static_cast<uint8_t>(c)) return StoreLoad::Absent;
    }
    // Filled apart from image, so a failure halfway leaves the caller's copy alone.
    StoreImage read;
    uint8_t valid = 0;
    uint32_t count = 0;
    bool ok = in.U8(valid) && in.U8(read.currentNo);
    // Once ok is false the && skips every further read.
    for (uint8_t& b : read.sys) ok = ok && in.U8(b);
    for (uint8_t& b : read.dev) ok = ok && in.U8(b);
    ok = ok && in.U32(count) && count <= MaxStoredFiles;
    for (uint32_t k = 0; ok && k < count; ++k) {
        StoredFile f;
        uint32_t size = 0;
        ok = in.U8(f.fileNo);
        for (uint8_t& b : f.header) ok = ok && in.U8(b);
        // The size is checked against the bytes left before the loop, so a corrupt value cannot
        // grow the data without end. Whole blocks are required because Blocks() drops a remainder.
        ok = ok && in.U32(size) && size <= in.Remaining() && size % JobBlockBytes == 0;
        for (uint32_t i = 0; ok && i < size; ++i) {
            uint8_t b = 0;
            ok = in.U8(b);
            f.data.push_back(b);
        }
        // The start block of f is still 0 here; positions have to be worked out from the sizes, as
        // Compact does.
        read.files.push_back(std::move(f));
    }
    if (!ok) return StoreLoad::Damaged;
    read.valid = valid != 0;
    image = std::move(read);
    return StoreLoad::Loaded;
}

} // namespace qx
