// Small helpers for the reader tests: run a reader over text or a file into a fresh collection.
#pragma once

#include "dqk_laser.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qx::test {

inline dqkLaser TestLib()
{
    dqkLaser lib;
    lib.minLine = 0.0064f;
    lib.PulseWidth = 0.01;
    return lib;
}

inline std::span<const std::byte> Bytes(std::string_view s)
{
    return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

// What a reader appended to an empty collection.
struct Imported {
    ImportResult result;
    std::vector<zPolyLine> polys = std::vector<zPolyLine>(1);
    int32_t count = 0;

    const zPolyLine& operator[](int32_t n) const { return polys.at(static_cast<size_t>(n)); }
    bool HasMessage(std::string_view part) const
    {
        for (const std::string& m : result.messages) {
            if (m.find(part) != std::string::npos) return true;
        }
        return false;
    }
};

// Records every progress report.
class CountingProgress : public ReaderProgress {
public:
    void PolylineCount(int32_t count) override { seen.push_back(count); }
    std::vector<int32_t> seen;
};

// The vertices 1 .. PointCount of a shape.
inline std::vector<zPoint> Vertices(const zPolyLine& p)
{
    return std::vector<zPoint>(p.PointXY.begin() + 1, p.PointXY.begin() + 1 + p.PointCount);
}

} // namespace qx::test
