// Hit tests of picking: a segment against a rectangle, a polyline against a pick window, a
// bitmap frame against it. World millimetres; rectangles are closed.
#pragma once

#include "records.h"

namespace qx {

struct PickRect {
    double xl = 0.0, xr = 0.0, yb = 0.0, yt = 0.0; // xl <= xr, yb <= yt
};

// The window spanned by two corners in any order; a click (equal corners) is widened by tol on
// every side.
PickRect MakePickRect(zPoint a, zPoint b, double tolMm);

// The segment p–q meets the closed rectangle (exact clipping, no axis-parallel shortcut).
bool SegmentHitsRect(zPoint p, zPoint q, const PickRect& r);

// The polyline crosses or lies in the window.
bool PolyHitsWindow(const zPolyLine& poly, const PickRect& r);

// The bitmap's rectangle overlaps the window without strictly enclosing it: a click in the
// middle of a bitmap misses, a click on or near its frame hits.
bool BitmapHitsWindow(const bmpEngraving& bmp, const PickRect& r);

} // namespace qx
