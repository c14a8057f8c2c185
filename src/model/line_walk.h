// The pixels of a straight line between two pixels: 8-connected, both ends included (Bresenham).
// Used wherever lines are drawn into a raster of our own.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace qx {

// Calls plot(x, y) for each pixel from (x0, y0) to (x1, y1) in order.
template <typename Plot> void WalkLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Plot&& plot)
{
    const int64_t dx = std::llabs(x1 - x0);
    const int64_t dy = -std::llabs(y1 - y0);
    const int64_t sx = x0 < x1 ? 1 : -1;
    const int64_t sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    for (;;) {
        plot(x0, y0);
        if (x0 == x1 && y0 == y1) break;
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

} // namespace qx
