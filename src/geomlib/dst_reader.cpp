// The Tajima DST stitch file reader: runs of stitches between jumps become polylines, colour
// changes move the following runs to the next cut layer.
//
// A 512-byte text header (its second line holds the stitch count after "ST:") is followed by
// 3-byte records, each a relative step in 0.1 mm with the record kind in byte 3:
//     bit 7 clear: stitch    bits 7 and 6: colour change (also the end code)    bit 7 only: jump
#include "dqk_laser.h"
#include "reader_support.h"

#include <algorithm>

namespace qx {

namespace {

using detail::AppendShape;
using detail::NewShape;
using detail::SamePoint;

constexpr size_t HeaderBytes = 512;

// Step of one record in 0.1 mm, from the ternary digits spread over its three bytes.
void Step(uint8_t b1, uint8_t b2, uint8_t b3, long long& dx, long long& dy)
{
    const auto bit = [](uint8_t b, int n) { return (b >> n) & 1; };
    dx = bit(b1, 0) - bit(b1, 1) + 9 * (bit(b1, 2) - bit(b1, 3)) + 3 * (bit(b2, 0) - bit(b2, 1)) +
         27 * (bit(b2, 2) - bit(b2, 3)) + 81 * (bit(b3, 2) - bit(b3, 3));
    dy = bit(b1, 7) - bit(b1, 6) + 9 * (bit(b1, 5) - bit(b1, 4)) + 3 * (bit(b2, 7) - bit(b2, 6)) +
         27 * (bit(b2, 5) - bit(b2, 4)) + 81 * (bit(b3, 5) - bit(b3, 4));
}

// The stitch count N of the header's second line ("ST:" then the number, blanks ignored).
bool StitchCount(std::string_view header, long long& n)
{
    const size_t firstEnd = header.find('\r');
    if (firstEnd == std::string_view::npos) return false;
    std::string_view second = header.substr(firstEnd + 1);
    second = second.substr(0, second.find('\r'));
    const size_t tag = second.find("ST:");
    if (tag == std::string_view::npos) return false;
    std::string digits;
    for (char c : second.substr(tag + 3)) {
        if (c != ' ') digits += c;
    }
    const auto v = detail::LeadingNumber(digits);
    if (!v) return false;
    // Held within range on both sides before the conversion; a negative count reads no records.
    n = static_cast<long long>(std::clamp(*v, -1.0, 1e15));
    return true;
}

} // namespace

ImportResult dqkLaser::openDST(std::span<const std::byte> FileData, std::vector<zPolyLine>& qkPolyLine, int32_t& pltID,
                               ReaderProgress* progress) const
{
    ImportResult result;
    if (!detail::ValidCount(pltID, result)) return result;
    if (FileData.size() < HeaderBytes) {
        result.status = ImportStatus::Refused;
        result.messages.push_back("not a DST stitch file: shorter than its 512-byte header");
        return result;
    }
    long long n = 0;
    if (!StitchCount(detail::AsText(FileData.first(HeaderBytes)), n)) {
        result.status = ImportStatus::Refused;
        result.messages.push_back("not a DST stitch file: no stitch count (\"ST:\") in the header");
        return result;
    }

    const auto reportCount = [&] {
        if (progress != nullptr) progress->PolylineCount(pltID);
    };
    int colour = 0; // raised at every colour change; the layer cycles through the cut layers 0-7
    const auto layer = [&] { return static_cast<uint8_t>(colour % 8); };
    const auto current = [&]() -> zPolyLine& { return qkPolyLine[static_cast<size_t>(pltID)]; };
    const auto close = [&](int32_t c) {
        current().PointXY.resize(static_cast<size_t>(c) + 1);
        current().PointCount = c;
    };

    AppendShape(qkPolyLine, pltID, NewShape("Polyline", 0));
    int32_t c = 0;
    long long x = 0;
    long long y = 0;

    // N + 1 records (the last being the end code), as far as the file holds them.
    const size_t available = (FileData.size() - HeaderBytes) / 3;
    const long long wanted = n + 1;
    const size_t records = wanted <= 0 ? 0 : static_cast<size_t>(std::min<long long>(wanted, static_cast<long long>(available)));
    for (size_t k = 0; k < records; ++k) {
        const size_t at = HeaderBytes + 3 * k;
        const auto b1 = std::to_integer<uint8_t>(FileData[at]);
        const auto b2 = std::to_integer<uint8_t>(FileData[at + 1]);
        const auto b3 = std::to_integer<uint8_t>(FileData[at + 2]);
        long long dx = 0;
        long long dy = 0;
        Step(b1, b2, b3, dx, dy);
        x += dx;
        y += dy;
        if ((b3 & 0x80) == 0) {
            ++c;
            current().PointXY.push_back(zPoint{static_cast<double>(x) / 10.0, static_cast<double>(y) / 10.0});
        } else if ((b3 & 0x40) != 0) {
            if (c > 0) {
                close(c);
                AppendShape(qkPolyLine, pltID, NewShape("Polyline", 0));
                c = 0;
                reportCount();
            }
            ++colour;
            current().Layer = layer();
            current().Color = layer();
        } else if (c > 1) {
            close(c);
            if (SamePoint(current().PointXY[static_cast<size_t>(c)], current().PointXY[1])) current().PSW = psw::Closed;
            AppendShape(qkPolyLine, pltID, NewShape("Polyline", layer()));
            c = 0;
            reportCount();
        }
    }

    if (c < 2) {
        qkPolyLine.pop_back();
        --pltID;
    } else {
        close(c);
    }

    // Good files hold N records (the count includes the end code); fewer means the file was cut.
    if (n > 0 && static_cast<long long>(available) < n) {
        result.status = ImportStatus::Partial;
        result.messages.push_back("partly read: the stitch data ends after record " + std::to_string(available) + " of " +
                                  std::to_string(n) + " (offset " + detail::Hex(HeaderBytes + 3 * available) +
                                  "); the stitches before it were kept");
    }
    return result;
}

ImportResult dqkLaser::openDST(const std::filesystem::path& FileName, std::vector<zPolyLine>& qkPolyLine, int32_t& pltID,
                               ReaderProgress* progress) const
{
    ImportResult result;
    const auto bytes = detail::ReadFileForImport(FileName, result);
    if (!bytes) return result;
    return openDST(std::span<const std::byte>(*bytes), qkPolyLine, pltID, progress);
}

} // namespace qx
