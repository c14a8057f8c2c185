// Polyline cleaning and extents.
#include "extents.h"

#include <algorithm>

namespace qx {

namespace {

// Narrowed to float to compare like with like against MinVertexSpacingSq: a gap of 0.08 mm gives
// 0.0064f itself, which is not greater, so that vertex is dropped.
float SquaredDistanceSingle(const zPoint& a, const zPoint& b)
{
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    return static_cast<float>(dx * dx + dy * dy);
}

double SquaredLength(const zPoint& a, const zPoint& b)
{
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    return dx * dx + dy * dy;
}

void Widen(zSize& box, const zPoint& p)
{
    // Both sides are tested independently, without else, so a single point can move the maximum
    // and the minimum.
    if (p.X > box.maxx) box.maxx = p.X;
    if (p.X < box.minx) box.minx = p.X;
    if (p.Y > box.maxy) box.maxy = p.Y;
    if (p.Y < box.miny) box.miny = p.Y;
}

// Works on an inverted start box too: with its maximum below its minimum, the first r replaces all
// four sides.
void Widen(zSize& box, const zSize& r)
{
    if (r.maxx > box.maxx) box.maxx = r.maxx;
    if (r.minx < box.minx) box.minx = r.minx;
    if (r.maxy > box.maxy) box.maxy = r.maxy;
    if (r.miny < box.miny) box.miny = r.miny;
}

// Compacts the vertices of p in place; returns the number kept.
int32_t KeepSpacedVertices(zPolyLine& p)
{
    // Needs PointCount of at least 1 and that many vertices after slot 0. kept stays below j, so a
    // write never hits a vertex still to be read.
    const int32_t n = p.PointCount;
    std::vector<zPoint>& v = p.PointXY;
    int32_t kept = 1;
    for (int32_t j = 2; j <= n; ++j) {
        // Measured from the last kept vertex, not the previous one, so dense points still add up:
        // at x = 0, 0.05, 0.10 the middle one goes and 0.10 stays.
        if (SquaredDistanceSingle(v[static_cast<size_t>(kept)], v[static_cast<size_t>(j)]) > MinVertexSpacingSq) {
            v[static_cast<size_t>(++kept)] = v[static_cast<size_t>(j)];
        }
    }
    if (n >= 2) {
        const zPoint& last = v[static_cast<size_t>(n)];
        const zPoint& lastKept = v[static_cast<size_t>(kept)];
        // The original end point is put back even when it is close, so the shape keeps its exact
        // end; a two-point line of 0.05 mm therefore survives.
        if (kept != n && (last.X != lastKept.X || last.Y != lastKept.Y)) v[static_cast<size_t>(++kept)] = last;
    }
    return kept;
}

} // namespace

void NormalizePolyLines(Drawing& d, int32_t first, zSize& target)
{
    // Afterwards NewLayerIndex lists only shapes that passed this call; LayerIndex is not touched.
    d.NewLayerIndex = Drawing::EmptyLists();
    zSize run{-1e136, 1e136, -1e136, 1e136};

    for (int32_t a = std::max<int32_t>(first, 1); a <= d.PolyCount; ++a) {
        zPolyLine& p = d.Poly(a);
        if (p.PSW & psw::Deleted) continue; // already deleted: nothing reads it
        const int32_t n = p.PointCount;
        if (n < 1 || static_cast<int32_t>(p.PointXY.size()) <= n) {
            p.PSW = psw::Deleted;
            continue;
        }
        const int32_t k = KeepSpacedVertices(p);
        if (k == 1) {
            p.PSW = psw::Deleted;
            continue;
        }
        zSize box{p.PointXY[1].X, p.PointXY[1].X, p.PointXY[1].Y, p.PointXY[1].Y};
        for (int32_t i = 2; i <= k; ++i) Widen(box, p.PointXY[static_cast<size_t>(i)]);
        p.pRECT = box;
        if (k != n) {
            p.PointXY.resize(static_cast<size_t>(k) + 1);
            p.PointCount = k;
        }
        const std::vector<zPoint>& v = p.PointXY;
        // Two-vertex shapes are left out, or a very short line would count as closed.
        if (k > 2 && SquaredDistanceSingle(v[1], v[static_cast<size_t>(k)]) < MinVertexSpacingSq) p.PSW |= psw::Closed;
        // Slot 0 carries the squared lengths of the first and last segments; k is at least 2 here,
        // so both exist.
        p.PointXY[0] = zPoint{SquaredLength(v[1], v[2]),
                              SquaredLength(v[static_cast<size_t>(k) - 1], v[static_cast<size_t>(k)])};
        AddToLayer(d.NewLayerIndex, p.Layer & 7, a);
        Widen(run, box);
    }

    // With no surviving shape, target keeps its old value. One axis is enough, so a horizontal
    // line still counts.
    if (run.minx < run.maxx || run.miny < run.maxy) target = run;
}

void CalcDrawSize(const Drawing& d, zSize& target)
{
    // Gathered in a local box and written at the end, because target may be d.DrawSize itself.
    zSize r{-1e36, 1e36, -1e36, 1e36};
    for (int32_t a = 1; a <= d.PolyCount; ++a) {
        const zPolyLine& p = d.Poly(a);
        if ((p.PSW & psw::Deleted) == 0) Widen(r, p.pRECT);
    }
    for (int32_t b = 1; b <= d.BmpCount; ++b) {
        const bmpEngraving& bmp = d.BmpList[static_cast<size_t>(b)];
        if (bmp.PSW & psw::Deleted) continue;
        Widen(r, zSize{bmp.spX + bmp.beWidth, bmp.spX, bmp.spY + bmp.beHeight, bmp.spY});
    }
    target = (r.minx < r.maxx || r.miny < r.maxy) ? r : zSize{};
}

// Only grows the box; after a removal, CalcDrawSize is needed to shrink it.
void WidenDrawSize(Drawing& d, const zSize& r) { Widen(d.DrawSize, r); }

} // namespace qx
