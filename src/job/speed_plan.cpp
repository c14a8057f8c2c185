// Speed planning of one cut path.
//
// How a path's speeds are planned
// ===============================
// The controller executes a cut path as a chain of parts: a 0x19 part accelerates from the
// speed it has towards the top speed in force and then holds it, a 0x29 part brakes towards the
// start speed. It knows nothing of what follows, so the host decides, per segment, where braking
// begins and which top speed is in force; the speeds it aims for at the vertices are the vertex
// limits vlim, kept in single precision.
//
//   A0 ──────── A1 ──────── A2 ─ ─ ─ Am        vlim(0) = vlim(m) = vs (the path starts and
//   │ accelerate  │brake│                       ends at the start speed)
//
// Corner rule, backwards (j = m-1 … 1): a turn whose sine is f may be taken at vs/f; turns of
//   90° or more, and sines above 0.97, are full stops (f = 1, speed vs). Each limit is then
//   lowered to what can still brake to the next one: √(o·Sj + vlim(j+1)²).
// Forward pass (j = 1 … m-1): the limit is lowered to what can be reached from the previous
//   vertex, √(o·Sj-1 + vlim(j-1)²), to vmax and to the vertex's curvature cap; where that lowers
//   a vertex, the vertices before it are lowered again until they can brake to it.
// Curvature caps: the corner rule sees one vertex at a time, and a tight arc drawn as many short
//   chords turns only a little at each. The cap keeps the lateral acceleration v²/R within the
//   machine's acceleration o/2: v ≤ √((o/2)·R). R is taken over a window of the path, not from
//   the two neighbours alone: the circle through the vertex and the nearest vertices on either
//   side off whose chord the vertex lies by CurvatureSagitta (0.25 mm). On a circle that is the
//   circle's radius however fine the chords; on a traced outline whose vertices jitter by a few
//   hundredths it follows the outline and not the noise; with long chords the window is the two
//   neighbours and R the three-point circle. The arms stop at full stops and path ends (speed vs
//   there anyway) and after the arm length at which a sagitta of 0.25 mm would mean a radius
//   whose cap exceeds vmax: further out nothing can lower the cap, and the work per vertex stays
//   bounded, so the plan stays linear in the path's length.
// Parts (per segment, entry u = the speed actually reached at Aj, exit e = vlim(j+1)): the
//   braking point B is where accelerating from u and braking to e meet, or where braking from
//   vmax to e must begin when vmax is reached first. When the braking part would be shorter than
//   MinBrakePart the segment is one 0x19 part and its exit what accelerating reaches, unless that
//   would pass e: the vertex is never reached faster than its limit. Then the segment brakes for
//   MinBrakePart at its end (ending a little below e) when it comes from the top speed to a limit
//   just below it, or when it is long enough for both parts (on a machine that stops within a
//   hair, cruising at e would crawl the whole segment); otherwise the top speed in force is
//   lowered to e for the segment, a cruise in whole speed units rounded down, and the part ends
//   at that cruise. When accelerating would be
//   shorter than MinAccelPart the segment is one 0x29 part and its exit what braking reaches.
//   The next segment starts from the exit so found.
// Rounding: the parts are written between positions rounded to steps, so a braking part may end
//   up a fraction of a step short and leave its vertex a little fast. Planned from the intended
//   speed, the next segment would keep that excess, and along a path of many short segments the
//   excesses add up. The generator therefore tells the plan the part lengths as written; where
//   the speed so reached exceeds the plan by more than a step's worth of braking, the next
//   segment is planned from it.
#include "speed_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qx {

namespace {

constexpr double NoLimit = 1e30;

double Sq(double v) { return v * v; }

double Dist2(const zPoint& a, const zPoint& b) { return Sq(b.X - a.X) + Sq(b.Y - a.Y); }

double Cross(const zPoint& o, const zPoint& a, const zPoint& b)
{
    return (a.X - o.X) * (b.Y - o.Y) - (a.Y - o.Y) * (b.X - o.X);
}

// Path length from A0 to every vertex.
std::vector<double> Along(const CutPath& path)
{
    std::vector<double> along(path.points.size(), 0.0);
    for (size_t j = 1; j < along.size(); ++j) along[j] = along[j - 1] + path.lengths[j - 1];
    return along;
}

// Sum of the turn angles of A1 … Aj (radians), element 0 being 0.
std::vector<double> Turned(const CutPath& path)
{
    std::vector<double> turned(path.points.size(), 0.0);
    for (size_t j = 1; j + 1 < turned.size(); ++j) {
        const zPoint& d0 = path.directions[j - 1];
        const zPoint& d1 = path.directions[j];
        turned[j] = turned[j - 1] + std::atan2(std::fabs(d0.X * d1.Y - d0.Y * d1.X), d0.X * d1.X + d0.Y * d1.Y);
    }
    if (turned.size() > 1) turned.back() = turned[turned.size() - 2];
    return turned;
}

// Full stops of the corner rule; the ends are not marked (arms stop there anyway).
std::vector<uint8_t> FullStops(const CutPath& path)
{
    std::vector<uint8_t> stop(path.points.size(), 0);
    for (size_t j = 1; j + 1 < stop.size(); ++j) stop[j] = TurnFactor(path, j) == 1 ? 1 : 0;
    return stop;
}

// What the window of every vertex needs to know about the path.
struct PathIndex {
    std::vector<double> along;     // path length from A0 to each vertex, mm
    std::vector<uint8_t> fullStop; // full stops of the corner rule
    std::vector<double> turned;    // sum of the turn angles of A1 … Aj, radians
    std::vector<size_t> lastBack;  // where the back arm of vertex j ends when nothing stops it earlier
    std::vector<size_t> lastAhead; // likewise the arm ahead
    double armLimit = 0;           // mm
};

PathIndex IndexPath(const CutPath& path, double armLimit)
{
    PathIndex x;
    x.along = Along(path);
    x.fullStop = FullStops(path);
    x.turned = Turned(path);
    x.armLimit = armLimit;
    const size_t n = path.points.size(), m = n - 1;
    x.lastBack.assign(n, 0);
    x.lastAhead.assign(n, m);
    // Both ends move forward with j: the back arm ends at the nearest full stop or the nearest
    // vertex at least armLimit back, the arm ahead likewise.
    size_t stop = 0, far = 0;
    for (size_t j = 1; j < m; ++j) {
        if (x.fullStop[j - 1]) stop = j - 1;
        while (far + 1 < j && x.along[j] - x.along[far + 1] >= armLimit) ++far;
        const bool farOk = x.along[j] - x.along[far] >= armLimit;
        x.lastBack[j] = std::max(stop, farOk ? far : 0);
    }
    stop = m;
    far = m;
    for (size_t j = m - 1; j >= 1; --j) {
        if (x.fullStop[j + 1]) stop = j + 1;
        while (far - 1 > j && x.along[far - 1] - x.along[j] >= armLimit) --far;
        const bool farOk = x.along[far] - x.along[j] >= armLimit;
        x.lastAhead[j] = std::min(stop, farOk ? far : m);
    }
    return x;
}

double Circumradius(const zPoint& a, const zPoint& b, const zPoint& c)
{
    const double cross = std::fabs(Cross(a, c, b));
    if (cross == 0) return std::numeric_limits<double>::infinity();
    // Product of the three sides over four times the triangle's area.
    return std::sqrt(Dist2(a, b) * Dist2(b, c) * Dist2(a, c)) / (2 * cross);
}

// The window radius at interior vertex j (see CurvatureCaps).
double WindowRadius(const CutPath& path, size_t j, const PathIndex& x)
{
    const std::vector<zPoint>& p = path.points;
    const std::vector<double>& along = x.along;
    // Every segment of a window lies within the window's total turn Θ of the chord's direction,
    // so Aj is at most min(back, ahead)·sin Θ off the chord. When that cannot reach the sagitta
    // even for the widest window, the arms run to their ends: no need to walk them.
    const size_t i0 = x.lastBack[j], k0 = x.lastAhead[j];
    const auto couldReach = [&](size_t i, size_t k) {
        const double theta = x.turned[k - 1] - x.turned[i];
        return theta >= 1.5 || std::min(along[j] - along[i], along[k] - along[j]) * theta >= 0.9 * CurvatureSagitta;
    };
    if (!couldReach(i0, k0)) return Circumradius(p[i0], p[j], p[k0]);
    size_t i = j - 1, k = j + 1;
    for (;;) {
        // Aj's distance from the chord Ai Ak, compared squared: cross² ≥ h²·|Ai Ak|².
        if (couldReach(i, k) && Sq(Cross(p[i], p[k], p[j])) >= Sq(CurvatureSagitta) * Dist2(p[i], p[k])) break;
        const double back = along[j] - along[i], ahead = along[k] - along[j];
        const bool canBack = i > i0;
        const bool canAhead = k < k0;
        if (canBack && (!canAhead || back <= ahead)) --i;
        else if (canAhead) ++k;
        else break;
    }
    return Circumradius(p[i], p[j], p[k]);
}

// The cruise for an exit limit e: the largest whole number of speed units not above it.
double CruiseFor(double e, const CutKinematics& k)
{
    if (!(k.speedUnit > 0)) return e;
    return std::floor(e / k.speedUnit * (1 + 1e-12)) * k.speedUnit;
}

} // namespace

CutKinematics QuantiseKinematics(double startSpeed, double topSpeed, double accel, double pulsePerMmX,
                                 double speedDivisor)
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
    k.speedUnit = speedDivisor > 0 && xs > 0 ? speedDivisor / xs : 0;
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

std::vector<double> CurvatureCaps(const CutPath& path, const CutKinematics& k)
{
    std::vector<double> caps(path.points.size(), NoLimit);
    if (path.points.size() < 3 || !(k.o > 0)) return caps;
    // Beyond this arm a sagitta of CurvatureSagitta means R ≥ vmax²/(o/2): a cap above vmax.
    const double armLimit = std::max(1.0, std::sqrt(2 * CurvatureSagitta * Sq(k.vmax) / (k.o / 2)));
    const PathIndex index = IndexPath(path, armLimit);
    for (size_t j = 1; j + 1 < caps.size(); ++j) {
        if (index.fullStop[j]) continue; // the corner rule already gives vs
        const double r = WindowRadius(path, j, index);
        if (std::isfinite(r)) caps[j] = std::max(k.vs, std::sqrt(k.o / 2 * r));
    }
    return caps;
}

std::vector<float> VertexLimits(const CutPath& path, const CutKinematics& k, std::vector<float>* corner, bool lookAhead)
{
    if (path.points.size() < 2) return std::vector<float>(path.points.size(), static_cast<float>(k.vs));
    const size_t m = path.points.size() - 1;
    const double o = k.o;
    // Every limit starts at vs: the two ends keep it, the interior is set below.
    std::vector<float> vlim(m + 1, static_cast<float>(k.vs));
    std::vector<float> f(m + 1, 0.0f);
    // Corner rule and braking to the next limit, backwards.
    for (size_t j = m - 1; j >= 1; --j) {
        const double fj = TurnFactor(path, j);
        f[j] = static_cast<float>(fj);
        const double corn = fj == 0 ? NoLimit : k.vs / fj;
        const double brake = std::sqrt(o * path.lengths[j] + Sq(vlim[j + 1]));
        vlim[j] = static_cast<float>(std::min(static_cast<double>(static_cast<float>(corn)), brake));
    }
    // Reachability from the previous vertex, the curvature cap and the top speed; a lowered
    // vertex is propagated backwards while the earlier ones could not brake to it.
    const std::vector<double> caps = lookAhead ? CurvatureCaps(path, k) : std::vector<double>(m + 1, NoLimit);
    for (size_t j = 1; j + 1 <= m; ++j) {
        double b = f[j] == 0 ? NoLimit : k.vs / f[j];
        b = std::min(b, caps[j]);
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

PathPlan PlanCutPath(const CutPath& path, const CutKinematics& k, bool lookAhead, const PartLengths* written)
{
    PathPlan plan;
    plan.vlim = VertexLimits(path, k, &plan.corner, lookAhead);
    if (path.points.size() < 2) return plan;
    const size_t m = path.points.size() - 1;
    const double o = k.o;
    const double dMax = (Sq(k.vmax) - Sq(k.vs)) / o;
    const float vsF = static_cast<float>(k.vs);
    plan.segments.resize(m);
    double reached = k.vs; // what the controller reaches over the parts as written
    for (size_t j = 0; j < m; ++j) {
        const double u = plan.vlim[j];
        const double e = plan.vlim[j + 1];
        const double s = path.lengths[j];
        const double du = (Sq(u) - Sq(k.vs)) / o;
        const double de = (Sq(e) - Sq(k.vs)) / o;
        const double b = 2 * dMax > du + s + de ? (s + de - du) / 2 : s + de - dMax;
        const double r = s - b;
        SegmentPlan& seg = plan.segments[j];
        seg.top = k.vmax;
        double exit = e;
        // Equal entry and exit meet halfway; on a short segment both parts would be too short,
        // so away from full stops it is held at a cruise like a segment with no braking.
        const bool level = r < MinBrakePart && r == b && e > vsF;
        if ((r < MinBrakePart && r < b) || level) {
            seg.form = PartForm::Accelerate;
            exit = std::sqrt(std::min(Sq(u) + o * s, Sq(k.vmax)));
            if (exit <= e * (1 + 1e-6)) {
                // Accelerating all the way stays within the exit limit.
            } else if ((u > e && s > MinBrakePart) || (!level && s >= MinBrakePart + MinAccelPart)) {
                // Braking to the limit takes less than the shortest part worth writing (coming
                // down from the top speed to a limit just below it, or a machine whose
                // acceleration stops it within a hair): brake for that shortest part, ending a
                // little below the limit, instead of crawling the whole segment at the limit.
                seg.form = PartForm::Split;
                seg.brakeAt = s - MinBrakePart;
                exit = std::sqrt(std::max(std::min(Sq(u) + o * seg.brakeAt, Sq(k.vmax)) - o * MinBrakePart, Sq(k.vs)));
            } else {
                seg.top = CruiseFor(e, k);
                exit = std::min(std::sqrt(Sq(u) + o * s), seg.top);
            }
        } else if (b < MinAccelPart && b < r) {
            seg.form = PartForm::Brake;
            exit = std::sqrt(std::max(Sq(u) - o * s, Sq(k.vs)));
        } else {
            seg.form = PartForm::Split;
            seg.brakeAt = b;
        }
        plan.vlim[j + 1] = static_cast<float>(exit);
        seg.resendTop = plan.vlim[j + 1] == vsF;
        if (written) {
            double accel = 0, brake = 0;
            written->Written(j, path, seg, accel, brake);
            if (seg.form != PartForm::Brake) {
                reached = std::min(reached, seg.top);
                reached = std::sqrt(std::min(Sq(reached) + o * accel, Sq(seg.top)));
            }
            if (seg.form != PartForm::Accelerate) reached = std::sqrt(std::max(Sq(reached) - o * brake, Sq(k.vs)));
            // Slower than planned is safe and keeps the plan; faster by more than a step's worth
            // of braking is where the next segment must start from.
            if (Sq(reached) > Sq(plan.vlim[j + 1]) + o * written->Step()) plan.vlim[j + 1] = static_cast<float>(reached);
        }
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
    const std::vector<double> caps = CurvatureCaps(path, k);
    std::vector<double> lim(m + 1, k.vs);
    for (size_t j = 1; j < m; ++j) {
        const double f = TurnFactor(path, j);
        const double corn = std::min(f == 0 ? NoLimit : k.vs / f, k.vmax);
        lim[j] = std::min(corn, caps[j]);
    }
    for (size_t j = m; j-- > 0;) lim[j] = std::min(lim[j], std::sqrt(Sq(lim[j + 1]) + k.o * path.lengths[j]));
    for (size_t j = 1; j <= m; ++j) lim[j] = std::min(lim[j], std::sqrt(Sq(lim[j - 1]) + k.o * path.lengths[j - 1]));
    double t = 0;
    for (size_t j = 0; j < m; ++j) t += BangBangTime(lim[j], lim[j + 1], path.lengths[j], k.vmax, k.o);
    if (limits) *limits = std::move(lim);
    return t;
}

} // namespace qx
