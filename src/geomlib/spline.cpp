// B-spline and NURBS evaluation for the DXF reader.
//
// The curve is sampled span by span. For span d (knots t[d] < t[d+1], degree p) the p + 1 basis
// functions that are non-zero there are computed with the Cox–de Boor recurrence, in which a
// zero knot difference contributes 0 instead of a division; the point is
//
//     Σ N[j](u) w[j] P[j] / Σ N[j](u) w[j]      j = d-p … d,  w = 1 without weights
//
// Only spans d = p … m (m = last control point) are evaluated: that is the curve's domain, and
// for a clamped knot vector every other span is empty anyway. Each span is evaluated with its
// own polynomial, so its closing knot u = t[d+1] gives the span's end point exactly.
#include "dxf_curves.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qx::detail {

namespace {

constexpr int MaxDegree = 30; // far beyond anything CAD writes; keeps the work arrays fixed

struct SplineEval {
    const std::vector<double>& t;
    const std::vector<zPoint>& P;
    const std::vector<double>& w;
    int p;

    double Weight(size_t j) const { return j < w.size() ? w[j] : 1.0; }

    // The point of span d at parameter u; false when the weights cancel out.
    bool At(int d, double u, zPoint& out) const
    {
        // Only elements 0 … p are used, each written before it is read.
        std::array<double, MaxDegree + 1> N;
        std::array<double, MaxDegree + 1> left;
        std::array<double, MaxDegree + 1> right;
        const auto D = static_cast<size_t>(d);
        N[0] = 1.0;
        for (size_t j = 1; j <= static_cast<size_t>(p); ++j) {
            left[j] = u - t[D + 1 - j];
            right[j] = t[D + j] - u;
            double saved = 0.0;
            for (size_t r = 0; r < j; ++r) {
                const double denom = right[r + 1] + left[j - r];
                const double temp = denom != 0.0 ? N[r] / denom : 0.0;
                N[r] = saved + right[r + 1] * temp;
                saved = left[j - r] * temp;
            }
            N[j] = saved;
        }
        double x = 0.0;
        double y = 0.0;
        double sum = 0.0;
        for (size_t r = 0; r <= static_cast<size_t>(p); ++r) {
            const size_t j = D - static_cast<size_t>(p) + r;
            const double nw = N[r] * Weight(j);
            x += nw * P[j].X;
            y += nw * P[j].Y;
            sum += nw;
        }
        if (sum == 0.0 || !std::isfinite(x / sum) || !std::isfinite(y / sum)) return false;
        out = zPoint{x / sum, y / sum};
        return true;
    }
};

double Distance(const zPoint& a, const zPoint& b)
{
    const double dx = a.X - b.X;
    const double dy = a.Y - b.Y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

bool EvalSpline(const std::vector<double>& knots, const std::vector<zPoint>& ctrl, const std::vector<double>& weights,
                int degree, double scale, std::vector<zPoint>& pts)
{
    if (degree < 1 || degree > MaxDegree || ctrl.size() < static_cast<size_t>(degree) + 1) return false;
    const auto n = static_cast<long long>(knots.size()) - 1; // last knot index
    const auto m = static_cast<long long>(ctrl.size()) - 1;  // last control point index
    const long long lastSpan = std::min(m, n - degree - 1);
    if (lastSpan < degree) return false;

    const SplineEval curve{knots, ctrl, weights, degree};
    const auto K = [&](long long i) { return knots[static_cast<size_t>(i)]; };

    // Start point: the first control point when the knot vector is clamped there (that is the
    // curve's start), else the start of the domain.
    long long firstSpan = -1;
    for (long long d = degree; d <= lastSpan; ++d) {
        if (K(d + 1) > K(d)) {
            firstSpan = d;
            break;
        }
    }
    if (firstSpan < 0) return false;
    zPoint start = ctrl[0];
    const bool rational = !weights.empty();
    if ((K(0) != K(degree) || rational) && !curve.At(static_cast<int>(firstSpan), K(degree), start)) return false;
    pts.push_back(start);

    // Samples per span: the span's control polygon × scale, a whole number within 5 … 180.
    const auto samples = [&](long long d) {
        double polygon = 0.0;
        for (long long i = d; i > d - degree; --i)
            polygon += Distance(ctrl[static_cast<size_t>(i)], ctrl[static_cast<size_t>(i - 1)]);
        double count = std::nearbyint(scale * polygon);
        if (!(count <= 180.0)) count = 180.0; // also NaN
        if (count < 5.0) count = 5.0;
        return count;
    };
    size_t expected = pts.size() + 1;
    for (long long d = degree; d <= lastSpan; ++d) {
        if (K(d + 1) > K(d)) expected += static_cast<size_t>(samples(d)) + 1;
    }
    pts.reserve(expected);

    long long endSpan = -1;
    for (long long d = degree; d <= lastSpan; ++d) {
        const double t0 = K(d);
        const double t1 = K(d + 1);
        if (!(t1 > t0)) continue; // empty or decreasing spans give no points
        const double count = samples(d);
        const double step = (t1 - t0) / count;

        // At most count + 1 samples whatever the rounding of u does.
        double u = t0;
        for (int i = 0; i <= static_cast<int>(count) && u <= t1; ++i, u += step) {
            zPoint q;
            if (curve.At(static_cast<int>(d), u, q)) pts.push_back(q);
        }
        endSpan = d;
    }
    zPoint end;
    if (curve.At(static_cast<int>(endSpan), K(endSpan + 1), end)) pts.push_back(end);
    return true;
}

} // namespace qx::detail
