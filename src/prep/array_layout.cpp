// The cells of the machining array preview.
#include "array_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qx {

namespace {

// Works out which copies of a machining array show on the canvas, as pixel cells. Sizes and
// pitches in mm are scaled and rounded by Nearest, then positions are built in 64 bits from
// whole-pixel steps. Overlaps first rejects an array wholly off the canvas, then single rows and
// cells.
int32_t Nearest(double v)
{
    const double r = std::nearbyint(v);
    // The negated comparison also catches NaN. Holding results to half the int32 range leaves room
    // for the + 2 on block sizes.
    if (!(r > std::numeric_limits<int32_t>::min() / 2)) return std::numeric_limits<int32_t>::min() / 2;
    if (!(r < std::numeric_limits<int32_t>::max() / 2)) return std::numeric_limits<int32_t>::max() / 2;
    return static_cast<int32_t>(r);
}

// Ranges are half-open, so 0..10 and 10..20 only touch and do not overlap.
bool Overlaps(int64_t a0, int64_t a1, int64_t b0, int64_t b1) { return a0 < b1 && b0 < a1; }

} // namespace

ArrayLayout LayoutArray(const MachiningArray& a, const zSize& drawSize, const ArrayViewMapping& view)
{
    ArrayLayout out;
    const int cols = std::max<int>(a.ArrayCols, 0);
    const int rows = std::max<int>(a.ArrayRows, 0);
    if (cols * rows < 2 || !(view.scale > 0)) return out;
    const double w = drawSize.maxx - drawSize.minx;
    const double h = drawSize.maxy - drawSize.miny;
    out.blockWidth = Nearest(w * view.scale) + 2;
    out.blockHeight = Nearest(h * view.scale) + 2;
    const int64_t col0 = Nearest(view.originX + view.scale * drawSize.minx);
    // Pixel rows grow downwards, so the top edge comes from maxy.
    const int64_t row0 = Nearest(view.originY - view.scale * drawSize.maxy);
    // Rounding the pitch once keeps all gaps equal: W 10, gap 2, scale 1.5 gives step 18 and block
    // width 17.
    const int64_t stepX = Nearest((w + a.ArrayColGap) * view.scale);
    const int64_t stepY = Nearest((h + a.ArrayRowGap) * view.scale);
    // The whole array's pixel span, whichever way the pitches run.
    const int64_t xFirst = std::min(col0, col0 + (cols - 1) * stepX);
    // With 3 columns, col0 100 and step -20, the span runs from 60 to 100 + blockWidth.
    const int64_t xLast = std::max(col0, col0 + (cols - 1) * stepX) + out.blockWidth;
    const int64_t yFirst = std::min(row0, row0 + (rows - 1) * stepY);
    const int64_t yLast = std::max(row0, row0 + (rows - 1) * stepY) + out.blockHeight;
    if (!Overlaps(xFirst, xLast, 0, view.width) || !Overlaps(yFirst, yLast, 0, view.height)) return out;
    for (int j = 0; j < rows; ++j) {
        const int64_t r = row0 + j * stepY;
        if (!Overlaps(r, r + out.blockHeight, 0, view.height)) continue;
        for (int i = 0; i < cols; ++i) {
            if (i == 0 && j == 0) continue; // the drawing itself
            const int64_t c = col0 + i * stepX;
            if (!Overlaps(c, c + out.blockWidth, 0, view.width)) continue;
            // The casts cannot overflow, since an overlapping cell starts less than one block
            // before the canvas.
            out.cells.push_back(ArrayCell{static_cast<int32_t>(c), static_cast<int32_t>(r)});
        }
    }
    return out;
}

} // namespace qx
