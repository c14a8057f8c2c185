// Clipped one-pixel lines in a pixel buffer.
#include "raster_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace qx {
namespace {

// Draws lines into a zeroed buffer of 10 by 8 pixels that points into the vector declared before
// it, and judges them mainly by counting nonzero pixels, so a line in colour 0 would go unseen.
struct Canvas {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(10 * 8, 0);
    PixelBuffer buffer{pixels.data(), 10, 8, 10};
    int Count() const
    {
        int n = 0;
        for (uint32_t p : pixels) n += p != 0;
        return n;
    }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * 10 + x)]; }
};

TEST(DrawLine, DrawsBothEndsAndEveryPixelBetween)
{
    Canvas c;
    DrawLine(c.buffer, 1, 1, 8, 1, 7);
    EXPECT_EQ(c.Count(), 8);
    EXPECT_EQ(c.At(1, 1), 7u);
    EXPECT_EQ(c.At(8, 1), 7u);
    Canvas d;
    DrawLine(d.buffer, 0, 0, 7, 7, 5);
    EXPECT_EQ(d.Count(), 8);
    EXPECT_EQ(d.At(3, 3), 5u);
}

TEST(DrawLine, ClipsFarAwayCoordinatesWithoutWritingOutside)
{
    Canvas c;
    // These ends do not fit in 32 bits; clipping keeps columns 0 to 9, hence ten pixels.
    DrawLine(c.buffer, -4'000'000'000LL, 4, 4'000'000'000LL, 4, 1); // across the whole row
    EXPECT_EQ(c.Count(), 10);
    Canvas d;
    DrawLine(d.buffer, -50, -50, -10, 100, 1); // misses
    DrawLine(d.buffer, 20, 3, 30, 3, 1);
    EXPECT_EQ(d.Count(), 0);
    Canvas e;
    DrawLine(e.buffer, 5, -1000, 5, 1000, 1);
    EXPECT_EQ(e.Count(), 8);
}

} // namespace
} // namespace qx
