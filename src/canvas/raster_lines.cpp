// Clipped one-pixel lines.
#include "raster_lines.h"

#include "line_walk.h"

#include <cmath>

namespace qx {

namespace {

// One bit per side, so that two codes can be combined: an OR of zero means both ends are inside, a
// non-zero AND means both lie beyond the same side.
enum : int { Inside = 0, Left = 1, Right = 2, Below = 4, Above = 8 };

// Works on whole pixels, where w and h are already outside. DrawLine uses it to skip the
// conversion to doubles for segments that need no clipping.
int Outcode(int64_t x, int64_t y, int64_t w, int64_t h)
{
    int code = Inside;
    if (x < 0) code |= Left;
    else if (x >= w) code |= Right;
    if (y < 0) code |= Above;
    else if (y >= h) code |= Below;
    return code;
}

// Cohen-Sutherland on doubles (coordinates may be far outside at high zoom); false when the
// segment misses the buffer.
bool Clip(double& x0, double& y0, double& x1, double& y1, double w, double h)
{
    // The limits here are w - 1 and h - 1, since a clipped end is put exactly there and must then
    // count as inside.
    const auto code = [&](double x, double y) {
        int c = Inside;
        if (x < 0) c |= Left;
        else if (x > w - 1) c |= Right;
        if (y < 0) c |= Above;
        else if (y > h - 1) c |= Below;
        return c;
    };
    int c0 = code(x0, y0);
    int c1 = code(x1, y1);
    // A pass moves one end onto one edge. The limit ends the loop even if rounding keeps an end
    // just outside.
    for (int guard = 0; guard < 8; ++guard) {
        if ((c0 | c1) == 0) return true;
        if (c0 & c1) return false;
        const int out = c0 ? c0 : c1;
        double x = 0;
        double y = 0;
        if (out & Below) {
            // The other end is not below as well, or the AND test would have returned, so y1 - y0
            // isn't zero. The same holds for the other three divisions.
            x = x0 + (x1 - x0) * (h - 1 - y0) / (y1 - y0);
            y = h - 1;
        } else if (out & Above) {
            x = x0 + (x1 - x0) * (0 - y0) / (y1 - y0);
            y = 0;
        } else if (out & Right) {
            y = y0 + (y1 - y0) * (w - 1 - x0) / (x1 - x0);
            x = w - 1;
        } else {
            y = y0 + (y1 - y0) * (0 - x0) / (x1 - x0);
            x = 0;
        }
        // The codes can't be equal at this point, because equal non-zero codes share a bit, so
        // this tells which end was moved.
        if (out == c0) {
            x0 = x;
            y0 = y;
            c0 = code(x0, y0);
        } else {
            x1 = x;
            y1 = y;
            c1 = code(x1, y1);
        }
    }
    return (c0 | c1) == 0;
}

} // namespace

void DrawLine(const PixelBuffer& b, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t color)
{
    if (b.width <= 0 || b.height <= 0) return;
    if ((Outcode(x0, y0, b.width, b.height) | Outcode(x1, y1, b.width, b.height)) != Inside) {
        double fx0 = static_cast<double>(x0), fy0 = static_cast<double>(y0);
        double fx1 = static_cast<double>(x1), fy1 = static_cast<double>(y1);
        if (!Clip(fx0, fy0, fx1, fy1, b.width, b.height)) return;
        x0 = static_cast<int64_t>(std::nearbyint(fx0)); // clipped: inside the buffer
        y0 = static_cast<int64_t>(std::nearbyint(fy0));
        x1 = static_cast<int64_t>(std::nearbyint(fx1));
        y1 = static_cast<int64_t>(std::nearbyint(fy1));
    }
    WalkLine(x0, y0, x1, y1, [&](int64_t x, int64_t y) {
        // Keeps the write inside the buffer for every pixel that WalkLine visits.
        if (x >= 0 && y >= 0 && x < b.width && y < b.height)
            b.bits[static_cast<size_t>(y) * b.stride + static_cast<size_t>(x)] = color;
    });
}

} // namespace qx
