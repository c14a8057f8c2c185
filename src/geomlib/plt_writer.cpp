// The HPGL plot file writer: every live shape as one pen-up move and pen-down moves, the pen
// taken from its layer.
#include "dqk_laser.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {

namespace {

// EncodePLT builds the whole plot text in memory and SavePLT hands it to WriteBeside only when
// complete, so an out-of-range coordinate leaves an existing file untouched. ToUnits scales by
// this factor, the same one the plot reader divides by: 25.4 mm is written as 1016.
constexpr double UnitsPerMm = 39.9999984251969;

// mm to plotter units, halves to even; false beyond the 32-bit range.
bool ToUnits(double mm, long long& units)
{
    const double v = std::nearbyint(mm * UnitsPerMm);
    // Written as a negated range test so that NaN fails it too.
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return false;
    units = static_cast<long long>(v);
    return true;
}

// Writes text to a temporary file beside path and renames it over path.
std::string WriteBeside(const std::filesystem::path& path, const std::string& text)
{
    // The temporary file shares the target's directory because rename cannot cross file systems;
    // other programs see either the old file or the new one.
    std::string tmp = path.string() + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return "cannot create a file beside " + path.string() + ": " + std::strerror(errno);
    size_t done = 0;
    while (done < text.size()) {
        // A write may take only part of the text, so the loop resumes at done; an interrupted call
        // is simply repeated.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Saved first, since close and unlink may overwrite errno.
            const std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return "cannot write " + path.string() + ": " + why;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        return "cannot write " + path.string() + ": " + std::strerror(errno);
    }
    ::chmod(tmp.c_str(), 0644);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(tmp.c_str());
        return "cannot replace " + path.string() + ": " + why;
    }
    return {};
}

} // namespace

// On Overflow, text holds the part encoded so far, so callers must check the status before using
// it.
GeomStatus dqkLaser::EncodePLT(const std::vector<zPolyLine>& qkPolyLine, std::string& text)
{
    text.clear();
    text += "IN;\r\n";
    for (int pen = 1; pen <= 8; ++pen) text += "VS32," + std::to_string(pen) + ";\r\n";
    text += "WU0;\r\n";
    for (int pen : {1, 2, 4, 3, 5, 6, 7, 8}) text += "PW0.349," + std::to_string(pen) + ";\r\n";
    for (size_t n = 1; n < qkPolyLine.size(); ++n) {
        const zPolyLine& p = qkPolyLine[n];
        if (p.PSW & psw::Deleted) continue;
        // Element 0 is no point, hence the - 1; a shape with an empty array gets -1 and is
        // skipped.
        const int32_t count = std::min<int32_t>(p.PointCount, static_cast<int32_t>(p.PointXY.size()) - 1);
        if (count < 1) continue;
        // Layers count from 0 and pens from 1: layer 3 is written as SP4, which the reader turns
        // back into 3.
        text += "SP" + std::to_string(p.Layer + 1) + ";\r\nLT;\r\n";
        for (int32_t i = 1; i <= count; ++i) {
            long long x = 0;
            long long y = 0;
            if (!ToUnits(p.PointXY[static_cast<size_t>(i)].X, x) || !ToUnits(p.PointXY[static_cast<size_t>(i)].Y, y))
                return GeomStatus::Overflow;
            text += i == 1 ? "PU" : "PD";
            text += std::to_string(x) + " " + std::to_string(y) + ";\r\n";
        }
    }
    text += "SP0;\r\n";
    return GeomStatus::Ok;
}

std::string dqkLaser::SavePLT(const std::filesystem::path& FileName, const std::vector<zPolyLine>& qkPolyLine) const
{
    // Slot 0 holds no shape, so a collection of one has nothing to save: the result is the empty
    // success string and no file is touched.
    if (qkPolyLine.size() <= 1) return {};
    std::string text;
    if (EncodePLT(qkPolyLine, text) != GeomStatus::Ok)
        return "a coordinate is beyond the plotter's range; nothing was written";
    return WriteBeside(FileName, text);
}

} // namespace qx
