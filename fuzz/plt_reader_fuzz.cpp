// Fuzz target: the plot file reader, twice into one collection, and the writer on what it read.
#include "dqk_laser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto bytes = std::span(reinterpret_cast<const std::byte*>(data), size);
    qx::dqkLaser lib;
    std::vector<qx::zPolyLine> polys(1);
    int32_t count = 0;
    lib.Openplt(bytes, polys, count);
    lib.Openplt(bytes, polys, count);
    std::string text;
    qx::dqkLaser::EncodePLT(polys, text);
    return 0;
}
