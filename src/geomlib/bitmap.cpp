// One-bit bitmaps for engraving: header checks and sizes, and every pixel row as runs.
//
// A row becomes the positions where the pixel value changes, scanning the row's bytes plus one
// byte beyond them (taken as 0, like padding):
//
//     pixels   1 1 0 0 0 0 1 1 | pad 0 …          pX = 0, 2, 6, 8, 8, 8
//                  ^ open  ^ close  ^ padding opens a run at 8, closed at the width
//
// pX(0) = 0, then alternately the start and the end of each run of 0-pixels, then the width:
// pairs from element 0 are the runs of 1-pixels, pairs from element 1 the runs of 0-pixels.
#include "dqk_laser.h"
#include "reader_support.h"

#include <cstring>

namespace qx {

namespace {

// Sides beyond this are refused: 262144 pixels is over 13 m even at 500 dpi, and the row table
// is allocated from the claimed height.
constexpr int64_t MaxSide = 262144;
constexpr int64_t MaxPixelBytes = int64_t{256} << 20;

struct BmpHeader {
    int64_t width = 0;
    int64_t height = 0; // positive: rows stored bottom first
    bool topDown = false;
    int64_t pixelOffset = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    int64_t rowBytes = 0;    // bytes holding pixels
    int64_t storedBytes = 0; // row length in the file, a multiple of 4
};

class LittleEndian {
public:
    explicit LittleEndian(std::span<const std::byte> b) : b_(b) {}
    bool Has(size_t offset, size_t n) const { return offset <= b_.size() && n <= b_.size() - offset; }
    uint32_t U32(size_t o) const
    {
        return static_cast<uint32_t>(U8(o)) | static_cast<uint32_t>(U8(o + 1)) << 8 |
               static_cast<uint32_t>(U8(o + 2)) << 16 | static_cast<uint32_t>(U8(o + 3)) << 24;
    }
    uint16_t U16(size_t o) const { return static_cast<uint16_t>(U8(o) | U8(o + 1) << 8); }
    int32_t I32(size_t o) const { return static_cast<int32_t>(U32(o)); }
    int16_t I16(size_t o) const { return static_cast<int16_t>(U16(o)); }
    uint8_t U8(size_t o) const { return std::to_integer<uint8_t>(b_[o]); }

private:
    std::span<const std::byte> b_;
};

// Reads and checks the headers; on refusal returns false with why.
bool ReadHeader(std::span<const std::byte> bytes, BmpHeader& h, std::string& why)
{
    const LittleEndian le(bytes);
    if (!le.Has(0, 18)) {
        why = "the file is shorter than a bitmap header";
        return false;
    }
    if (le.U16(0) != 19778) {
        why = "not a bitmap (no \"BM\" at the start)";
        return false;
    }
    h.pixelOffset = le.U32(10);
    const uint32_t infoSize = le.U32(14);
    int bitCount = 0;
    int64_t compression = 0;
    int64_t rawHeight = 0;
    if (infoSize == 12) {
        // The older core header: 16-bit sizes, no resolution.
        if (!le.Has(18, 8)) {
            why = "the bitmap header is cut short";
            return false;
        }
        h.width = le.I16(18);
        rawHeight = le.I16(20);
        bitCount = le.U16(24);
    } else if (infoSize >= 16) {
        // The information header and its later extensions (and the OS/2 2.x form) share the
        // first fields; fields beyond a short header read as 0.
        const size_t have = std::min<size_t>(infoSize, 40);
        if (!le.Has(18, have - 4)) {
            why = "the bitmap header is cut short";
            return false;
        }
        const auto field32 = [&](size_t at) -> int32_t { return at + 4 <= 14 + have ? le.I32(at) : 0; };
        h.width = le.I32(18);
        rawHeight = le.I32(22);
        bitCount = le.U16(28);
        compression = field32(30);
        h.xPelsPerMeter = field32(38);
        h.yPelsPerMeter = field32(42);
    } else {
        why = "unknown bitmap header size " + std::to_string(infoSize);
        return false;
    }
    if (bitCount != 1) {
        why = std::to_string(bitCount) + " bits per pixel; only one-bit bitmaps can be engraved";
        return false;
    }
    if (compression != 0) {
        why = "compressed bitmap (compression " + std::to_string(compression) + ")";
        return false;
    }
    h.topDown = rawHeight < 0;
    h.height = rawHeight < 0 ? -rawHeight : rawHeight;
    if (h.width <= 0 || h.height == 0 || h.width > MaxSide || h.height > MaxSide) {
        why = "unusable size " + std::to_string(h.width) + " × " + std::to_string(rawHeight) + " pixels";
        return false;
    }
    h.rowBytes = (h.width + 7) / 8;
    h.storedBytes = (h.rowBytes + 3) / 4 * 4;
    if (h.storedBytes * h.height > MaxPixelBytes) {
        why = "the bitmap is too large";
        return false;
    }
    return true;
}

// Size in mm from the resolution, or at 96 pixels per inch without one.
double SideMm(int64_t pixels, int32_t pelsPerMeter)
{
    const auto p = static_cast<double>(pixels);
    return pelsPerMeter > 0 ? p * 1000.0 / pelsPerMeter : p / 3.77952755905512;
}

void SetSizes(const BmpHeader& h, bmpEngraving& b)
{
    b.biWidth = static_cast<int32_t>(h.width);
    b.biHeight = static_cast<int32_t>(h.height);
    b.beWidth = SideMm(h.width, h.xPelsPerMeter);
    b.beHeight = SideMm(h.height, h.yPelsPerMeter);
}

ImportResult Refuse(const std::string& why)
{
    ImportResult r;
    r.status = ImportStatus::Refused;
    r.operatorMessage = BitmapRefusedText;
    r.messages.push_back(why);
    return r;
}

// The runs of one row; row holds rowBytes pixel bytes (bits beyond the width cleared).
void RowRuns(const uint8_t* row, int64_t rowBytes, int32_t width, blEngraving& out)
{
    std::vector<int32_t>& pX = out.pX;
    pX.assign(1, 0);
    bool inside = false; // inside a run of 0-pixels
    for (int64_t k = 0; k <= rowBytes; ++k) {
        const uint8_t byte = k < rowBytes ? row[k] : 0; // one byte beyond the row, as padding
        const auto base = static_cast<int32_t>(k * 8);
        if (byte == 0) {
            if (!inside) {
                pX.push_back(base);
                inside = true;
            }
        } else if (byte == 255) {
            if (inside) {
                pX.push_back(base);
                inside = false;
            }
        } else {
            for (int bit = 7; bit >= 0; --bit) {
                const bool one = ((byte >> bit) & 1) != 0;
                if (one == inside) {
                    pX.push_back(base + (7 - bit));
                    inside = !inside;
                }
            }
        }
    }
    // pX[1 ..] are the boundaries.
    if (pX.size() > 1 && pX.back() > width) pX.pop_back();
    const size_t n = pX.size() - 1;
    if (n % 2 == 1) {
        if (n == 1 && pX.back() == width) {
            pX.pop_back(); // a run opened only by the padding
        } else {
            pX.push_back(width);
        }
    }
    pX.push_back(width);
    out.pCount = static_cast<int32_t>(pX.size()) - 1;
    out.LineY = 0;
}

} // namespace

ImportResult dqkLaser::GetBitmapInfo(std::span<const std::byte> FileData, bmpEngraving& dqkBMPEngraving) const
{
    dqkBMPEngraving.PSW = 1;
    BmpHeader h;
    std::string why;
    if (!ReadHeader(FileData, h, why)) return Refuse(why);
    SetSizes(h, dqkBMPEngraving);
    dqkBMPEngraving.PSW = 0;
    return {};
}

ImportResult dqkLaser::LoadBmp(std::span<const std::byte> FileData, bmpEngraving& dqkBMPEngraving) const
{
    BmpHeader h;
    std::string why;
    if (!ReadHeader(FileData, h, why)) {
        dqkBMPEngraving.PSW |= 1;
        return Refuse(why);
    }
    bmpEngraving& b = dqkBMPEngraving;
    b.PSW |= 8;
    if (b.biHeight == 0 || b.biWidth == 0) SetSizes(h, b);

    ImportResult result;
    const auto width = static_cast<int32_t>(h.width);
    const auto height = static_cast<size_t>(h.height);
    b.bmpData.assign(height + 1, blEngraving{});
    std::vector<uint8_t> row(static_cast<size_t>(h.rowBytes));
    const uint8_t lastMask = static_cast<uint8_t>(0xFF << ((8 - h.width % 8) % 8));
    int64_t firstMissing = -1;
    for (size_t r = 1; r <= height; ++r) {
        // Slot 1 is the bottom row; a top-down file stores it last.
        const int64_t stored = h.topDown ? static_cast<int64_t>(height - r) : static_cast<int64_t>(r - 1);
        const int64_t at = h.pixelOffset + stored * h.storedBytes;
        // Missing bytes of a cut-off file read as 0.
        std::fill(row.begin(), row.end(), uint8_t{0});
        const int64_t size = static_cast<int64_t>(FileData.size());
        const int64_t have = at >= size ? 0 : std::min<int64_t>(h.rowBytes, size - at);
        if (have > 0) std::memcpy(row.data(), FileData.data() + at, static_cast<size_t>(have));
        if (have < h.rowBytes && (firstMissing < 0 || static_cast<int64_t>(r) < firstMissing))
            firstMissing = static_cast<int64_t>(r);
        // Bits beyond the width are padding: clear them so they cannot open runs.
        row.back() = static_cast<uint8_t>(row.back() & lastMask);
        RowRuns(row.data(), h.rowBytes, width, b.bmpData[r]);
    }
    b.bmpData[0] = b.bmpData[1];
    b.PSW = static_cast<uint8_t>(b.PSW & ~8);
    if (firstMissing > 0) {
        result.status = ImportStatus::Partial;
        const int64_t stored = h.topDown ? h.height - firstMissing : firstMissing - 1;
        result.messages.push_back("partly read: the pixel data ends in row " + std::to_string(firstMissing) +
                                  " from the bottom (offset " + detail::Hex(static_cast<size_t>(h.pixelOffset + stored * h.storedBytes)) +
                                  "); the missing pixels read as 0");
    }
    return result;
}

ImportResult dqkLaser::GetBitmapInfo(const std::filesystem::path& FileName, bmpEngraving& dqkBMPEngraving) const
{
    ImportResult result;
    const auto bytes = detail::ReadFileForImport(FileName, result);
    if (!bytes) {
        dqkBMPEngraving.PSW = 1;
        result.operatorMessage = BitmapRefusedText;
        return result;
    }
    return GetBitmapInfo(std::span<const std::byte>(*bytes), dqkBMPEngraving);
}

ImportResult dqkLaser::LoadBmp(const std::filesystem::path& FileName, bmpEngraving& dqkBMPEngraving) const
{
    ImportResult result;
    const auto bytes = detail::ReadFileForImport(FileName, result);
    if (!bytes) {
        dqkBMPEngraving.PSW |= 1;
        result.operatorMessage = BitmapRefusedText;
        return result;
    }
    return LoadBmp(std::span<const std::byte>(*bytes), dqkBMPEngraving);
}

} // namespace qx
