// Signature, download header, block split and default name of a job file.
#include "job_file.h"

#include "checked_round.h"
#include "controller_codes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>

namespace qx {

namespace {

uint8_t RotateLeft2(uint8_t b) { return static_cast<uint8_t>((b << 2) | (b >> 6)); }
uint8_t RotateRight2(uint8_t b) { return static_cast<uint8_t>((b >> 2) | (b << 6)); }

void Put24(uint8_t* at, double value)
{
    const auto v = RoundClamped<int64_t>(value, INT32_MIN, INT32_MAX, 0);
    // Steps beyond 24 bits would lose their high bits here without notice, so the pitch must be
    // limited beforehand, as OutputForm::CheckGap does.
    const auto u = static_cast<uint32_t>(v); // two's complement; the low 24 bits are sent
    at[0] = static_cast<uint8_t>(u);
    at[1] = static_cast<uint8_t>(u >> 8);
    at[2] = static_cast<uint8_t>(u >> 16);
}

uint8_t CountByte(long long v)
{
    // Adding 256 after the first remainder keeps negative counts in range: -1 gives 255, while 256
    // gives 0 and is therefore sent as 1.
    const auto b = static_cast<uint8_t>(((v % 256) + 256) % 256);
    return b == 0 ? 1 : b;
}

} // namespace

NibbleSource SeededNibbles(uint64_t seed)
{
    // The generator sits behind a shared pointer because std::function copies its callable; copies
    // of one source continue a single sequence instead of replaying it.
    auto rng = std::make_shared<std::mt19937_64>(seed);
    return [rng]() { return static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 15)(*rng)); };
}

Signature MakeSignature(const NibbleSource& nibbles)
{
    Signature s{};
    for (size_t i = 0; i < 16; ++i) {
        const auto code = static_cast<uint8_t>(DeviceDataMarker[i]);
        // r1 is drawn before r2 in separate statements, so a given nibble sequence yields the same
        // signature on each run. For 'K' (0x4B) and r1 = 5, byte i is 0x45 before the rotation and
        // 0x15 after it.
        const uint8_t r1 = nibbles() & 0x0F;
        const uint8_t r2 = nibbles() & 0x0F;
        s[i] = static_cast<uint8_t>((code & 0xF0) | r1);
        s[i + 16] = static_cast<uint8_t>((r2 << 4) | (code & 0x0F));
    }
    for (uint8_t& b : s) b = RotateLeft2(b);
    return s;
}

bool CheckSignature(std::span<const uint8_t> bytes)
{
    if (bytes.size() < SignatureBytes) return false;
    for (size_t i = 0; i < 16; ++i) {
        // Rotating back comes before masking, since the rotation moved marker bits across the
        // nibble border; the random nibbles are masked away and take no part in the comparison.
        const uint8_t hi = RotateRight2(bytes[i]) & 0xF0;
        const uint8_t lo = RotateRight2(bytes[i + 16]) & 0x0F;
        if ((hi | lo) != static_cast<uint8_t>(DeviceDataMarker[i])) return false;
    }
    return true;
}

bool CheckSignature(std::span<const std::byte> bytes)
{
    return CheckSignature(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::array<uint8_t, DownloadHeaderBytes> DownloadHeader(std::string_view nameBytes, const DownloadProps& props,
                                                        double pulsePerMmX, double pulsePerMmY)
{
    std::array<uint8_t, DownloadHeaderBytes> h{};
    h[0] = ctl::Lead;
    h[1] = ctl::cmd::DownloadHeader;
    // Positions 2 to 17 hold the name; a shorter one leaves the NULs from the initialisation in
    // place.
    for (size_t i = 0; i < JobNameBytes && i < nameBytes.size(); ++i) h[2 + i] = static_cast<uint8_t>(nameBytes[i]);
    h[18] = CountByte(props.repeat);
    h[19] = CountByte(props.rows);
    h[20] = CountByte(props.cols);
    Put24(&h[21], (props.rowSpacingMm + props.extraRowMm) * pulsePerMmY);
    Put24(&h[24], (props.colSpacingMm + props.extraColMm) * pulsePerMmX);
    // h[27], h[28]: processing time 0; h[29] is the end mark.
    return h;
}

// Rounds up without adding to fileBytes, which could overflow: 508 bytes give 1 block, 509 give 2.
size_t JobBlockCount(size_t fileBytes) { return fileBytes == 0 ? 1 : (fileBytes - 1) / JobBlockBytes + 1; }

std::array<uint8_t, JobBlockBytes> JobBlock(std::span<const uint8_t> file, size_t k)
{
    std::array<uint8_t, JobBlockBytes> block{};
    const size_t from = k * JobBlockBytes;
    // This test must precede the subtraction below, which would wrap around for a block past the
    // end.
    if (from < file.size()) {
        const size_t n = std::min(JobBlockBytes, file.size() - from);
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(from), n, block.begin());
    }
    return block;
}

std::string PadJobName(std::string_view name)
{
    std::string s(name.substr(0, std::min(name.size(), JobNameBytes)));
    s.resize(JobNameBytes, '\0');
    return s;
}

std::string DefaultJobName(std::span<const std::string> names)
{
    // The loop ends because each stored name can rule out at most one number. From 1000 on the
    // text simply grows to four digits, and it is returned without padding.
    for (int number = 1;; ++number) {
        char text[16];
        std::snprintf(text, sizeof text, "%03d", number);
        const std::string padded = PadJobName(text);
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return n == padded; })) return text;
    }
}

} // namespace qx
