// Pick hit tests in world units.
#include "hit_test.h"

#include <algorithm>

namespace qx {

PickRect MakePickRect(zPoint a, zPoint b, double tolMm)
{
    PickRect r{std::min(a.X, b.X), std::max(a.X, b.X), std::min(a.Y, b.Y), std::max(a.Y, b.Y)};
    if (a.X == b.X && a.Y == b.Y) {
        r.xl -= tolMm;
        r.xr += tolMm;
        r.yb -= tolMm;
        r.yt += tolMm;
    }
    return r;
}

bool SegmentHitsRect(zPoint p, zPoint q, const PickRect& r)
{
    // Liang–Barsky: clip the parameter range [0, 1] of p + t (q - p) against the four edges.
    const double dx = q.X - p.X;
    const double dy = q.Y - p.Y;
    double t0 = 0.0;
    double t1 = 1.0;
    const auto clip = [&](double den, double num) {
        // The edge keeps the points with den * t <= num.
        if (den == 0.0) return num >= 0.0;
        const double t = num / den;
        if (den > 0.0) t1 = std::min(t1, t);
        else t0 = std::max(t0, t);
        return t0 <= t1;
    };
    return clip(-dx, p.X - r.xl) && clip(dx, r.xr - p.X) && clip(-dy, p.Y - r.yb) && clip(dy, r.yt - p.Y);
}

bool PolyHitsWindow(const zPolyLine& poly, const PickRect& r)
{
    const zSize& b = poly.pRECT;
    if (b.maxx < r.xl || b.minx > r.xr || b.miny > r.yt || b.maxy < r.yb) return false;
    // A connected shape whose x (or y) range lies inside the window's and whose box meets the
    // window passes through the window.
    if ((b.minx > r.xl && b.maxx < r.xr) || (b.maxy < r.yt && b.miny > r.yb)) return true;
    const int32_t n = std::min<int32_t>(poly.PointCount, static_cast<int32_t>(poly.PointXY.size()) - 1);
    for (int32_t i = 2; i <= n; ++i) {
        const zPoint& p = poly.PointXY[static_cast<size_t>(i - 1)];
        const zPoint& q = poly.PointXY[static_cast<size_t>(i)];
        if ((p.X > r.xr && q.X > r.xr) || (p.X < r.xl && q.X < r.xl) || (p.Y > r.yt && q.Y > r.yt) ||
            (p.Y < r.yb && q.Y < r.yb))
            continue;
        if (SegmentHitsRect(p, q, r)) return true;
    }
    return false;
}

bool BitmapHitsWindow(const bmpEngraving& bmp, const PickRect& r)
{
    const double x0 = bmp.spX, x1 = bmp.spX + bmp.beWidth;
    const double y0 = bmp.spY, y1 = bmp.spY + bmp.beHeight;
    const bool overlaps = x0 <= r.xr && x1 >= r.xl && y0 <= r.yt && y1 >= r.yb;
    const bool encloses = x0 < r.xl && x1 > r.xr && y0 < r.yb && y1 > r.yt;
    return overlaps && !encloses;
}

} // namespace qx
