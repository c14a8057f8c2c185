// Speed planning of one cut path.
//
// How a path's speeds are planned
// ===============================
// The controller executes a cut path as a chain of parts: a 0x19 part accelerates from the
// speed it has towards the top speed in force, a 0x29 part brakes towards the start speed. It
// knows nothing of what follows, so the host decides, per segment, where braking begins; the
// speeds it aims for at the vertices are the vertex limits vlim, kept in single precision.
//
//   A0 ──────── A1 ──────── A2 ─ ─ ─ Am        vlim(0) = vlim(m) = vs (the path starts and
//   │ accelerate  │brake│                       ends at the start speed)
//
// 1. Corner rule, backward pass (j = m-1 … 1): a turn whose sine is f may be taken at vs/f;
//    turns of 90° or more, and sines above 0.97, are full stops (f = 1, speed vs). Each limit
//    is then lowered to what can still brake to the next one: √(o·Sj + vlim(j+1)²).
// 2. Forward pass (j = 1 … m-1): the limit is lowered to what can be reached from the previous
//    vertex, √(o·Sj-1 + vlim(j-1)²), and to vmax; where that lowers a vertex, the vertices
//    before it are lowered again until they can brake to it.
// 3. Look-ahead of the forward pass: the corner rule sees one vertex at a time. A tight arc
//    drawn as many short chords turns only a little at each vertex, so vs/f is large and the
//    head would run through a 1 mm radius at top speed. The look-ahead bounds the speed at each
//    vertex by the curvature of the path there, v ≤ √((o/2)·R), R the radius of the circle
//    through the vertex and its two neighbours (R = |Aj-1 Aj+1| / (2·sin turn)), never below vs.
//    This keeps the lateral acceleration v²/R within the machine's acceleration o/2 wherever the
//    path curves, whatever the chord length; a corner hidden in a few very short chords has a
//    small R and is slowed as a corner. We chose the local circle rather than a search over the
//    following vertices because it is exact for the case it exists for, costs O(1) per vertex
//    (the whole plan stays linear), and lowers nothing else:
//      - single segments have no interior vertex; straight chains have R = ∞;
//      - at a full stop (f = 1) the corner rule already gives vs, which the bound never undercuts;
//      - everywhere else the bound is exactly the curvature limit the time-optimal profile for
//        the same path must respect, so it costs no time beyond that limit.
//    The backward pass of step 1 already guarantees that the controller can brake to every
//    later limit, so the look-ahead only ever lowers speeds.
// 4. Parts (per segment, entry u = vlim(j), exit e = vlim(j+1)): the braking point B is where
//    accelerating from u and braking to e meet, or where braking from vmax to e must begin when
//    vmax is reached first. Braking shorter than 0.06 mm is not written (the segment is one 0x19
//    part and the exit becomes whatever accelerating reaches); accelerating shorter than 0.08 mm
//    is not written either (one 0x29 part, the exit becomes what braking reaches). The next
//    segment starts from the exit so found.
#include "speed_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qx {

namespace {

constexpr double NoLimit = 1e30;

double Sq(double v) { return v * v; }

double Dist2(const zPoint& a, const zPoint& b) { return Sq(b.X - a.X) + Sq(b.Y - a.Y); }

} // namespace

CutKinematics QuantiseKinematics(double startSpeed, double topSpeed, double accel, double pulsePerMmX)
{
    const double xs = pulsePerMmX;
    CutKinematics k;
    k.vs = std::nearbyint(startSpeed * xs / 10) * 10 / xs;
    k.vmax = std::nearbyint(topSpeed * xs / 10) * 10 / xs;
    k.vs = std::min(k.vs, k.vmax);
    // An acceleration that quantises to nothing would never end a move; one unit is the least
    // the controller can do.
    const double units = std::max(1.0, std::nearbyint(accel * xs / 10));
    k.o = 250 * units * 10 / xs;
    return k;
}

void MeasurePath(CutPath& path)
{
    const size_t m = path.points.empty() ? 0 : path.points.size() - 1;
    path.lengths.assign(m, 0.0);
    path.directions.assign(m, zPoint{});
    for (size_t j = 0; j < m; ++j) {
        const zPoint& a = path.points[j];
        const zPoint& b = path.points[j + 1];
        const double s = std::sqrt(Dist2(a, b));
        path.lengths[j] = s;
        if (s > 0) path.directions[j] = {(b.X - a.X) / s, (b.Y - a.Y) / s};
    }
}

double TurnFactor(const CutPath& path, size_t j, double* rawSine)
{
    const zPoint& d0 = path.directions[j - 1];
    const zPoint& d1 = path.directions[j];
    double f = std::fabs(d0.Y * d1.X - d0.X * d1.Y);
    if (rawSine) *rawSine = f;
    const double c2 = Dist2(path.points[j - 1], path.points[j + 1]);
    if (c2 <= Sq(path.lengths[j - 1]) + Sq(path.lengths[j]) || f > 0.97) f = 1;
    return f;
}

double CurvatureLimit(const CutPath& path, size_t j, const CutKinematics& k)
{
    double sine = 0;
    TurnFactor(path, j, &sine);
    if (sine <= 0) return NoLimit;
    const double radius = std::sqrt(Dist2(path.points[j - 1], path.points[j + 1])) / (2 * sine);
    return std::max(k.vs, std::sqrt(k.o / 2 * radius));
}

std::vector<float> VertexLimits(const CutPath& path, const CutKinematics& k, std::vector<float>* corner, bool lookAhead)
{
    if (path.points.size() < 2) return std::vector<float>(path.points.size(), static_cast<float>(k.vs));
    const size_t m = path.points.size() - 1;
    const double o = k.o;
    // Every limit starts at vs: the two ends keep it, the interior is set below.
    std::vector<float> vlim(m + 1, static_cast<float>(k.vs));
    std::vector<float> f(m + 1, 0.0f);
    // Step 4: corner rule and braking to the next limit, backwards.
    for (size_t j = m - 1; j >= 1; --j) {
        const double fj = TurnFactor(path, j);
        f[j] = static_cast<float>(fj);
        const double corn = fj == 0 ? NoLimit : k.vs / fj;
        const double brake = std::sqrt(o * path.lengths[j] + Sq(vlim[j + 1]));
        vlim[j] = static_cast<float>(std::min(static_cast<double>(static_cast<float>(corn)), brake));
    }
    // Step 5: reachability from the previous vertex, the curvature look-ahead and the top speed;
    // a lowered vertex is propagated backwards while the earlier ones could not brake to it.
    for (size_t j = 1; j + 1 <= m; ++j) {
        double b = f[j] == 0 ? NoLimit : k.vs / f[j];
        if (lookAhead) b = std::min(b, CurvatureLimit(path, j, k));
        b = std::min(b, std::sqrt(o * path.lengths[j - 1] + Sq(vlim[j - 1])));
        vlim[j] = static_cast<float>(std::min({static_cast<double>(vlim[j]), b, k.vmax}));
        for (size_t i = j - 1; i > 0; --i) {
            const double r = std::sqrt(o * path.lengths[i] + Sq(vlim[i + 1]));
            if (r < vlim[i]) vlim[i] = static_cast<float>(r);
            else break;
        }
    }
    if (corner) *corner = std::move(f);
    return vlim;
}

PathPlan PlanCutPath(const CutPath& path, const CutKinematics& k, bool lookAhead)
{
    PathPlan plan;
    plan.vlim = VertexLimits(path, k, &plan.corner, lookAhead);
    if (path.points.size() < 2) return plan;
    const size_t m = path.points.size() - 1;
    const double o = k.o;
    const double dMax = (Sq(k.vmax) - Sq(k.vs)) / o;
    const float vsF = static_cast<float>(k.vs);
    plan.segments.resize(m);
    for (size_t j = 0; j < m; ++j) {
        const double u = plan.vlim[j];
        const double e = plan.vlim[j + 1];
        const double s = path.lengths[j];
        const double du = (Sq(u) - Sq(k.vs)) / o;
        const double de = (Sq(e) - Sq(k.vs)) / o;
        const double b = 2 * dMax > du + s + de ? (s + de - du) / 2 : s + de - dMax;
        const double r = s - b;
        SegmentPlan& seg = plan.segments[j];
        if (r < 0.06 && r < b) {
            seg.form = PartForm::Accelerate;
            plan.vlim[j + 1] = static_cast<float>(std::sqrt(std::min(Sq(u) + o * s, Sq(k.vmax))));
        } else if (b < 0.08 && b < r) {
            seg.form = PartForm::Brake;
            plan.vlim[j + 1] = static_cast<float>(std::sqrt(std::max(Sq(u) - o * s, Sq(k.vs))));
        } else {
            seg.form = PartForm::Split;
            seg.brakeAt = b;
        }
        seg.resendTop = plan.vlim[j + 1] == vsF;
    }
    return plan;
}

double BangBangTime(double u, double e, double d, double vmax, double o)
{
    if (d <= 0) return 0;
    const double a = o / 2;
    double peak = std::sqrt(std::max(0.0, (o * d + Sq(u) + Sq(e)) / 2));
    peak = std::max({std::min(peak, vmax), u, e});
    if (peak <= 0) return std::numeric_limits<double>::infinity();
    const double d1 = std::max(0.0, (Sq(peak) - Sq(u)) / o);
    const double d3 = std::max(0.0, (Sq(peak) - Sq(e)) / o);
    const double cruise = std::max(0.0, d - d1 - d3);
    return (peak - u) / a + (peak - e) / a + cruise / peak;
}

double OptimalPathTime(const CutPath& path, const CutKinematics& k, std::vector<double>* limits)
{
    if (path.points.size() < 2) return 0;
    const size_t m = path.points.size() - 1;
    std::vector<double> lim(m + 1, k.vs);
    for (size_t j = 1; j < m; ++j) {
        const double f = TurnFactor(path, j);
        const double corn = std::min(f == 0 ? NoLimit : k.vs / f, k.vmax);
        lim[j] = std::min(corn, CurvatureLimit(path, j, k));
    }
    for (size_t j = m; j-- > 0;) lim[j] = std::min(lim[j], std::sqrt(Sq(lim[j + 1]) + k.o * path.lengths[j]));
    for (size_t j = 1; j <= m; ++j) lim[j] = std::min(lim[j], std::sqrt(Sq(lim[j - 1]) + k.o * path.lengths[j - 1]));
    double t = 0;
    for (size_t j = 0; j < m; ++j) t += BangBangTime(lim[j], lim[j + 1], path.lengths[j], k.vmax, k.o);
    if (limits) *limits = std::move(lim);
    return t;
}

} // namespace qx
