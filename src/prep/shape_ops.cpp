// Direction and start-point changes of single polylines.
#include "shape_ops.h"

#include "extents.h"

#include <cmath>
#include <utility>

namespace qx {

namespace {

// Reverses, rotates, orients and cleans single polylines in place. Vertices occupy elements 1 to
// PointCount, while element 0 holds the squared length of the first segment in X and of the last
// in Y. Whatever reorders vertices has to keep that pair right: ReverseShape swaps it, the others
// recompute it with StoreEndSegments, which needs two vertices.
double SquaredLength(const zPoint& a, const zPoint& b)
{
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    return dx * dx + dy * dy;
}

bool HasVertices(const zPolyLine& p, int32_t atLeast)
{
    return p.PointCount >= atLeast && static_cast<int32_t>(p.PointXY.size()) > p.PointCount;
}

void StoreEndSegments(zPolyLine& p)
{
    const size_t k = static_cast<size_t>(p.PointCount);
    p.PointXY[0] = zPoint{SquaredLength(p.PointXY[1], p.PointXY[2]), SquaredLength(p.PointXY[k - 1], p.PointXY[k])};
}

} // namespace

void ReverseShape(zPolyLine& p)
{
    if (!HasVertices(p, 1)) return;
    const int32_t k = p.PointCount;
    // With 5 vertices, 1 swaps with 5 and 2 with 4; 3 stays.
    for (int32_t i = 1; i <= k / 2; ++i) std::swap(p.PointXY[static_cast<size_t>(i)], p.PointXY[static_cast<size_t>(k + 1 - i)]);
    std::swap(p.PointXY[0].X, p.PointXY[0].Y);
}

void ShiftStartPoint(zPolyLine& p)
{
    if ((p.PSW & psw::Closed) == 0 || !HasVertices(p, 2)) return;
    const size_t k = static_cast<size_t>(p.PointCount);
    for (size_t i = 1; i < k; ++i) p.PointXY[i] = p.PointXY[i + 1];
    // The old closing vertex is now an inner one, so the new start is repeated: A B C A becomes B
    // C A B.
    p.PointXY[k] = p.PointXY[1];
    StoreEndSegments(p);
}

void ChooseLoopDirection(const zPoint& P, const zPoint& E, zPolyLine& m)
{
    if (!HasVertices(m, 2)) return;
    const zPoint& v2 = m.PointXY[2];
    const zPoint& vn = m.PointXY[static_cast<size_t>(m.PointCount) - 1];
    const double lu = std::sqrt(SquaredLength(E, P));
    const double l2 = std::sqrt(SquaredLength(E, v2));
    const double ln = std::sqrt(SquaredLength(E, vn));
    // A zero length has no direction to compare, so the shape keeps its orientation.
    if (lu == 0 || l2 == 0 || ln == 0) return;
    const double ux = (P.X - E.X) / lu;
    const double uy = (P.Y - E.Y) / lu;
    const double along2 = (ux * (v2.X - E.X) + uy * (v2.Y - E.Y)) / l2;
    const double alongN = (ux * (vn.X - E.X) + uy * (vn.Y - E.Y)) / ln;
    // u points back where we came from: the larger projection is the sharper turn.
    if (along2 > alongN) ReverseShape(m);
}

void NormalizeOne(zPolyLine& p)
{
    if (!HasVertices(p, 1)) {
        p.PSW = psw::Deleted;
        return;
    }
    const int32_t n = p.PointCount;
    std::vector<zPoint>& v = p.PointXY;
    int32_t kept = 1;
    for (int32_t j = 2; j <= n; ++j) {
        const zPoint& last = v[static_cast<size_t>(kept)];
        // Measured from the last kept vertex, so a run of tiny steps still yields a vertex once
        // they add up. Compacting in place works because kept stays below j.
        if (static_cast<float>(SquaredLength(last, v[static_cast<size_t>(j)])) > MinVertexSpacingSq)
            v[static_cast<size_t>(++kept)] = v[static_cast<size_t>(j)];
    }
    if (kept == 1) {
        p.PSW = psw::Deleted;
        return;
    }
    zSize box{v[1].X, v[1].X, v[1].Y, v[1].Y};
    for (int32_t i = 2; i <= kept; ++i) {
        const zPoint& q = v[static_cast<size_t>(i)];
        if (q.X > box.maxx) box.maxx = q.X;
        if (q.X < box.minx) box.minx = q.X;
        if (q.Y > box.maxy) box.maxy = q.Y;
        if (q.Y < box.miny) box.miny = q.Y;
    }
    p.pRECT = box;
    if (kept < n) {
        v.resize(static_cast<size_t>(kept) + 1);
        p.PointCount = kept;
    }
    // The bit is only set here; a shape already marked closed stays so.
    if (kept > 2 && static_cast<float>(SquaredLength(v[1], v[static_cast<size_t>(kept)])) < MinVertexSpacingSq)
        p.PSW |= psw::Closed;
    StoreEndSegments(p);
}

} // namespace qx
