// One-pixel solid lines drawn straight into a 32-bit pixel buffer, clipped to it. Much faster than
// a general painter for the thousands of short segments of a large drawing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

struct PixelBuffer {
    uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;
    size_t stride = 0; // pixels per row
};

// Draws the segment from (x0, y0) to (x1, y1), end points included, in color.
void DrawLine(const PixelBuffer& buffer, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t color);

} // namespace qx
