// Polyline smoothing and closure compensation.
#include "smoothing.h"

#include "shape_ops.h"

#include <algorithm>
#include <cmath>

namespace qx {

/*
 * Smoothing in a few words
 * ========================
 *
 * A pass walks the vertices and cuts the polyline into runs at its corners: a vertex whose
 * angle is narrower than SmoothAngle ends one run and starts the next, collinear vertices are
 * dropped, and repeated vertices vanish. Runs of more than three vertices are smoothed:
 *
 *   - where the segments before and after a segment Ui Ui+1 cross near it, the bend is rounded by
 *     a point M on the arc between Ui and Ui+1 (only for segments longer than 0.16 mm, and only
 *     when M stays within SmoothTolerance of the segment);
 *
 *          Ui-1 ____ Ui                       Ui-1 ____ Ui
 *                    \          becomes                  `M
 *                     Ui+1 ___                              Ui+1 ___
 *
 *   - a short step Ui Ui+1 between two longer, nearly parallel segments (a staircase of stitch
 *     data) collapses into its midpoint when that moves neither end by more than the tolerance.
 *
 * The first and last vertices and every corner are kept exactly. Five passes run one after the
 * other, each on the previous output.
 */

namespace {

double Dist(const zPoint& a, const zPoint& b) { return std::hypot(b.X - a.X, b.Y - a.Y); }

// Distance from q to the infinite line through a and b, rounded to single precision.
float DistToLine(const zPoint& q, const zPoint& a, const zPoint& b)
{
    const double cross = (b.X - a.X) * (q.Y - a.Y) - (b.Y - a.Y) * (q.X - a.X);
    return static_cast<float>(std::fabs(cross) / Dist(a, b));
}

void Put(VertexList& q, int32_t pos, const zPoint& v)
{
    const size_t at = static_cast<size_t>(pos);
    if (q.size() == at) q.push_back(v);
    else {
        if (q.size() < at) q.resize(at + 1);
        q[at] = v;
    }
}

struct Run {
    VertexList u = VertexList(2);
    std::vector<double> l = std::vector<double>(2, 0.0);

    void Set(int32_t k, const zPoint& v, double len)
    {
        if (static_cast<int32_t>(u.size()) <= k) {
            u.resize(static_cast<size_t>(k) * 2);
            l.resize(static_cast<size_t>(k) * 2);
        }
        u[static_cast<size_t>(k)] = v;
        l[static_cast<size_t>(k)] = len;
    }
};

void FinishRun(Run& run, int32_t m, VertexList& q, int32_t& pos, const SmoothSettings& settings)
{
    if (m > 3) {
        SmoothRun(run.u, run.l, m, q, pos, settings);
        return;
    }
    // Too short to smooth: copied so that U1 lands on Q's last element (the same point).
    for (int32_t k = 1; k <= m; ++k) Put(q, pos + k - 1, run.u[static_cast<size_t>(k)]);
    pos += m - 1;
}

zPoint Lerp(const zPoint& a, const zPoint& b, double t) { return zPoint{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t}; }

} // namespace

LineRelation IntersectLines(const zPoint& a, const zPoint& b, const zPoint& c, const zPoint& d, zPoint& x)
{
    const bool verticalAB = a.X == b.X;
    const bool verticalCD = c.X == d.X;
    if (verticalAB && verticalCD) return a.X == d.X ? LineRelation::Same : LineRelation::Parallel;
    // Slopes and intercepts (y at x = 0), each taken from the line's first point.
    const double m1 = verticalAB ? 0 : (b.Y - a.Y) / (b.X - a.X);
    const double k1 = verticalAB ? 0 : a.Y - m1 * a.X;
    const double m2 = verticalCD ? 0 : (d.Y - c.Y) / (d.X - c.X);
    const double k2 = verticalCD ? 0 : c.Y - m2 * c.X;
    if (verticalAB) {
        x = zPoint{a.X, m2 * a.X + k2};
        return LineRelation::Cross;
    }
    if (verticalCD) {
        x = zPoint{c.X, m1 * c.X + k1};
        return LineRelation::Cross;
    }
    if (m1 == m2) return k1 == k2 ? LineRelation::Same : LineRelation::Parallel;
    x.X = (k2 - k1) / (m1 - m2);
    x.Y = m1 * x.X + k1;
    return LineRelation::Cross;
}

void SmoothRun(VertexList& u, std::vector<double>& l, int32_t m, VertexList& q, int32_t& pos, const SmoothSettings& settings)
{
    const float tol = settings.SmoothTolerance;
    auto U = [&](int32_t k) -> zPoint& { return u[static_cast<size_t>(k)]; };
    auto L = [&](int32_t k) -> double& { return l[static_cast<size_t>(k)]; };
    Put(q, pos, U(1));
    int32_t i = 2;
    while (i <= m - 2) {
        zPoint x;
        const LineRelation rel = IntersectLines(U(i - 1), U(i), U(i + 1), U(i + 2), x);
        if (rel == LineRelation::Cross) {
            const double root = Dist(x, U(i));
            const double s = Dist(x, U(i + 1));
            if (root < L(i) && s < L(i)) {
                Put(q, ++pos, U(i));
                if (L(i) > 0.16) {
                    const double v = root / (root + s);
                    zPoint mid = Lerp(U(i), U(i + 1), v);
                    // Angle at the crossing; a cosine pushed past ±1 by rounding is held at ±1.
                    double cosine = (root * root + s * s - L(i) * L(i)) / (2 * root * s);
                    if (!std::isnan(cosine)) cosine = std::clamp(cosine, -1.0, 1.0);
                    const double angle = std::acos(cosine);
                    if (std::isfinite(angle) && angle != std::acos(-1.0)) {
                        const double sn = std::sin(angle / 4), cs = std::cos(angle / 4);
                        const double k = sn * cs * (2 - 1.4142135623731 * (sn + cs)) /
                                         (0.707106781186548 * (cs - sn) * (cs * cs - sn * sn));
                        mid = Lerp(mid, x, k);
                        if (std::isfinite(k) && DistToLine(mid, U(i), U(i + 1)) < tol) Put(q, ++pos, mid);
                    }
                }
                i += 1;
                continue;
            }
        } else if (rel == LineRelation::Same) {
            Put(q, ++pos, U(i));
            i += 2;
            continue;
        }
        // Step rule: a short step between two longer segments collapses into its midpoint.
        pos += 1;
        if (Dist(U(i - 1), U(i + 2)) > 3 * L(i)) {
            const zPoint mid = Lerp(U(i), U(i + 1), 0.5);
            if (DistToLine(U(i), U(i - 1), mid) < tol && DistToLine(U(i + 1), U(i + 2), mid) < tol) {
                Put(q, pos, mid);
                U(i + 1) = mid;
                L(i + 1) = Dist(mid, U(i + 2));
                i += 2;
                continue;
            }
        }
        Put(q, pos, U(i));
        i += 1;
    }
    Put(q, ++pos, U(i));
    if (i < m) Put(q, ++pos, U(m));
}

namespace {

// Buffers kept across passes and shapes: large point lists are not allocated (and paged in)
// again for every pass.
struct Scratch {
    VertexList a, b;
    Run run;
};

// One pass over p[1 .. n] into q (q[0] unused).
void PassInto(const VertexList& p, int32_t n, VertexList& q, Run& run, const SmoothSettings& settings)
{
    q.resize(1);
    if (n < 2) {
        q.insert(q.end(), p.begin() + 1, p.begin() + 1 + std::max(n, 0));
        return;
    }
    const double cmin = std::cos(static_cast<double>(settings.SmoothAngle) * 3.14159265358979 / 180);
    auto P = [&](int32_t k) -> const zPoint& { return p[static_cast<size_t>(k)]; };
    Put(q, 1, P(1));
    int32_t pos = 1;
    run.Set(1, P(1), Dist(P(1), P(2)));
    int32_t b = 1;
    for (int32_t i = 2; i <= n - 1; ++i) {
        const double lb = run.l[static_cast<size_t>(b)];
        const double root = Dist(run.u[static_cast<size_t>(b)], P(i + 1));
        if (lb == 0) { // Pi repeats Ub
            run.l[static_cast<size_t>(b)] = root;
            continue;
        }
        const double s = Dist(P(i), P(i + 1));
        if (s == 0) { // followed by its own repeat: kept as a gentle bend, the repeat goes next
            run.Set(b + 1, P(i), 0);
            b += 1;
            continue;
        }
        const double a = (lb * lb + s * s - root * root) / (2 * lb * s);
        if (a < -0.999999999999) { // on the straight line
            run.l[static_cast<size_t>(b)] = root;
            continue;
        }
        run.Set(b + 1, P(i), s);
        if (a <= cmin) {
            b += 1;
            continue;
        }
        FinishRun(run, b + 1, q, pos, settings); // Pi is a corner
        run.Set(1, P(i), s);
        b = 1;
    }
    run.Set(b + 1, P(n), 0);
    FinishRun(run, b + 1, q, pos, settings);
    q.resize(static_cast<size_t>(pos) + 1);
}

void SmoothPolyLine(zPolyLine& p, const SmoothSettings& settings, Scratch& scratch)
{
    if (p.PointCount <= 3 || static_cast<int32_t>(p.PointXY.size()) <= p.PointCount) return;
    VertexList* in = &p.PointXY;
    VertexList* out = &scratch.a;
    int32_t n = p.PointCount;
    for (int pass = 0; pass < 5; ++pass) {
        PassInto(*in, n, *out, scratch.run, settings);
        n = static_cast<int32_t>(out->size()) - 1;
        in = out;
        out = (out == &scratch.a) ? &scratch.b : &scratch.a;
    }
    const zPoint element0 = p.PointXY[0];
    p.PointXY.assign(in->begin(), in->end());
    p.PointXY[0] = element0;
    p.PointCount = n;
}

} // namespace

VertexList SmoothPass(const VertexList& p, int32_t n, const SmoothSettings& settings)
{
    VertexList q;
    Run run;
    PassInto(p, n, q, run, settings);
    return q;
}

void SmoothPolyLine(zPolyLine& p, const SmoothSettings& settings)
{
    Scratch scratch;
    SmoothPolyLine(p, settings, scratch);
}

namespace {

// Puts SelList in layer-list order: lists 0-7, then the mixed layer, each in its stored order.
void SortSelectionByLayer(Drawing& d)
{
    std::vector<int32_t> sorted(1, 0);
    auto walk = [&](int layer) {
        const LayerList& list = d.List(layer);
        for (int32_t i = 1; i <= list[0] && i < static_cast<int32_t>(list.size()); ++i) {
            const int32_t n = list[static_cast<size_t>(i)];
            if (IsLivePoly(d, n) && (d.Poly(n).PSW & psw::Selected) != 0) sorted.push_back(n);
        }
    };
    for (int layer = 0; layer < CutLayerCount; ++layer) walk(layer);
    walk(MixedLayer);
    d.SelCount = static_cast<int32_t>(sorted.size()) - 1;
    d.SelList = std::move(sorted);
}

} // namespace

void SmoothSelection(Drawing& d, const SmoothSettings& settings)
{
    SortSelectionByLayer(d);
    Scratch scratch;
    for (int32_t k = 1; k <= d.SelCount; ++k) {
        const int32_t n = d.SelList[static_cast<size_t>(k)];
        if (n < 1 || n > d.PolyCount) continue;
        zPolyLine& p = d.Poly(n);
        if (p.PointCount <= 3) continue;
        SmoothPolyLine(p, settings, scratch);
        NormalizeOne(p);
    }
}

void SmoothAll(Drawing& d, const SmoothSettings& settings)
{
    Scratch scratch;
    for (int32_t n = 1; n <= d.PolyCount; ++n) SmoothPolyLine(d.Poly(n), settings, scratch);
}

void CompensateClosure(CutPath& path, float compensation)
{
    const int64_t bigN = static_cast<int64_t>(path.points.size()) - 1;
    if (compensation == 0 || bigN < 1 || static_cast<int64_t>(path.lengths.size()) < bigN ||
        static_cast<int64_t>(path.directions.size()) < bigN)
        return;
    const size_t n = static_cast<size_t>(bigN);
    const zPoint& p0 = path.points[0];
    const zPoint& pn = path.points[n];
    const double dx = pn.X - p0.X, dy = pn.Y - p0.Y;
    if (!(static_cast<float>(dx * dx + dy * dy) < 0.02f)) return;

    float sum = 0;
    size_t i = n; // n: the compensation is longer than the path
    for (size_t j = 0; j < n; ++j) {
        sum = static_cast<float>(static_cast<double>(sum) + path.lengths[j]);
        if (sum >= compensation) {
            i = j;
            break;
        }
    }
    double f = 1;
    if (i == n) {
        i = n - 1; // one full loop more, never past it
    } else {
        const double over = static_cast<double>(sum) - static_cast<double>(compensation);
        const double si = path.lengths[i];
        if (over < 0.01) f = 1;
        else if (si - over < 0.01) f = 0;
        else f = (si - over) / si;
    }
    path.points.resize(n + i + 2);
    path.lengths.resize(n + i + 1);
    path.directions.resize(n + i + 1);
    for (size_t k = 0; k <= i + 1; ++k) path.points[n + k] = path.points[k];
    for (size_t k = 0; k <= i; ++k) {
        path.lengths[n + k] = path.lengths[k];
        path.directions[n + k] = path.directions[k];
    }
    const size_t last = n + i + 1;
    path.points[last] = Lerp(path.points[last - 1], path.points[last], f);
    // The shortened last segment keeps its direction; its length follows the moved point.
    path.lengths[last - 1] *= f;
}

} // namespace qx
