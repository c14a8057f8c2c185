// Fuzz target: the DXF reader, into an empty collection and after existing shapes; what it read
// is written back as a plot file.
#include "dqk_laser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto bytes = std::span(reinterpret_cast<const std::byte*>(data), size);
    qx::dqkLaser lib;
    lib.minLine = 0.0064f;
    std::vector<qx::zPolyLine> polys(1);
    int32_t count = 0;
    lib.opendxf(bytes, polys, count);
    lib.opendxf(bytes, polys, count);
    std::string text;
    qx::dqkLaser::EncodePLT(polys, text);
    return 0;
}
