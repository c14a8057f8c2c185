// The job file as the controller stores it: the scrambled 32-byte signature in front of the
// motion data, the 30-byte download header, the 508-byte block split and the default job name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// The marker every job file carries, scrambled, in its signature; an exported file whose
// signature does not unscramble to it is not ours.
inline constexpr std::string_view DeviceDataMarker = "KELMORA QXDEVDAT";
static_assert(DeviceDataMarker.size() == 16);

inline constexpr size_t SignatureBytes = 32;
inline constexpr size_t DownloadHeaderBytes = 30;
inline constexpr size_t JobBlockBytes = 508;   // one 512-byte block of the controller's store
inline constexpr size_t JobNameBytes = 16;

using Signature = std::array<uint8_t, SignatureBytes>;

// A source of filler nibbles 0 … 15; any uniform choice serves.
using NibbleSource = std::function<uint8_t()>;
// Nibbles from a generator seeded with seed.
NibbleSource SeededNibbles(uint64_t seed);

// Each marker character is split over byte i (high nibble) and byte i + 16 (low nibble), the
// other nibble random; every byte is then rotated left by two bits.
Signature MakeSignature(const NibbleSource& nibbles);
// Undoes MakeSignature and compares with the marker (needs at least 32 bytes).
bool CheckSignature(std::span<const uint8_t> bytes);
bool CheckSignature(std::span<const std::byte> bytes);

// What the download header carries besides the name.
struct DownloadProps {
    long long repeat = 1;
    long long rows = 1;
    long long cols = 1;
    double rowSpacingMm = 0;   // output extents' height
    double extraRowMm = 0;
    double colSpacingMm = 0;   // output extents' width
    double extraColMm = 0;
};

// FF 01, 16 name bytes, repeat, rows, columns (each modulo 256, 0 sent as 1), the two spacings
// in steps as 24-bit little-endian two's complement, processing time 0, 00. nameBytes are sent
// as they are (one byte per character), cut or filled with NUL to 16.
std::array<uint8_t, DownloadHeaderBytes> DownloadHeader(std::string_view nameBytes, const DownloadProps& props,
                                                        double pulsePerMmX, double pulsePerMmY);

// Number of 508-byte blocks for a file of fileBytes bytes (at least 1).
size_t JobBlockCount(size_t fileBytes);
// Block k (0-based) of the file: 508 bytes, zeros past the end.
std::array<uint8_t, JobBlockBytes> JobBlock(std::span<const uint8_t> file, size_t k);

// A name padded with NUL characters to 16 bytes (cut when longer).
std::string PadJobName(std::string_view name);
// "001", "002", … : the first number whose padded name no file in names has exactly.
std::string DefaultJobName(std::span<const std::string> names);

} // namespace qx
