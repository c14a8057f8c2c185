// Fuzz target: bitmap header checks and row runs, as the program uses them.
#include "dqk_laser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto bytes = std::span(reinterpret_cast<const std::byte*>(data), size);
    qx::dqkLaser lib;
    qx::bmpEngraving b;
    lib.GetBitmapInfo(bytes, b);
    if (b.PSW == 0) lib.LoadBmp(bytes, b);
    qx::bmpEngraving fresh; // sizes still 0: LoadBmp fills them itself
    lib.LoadBmp(bytes, fresh);
    return 0;
}
