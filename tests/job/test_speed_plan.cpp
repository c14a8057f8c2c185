// Speed planning: corner rule, curvature look-ahead, braking points checked against the
// acceleration, and what the look-ahead must leave alone.
#include "speed_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace qx {
namespace {

constexpr double Xs = 100; // steps per mm

CutKinematics Kin() { return QuantiseKinematics(8, 250, 3.5, Xs); }

CutPath PathOf(std::vector<zPoint> points)
{
    CutPath p;
    p.points = std::move(points);
    MeasurePath(p);
    return p;
}

// A circle of radius r drawn with n chords, starting at angle 0.
CutPath Circle(double r, int n)
{
    std::vector<zPoint> pts;
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * 3.14159265358979 * i / n;
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return PathOf(pts);
}

TEST(SpeedPlan, QuantisedKinematics)
{
    const CutKinematics k = Kin();
    EXPECT_DOUBLE_EQ(k.vs, 8);
    EXPECT_DOUBLE_EQ(k.vmax, 250);
    EXPECT_DOUBLE_EQ(k.o, 875); // 250 × 35 units × 10 / 100
    const CutKinematics slow = QuantiseKinematics(300, 100, 1, 266.666666);
    EXPECT_DOUBLE_EQ(slow.vs, slow.vmax); // the start speed never exceeds the top speed
}

TEST(SpeedPlan, RightAngleAtStartSpeedStraightAtTopSpeed)
{
    const CutKinematics k = Kin();
    const PathPlan corner = PlanCutPath(PathOf({{0, 0}, {100, 0}, {100, 100}}), k);
    EXPECT_FLOAT_EQ(corner.vlim[1], 8);
    EXPECT_TRUE(corner.segments[0].resendTop);
    const PathPlan straight = PlanCutPath(PathOf({{0, 0}, {100, 0}, {200, 0}}), k);
    EXPECT_FLOAT_EQ(straight.vlim[1], 250);
    EXPECT_FALSE(straight.segments[0].resendTop);
    // A gentle turn (sine 0.1) is taken at vs / 0.1 when the path is long and straight enough.
    const double s = 0.1, c = std::sqrt(1 - s * s);
    const PathPlan gentle = PlanCutPath(PathOf({{0, 0}, {100, 0}, {100 + 100 * c, 100 * s}}), k);
    EXPECT_NEAR(gentle.vlim[1], 80, 1e-3);
}

// Runs the plan as the controller does: a 0x19 part first clamps to the top speed in force, then
// accelerates towards it; a 0x29 part brakes towards vs. Returns the speed reached at every
// vertex, and checks the plan's own figures against it and that no braking part is shorter than
// the controller can use (equal entry and exit at vs keep their halfway split).
std::vector<double> RunPlan(const CutPath& path, const CutKinematics& k, const PathPlan& plan)
{
    const double o = k.o;
    std::vector<double> reached(path.points.size(), k.vs);
    double v = k.vs;
    for (size_t j = 0; j < plan.segments.size(); ++j) {
        SCOPED_TRACE(j);
        const SegmentPlan& seg = plan.segments[j];
        const double s = path.lengths[j];
        EXPECT_LE(seg.top, k.vmax);
        switch (seg.form) {
        case PartForm::Accelerate:
            v = std::min(v, seg.top);
            v = std::sqrt(std::min(v * v + o * s, seg.top * seg.top));
            break;
        case PartForm::Brake: v = std::sqrt(std::max(v * v - o * s, k.vs * k.vs)); break;
        case PartForm::Split: {
            const double b = seg.brakeAt, r = s - b;
            EXPECT_GE(b, -1e-9);
            EXPECT_LE(b, s + 1e-9);
            if (plan.vlim[j + 1] > static_cast<float>(k.vs)) {
                EXPECT_GE(r, MinBrakePart - 1e-9);
            }
            v = std::min(v, seg.top);
            v = std::sqrt(std::min(v * v + o * b, seg.top * seg.top));
            v = std::sqrt(std::max(v * v - o * r, k.vs * k.vs));
            break;
        }
        }
        reached[j + 1] = v;
        EXPECT_NEAR(v, plan.vlim[j + 1], 1e-4 * v);
        EXPECT_LE(v, k.vmax * (1 + 1e-6));
    }
    return reached;
}

// Runs the plan and checks that no vertex is reached above its limit.
std::vector<double> ExpectWithinLimits(const CutPath& path, const CutKinematics& k)
{
    const std::vector<float> limits = VertexLimits(path, k);
    const std::vector<double> reached = RunPlan(path, k, PlanCutPath(path, k));
    // Rounding: the plan works in single precision, the run above in double.
    const double slack = 1e-6 * k.vmax * k.vmax;
    for (size_t j = 0; j < reached.size(); ++j)
        EXPECT_LE(reached[j] * reached[j], limits[j] * limits[j] + slack) << "vertex " << j;
    return reached;
}

TEST(SpeedPlan, AMachineThatStopsWithinAHairStillCutsAtTopSpeed)
{
    // Braking from 100 mm/s takes about 0.03 mm here, less than any part worth writing. The
    // sides still run at the top speed with a shortest braking part before each corner instead
    // of crawling at the start speed.
    const CutKinematics k = QuantiseKinematics(8, 100, 1500, Xs);
    const CutPath square = PathOf({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    const PathPlan plan = PlanCutPath(square, k);
    for (const SegmentPlan& seg : plan.segments) {
        EXPECT_EQ(seg.form, PartForm::Split);
        EXPECT_DOUBLE_EQ(seg.top, k.vmax);
        EXPECT_NEAR(seg.brakeAt, 100 - MinBrakePart, 1e-9);
    }
    ExpectWithinLimits(square, k);
}

TEST(SpeedPlan, RandomPathsAreExecutableAndWithinLimits)
{
    const unsigned seed = 4711;
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> step(0.05, 20), turn(-2.5, 2.5);
    const CutKinematics k = Kin();
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<zPoint> pts{{0, 0}};
        double heading = 0;
        const int n = 2 + trial % 40;
        for (int i = 0; i < n; ++i) {
            heading += trial % 3 == 0 ? turn(rng) / 20 : turn(rng);
            const double len = trial % 2 ? step(rng) / 20 : step(rng);
            pts.push_back({pts.back().X + len * std::cos(heading), pts.back().Y + len * std::sin(heading)});
        }
        ExpectWithinLimits(PathOf(pts), k);
    }
    ExpectWithinLimits(Circle(1, 64), k);
}

// Fine arcs used to be taken far above √(a·R): each chord turns only a little, and a segment too
// short to brake in lifted its exit speed. Every vertex of a circle drawn with 0.1 mm chords is
// now reached at √(a·R) (a = o/2, one speed unit below at most) and none above, once the speed
// has been reached from the ends; jitter of ±0.02 mm moves the curvature caps by a few per cent.
TEST(SpeedPlan, CirclesAreTakenAtTheirCurvatureSpeed)
{
    const CutKinematics k = Kin();
    const unsigned seed = 1234;
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    for (double r : {0.5, 2.0, 10.0}) {
        SCOPED_TRACE(r);
        const int n = static_cast<int>(std::ceil(2 * 3.14159265358979 * r / 0.1));
        const CutPath circle = Circle(r, n);
        const double cap = std::sqrt(k.o / 2 * r);
        const std::vector<double> caps = CurvatureCaps(circle, k);
        const std::vector<double> smooth = ExpectWithinLimits(circle, k);
        const double ramp = (cap * cap - k.vs * k.vs) / k.o + 0.2; // mm from either end
        std::vector<zPoint> rough = circle.points;
        for (size_t j = 1; j + 1 < rough.size(); ++j) {
            const double a = std::atan2(rough[j].Y, rough[j].X), d = jitter(rng);
            rough[j] = {rough[j].X + d * std::cos(a), rough[j].Y + d * std::sin(a)};
        }
        // The turns of a jittered path are sharp enough for the corner rule to govern its
        // speeds; its curvature caps still follow the circle.
        const CutPath roughPath = PathOf(rough);
        ExpectWithinLimits(roughPath, k);
        const std::vector<double> roughCaps = CurvatureCaps(roughPath, k);
        for (size_t j = 1; j + 1 < smooth.size(); ++j) {
            SCOPED_TRACE(j);
            EXPECT_NEAR(caps[j], cap, 1e-6 * cap);
            EXPECT_LE(smooth[j], cap * (1 + 1e-6));
            const double fromEnd = 0.1 * static_cast<double>(std::min(j, smooth.size() - 1 - j));
            if (fromEnd < ramp) continue;
            EXPECT_GE(smooth[j], cap - k.speedUnit - 1e-9);
            EXPECT_NEAR(roughCaps[j], cap, 0.08 * cap);
        }
    }
}

// On a very flat arc no window reaches the sagitta before its arms end; the circle through the
// arms' ends is still the arc's.
TEST(SpeedPlan, FlatArcCapComesFromTheWholeWindow)
{
    const CutKinematics k = Kin();
    const double r = 1000;
    std::vector<zPoint> pts;
    for (int i = 0; i <= 600; ++i) pts.push_back({r * std::cos(i * 1e-4), r * std::sin(i * 1e-4)});
    const std::vector<double> caps = CurvatureCaps(PathOf(pts), k);
    for (size_t j = 1; j + 1 < caps.size(); ++j) EXPECT_NEAR(caps[j], std::sqrt(k.o / 2 * r), 1e-4) << j;
}

// Where the exit limit lies a little above the entry and the segment is short, accelerating all
// the way passes the limit and braking would be too short to write: the segment cruises at the
// limit instead. Here a long straight ends in a turn of sine 0.3, a 0.1 mm chord follows and
// turns by sine 0.29.
TEST(SpeedPlan, ShortChordAfterALongStraightCruisesAtItsLimit)
{
    const CutKinematics k = Kin();
    const auto turn = [](const zPoint& at, double heading, double len) {
        return zPoint{at.X + len * std::cos(heading), at.Y + len * std::sin(heading)};
    };
    const double h1 = std::asin(0.3), h2 = h1 + std::asin(0.29);
    std::vector<zPoint> pts{{0, 0}, {50, 0}};
    pts.push_back(turn(pts.back(), h1, 0.1));
    pts.push_back(turn(pts.back(), h2, 50));
    const CutPath path = PathOf(pts);
    const PathPlan plan = PlanCutPath(path, k);
    ASSERT_EQ(plan.segments.size(), 3u);
    EXPECT_NEAR(plan.vlim[1], 8 / 0.3, 1e-4);
    EXPECT_EQ(plan.segments[1].form, PartForm::Accelerate);
    EXPECT_LT(plan.segments[1].top, k.vmax);
    EXPECT_LE(plan.vlim[2], 8 / 0.29 * (1 + 1e-6));
    EXPECT_GE(plan.vlim[2], 8 / 0.29 - k.speedUnit);
    ExpectWithinLimits(path, k);
}

// Writes every braking part shift short by its split point moving forward, as rounding to steps
// may do.
class ShortBraking : public PartLengths {
public:
    explicit ShortBraking(double shiftMm) : shift_(shiftMm) {}
    void Written(size_t j, const CutPath& path, const SegmentPlan& seg, double& accel, double& brake) const override
    {
        const double s = path.lengths[j];
        accel = seg.form == PartForm::Brake ? 0 : seg.form == PartForm::Accelerate ? s : seg.brakeAt + shift_;
        brake = seg.form == PartForm::Brake ? s : seg.form == PartForm::Accelerate ? 0 : s - seg.brakeAt - shift_;
    }
    double Step() const override { return 0.01; }

private:
    double shift_;
};

// Largest excess of v² over the vertex limits when the plan is run over the parts as written.
double WorstExcess(const CutPath& path, const CutKinematics& k, const PathPlan& plan, const PartLengths& written)
{
    const std::vector<float> limits = VertexLimits(path, k);
    double v = k.vs, worst = 0;
    for (size_t j = 0; j < plan.segments.size(); ++j) {
        const SegmentPlan& seg = plan.segments[j];
        double accel = 0, brake = 0;
        written.Written(j, path, seg, accel, brake);
        if (seg.form != PartForm::Brake) v = std::sqrt(std::min(std::pow(std::min(v, seg.top), 2) + k.o * accel, seg.top * seg.top));
        if (seg.form != PartForm::Accelerate) v = std::sqrt(std::max(v * v - k.o * brake, k.vs * k.vs));
        worst = std::max(worst, v * v - static_cast<double>(limits[j + 1]) * limits[j + 1]);
    }
    return worst;
}

// Braking parts rounded a little short used to leave each full stop a little faster than planned,
// and the next segment, planned from the start speed, kept the excess: over a long zigzag the
// corners were reached several times too fast. Followed, the excess stays within a step's worth
// of braking and one segment's rounding.
TEST(SpeedPlan, RoundingDoesNotAddUpAlongAPath)
{
    const CutKinematics k = Kin();
    std::vector<zPoint> pts{{0, 0}};
    for (int i = 1; i <= 200; ++i) pts.push_back({i * 0.5, i % 2 == 0 ? 0.0 : 1.0}); // turns of 127°
    const CutPath path = PathOf(pts);
    const ShortBraking written(0.008);
    const double oneSegment = k.o * (written.Step() + 2 * 0.008);
    EXPECT_GT(WorstExcess(path, k, PlanCutPath(path, k), written), 10 * oneSegment); // the fixture drifts
    EXPECT_LE(WorstExcess(path, k, PlanCutPath(path, k, true, &written), written), oneSegment + 1e-6);
}

TEST(SpeedPlan, LookAheadChangesNothingWithoutCurvature)
{
    const CutKinematics k = Kin();
    const std::vector<CutPath> paths = {
        PathOf({{0, 0}, {0.5, 0}}),                                    // single short segment
        PathOf({{0, 0}, {300, 0}}),                                    // single long segment
        PathOf({{0, 0}, {1, 0}, {2, 0}, {2.1, 0}, {50, 0}, {51, 0}}),  // straight chain
        PathOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}),          // full stops only
        PathOf({{0, 0}, {0.3, 0}, {0.3, 0.3}, {0.6, 0.3}, {0.6, 0.6}}), // tiny staircase, full stops
    };
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        const PathPlan a = PlanCutPath(paths[i], k, true);
        const PathPlan b = PlanCutPath(paths[i], k, false);
        EXPECT_EQ(a.vlim, b.vlim);
        ASSERT_EQ(a.segments.size(), b.segments.size());
        for (size_t j = 0; j < a.segments.size(); ++j) {
            EXPECT_EQ(a.segments[j].form, b.segments[j].form);
            EXPECT_EQ(a.segments[j].brakeAt, b.segments[j].brakeAt);
            EXPECT_EQ(a.segments[j].resendTop, b.segments[j].resendTop);
        }
    }
}

TEST(SpeedPlan, ZeroLengthSegmentSplitsAtTheStart)
{
    const CutKinematics k = Kin();
    const CutPath p = PathOf({{0, 0}, {10, 0}, {10, 10}, {10, 10}});
    const PathPlan plan = PlanCutPath(p, k);
    ASSERT_EQ(plan.segments.size(), 3u);
    EXPECT_EQ(p.directions[2].X, 0);
    EXPECT_FLOAT_EQ(plan.vlim[2], 8); // a zero-length segment makes its vertex a full stop
}

} // namespace
} // namespace qx
