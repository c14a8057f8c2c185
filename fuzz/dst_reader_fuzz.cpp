// Fuzz target: the DST stitch reader, twice into one collection.
#include "dqk_laser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto bytes = std::span(reinterpret_cast<const std::byte*>(data), size);
    qx::dqkLaser lib;
    std::vector<qx::zPolyLine> polys(1);
    int32_t count = 0;
    lib.openDST(bytes, polys, count);
    lib.openDST(bytes, polys, count);
    return 0;
}
