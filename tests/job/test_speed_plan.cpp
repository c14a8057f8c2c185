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

// Every segment as written must be executable: the exit is what accelerating from the entry to
// the braking point (capped at vmax) and braking from there gives.
void ExpectConsistent(const CutPath& path, const CutKinematics& k, const PathPlan& plan)
{
    const double o = k.o;
    for (size_t j = 0; j < plan.segments.size(); ++j) {
        SCOPED_TRACE(j);
        const double u = plan.vlim[j], e = plan.vlim[j + 1], s = path.lengths[j];
        const SegmentPlan& seg = plan.segments[j];
        const double tol = 1e-3 * (u * u + e * e + o * s) + 1e-6;
        EXPECT_LE(u, k.vmax * (1 + 1e-6));
        EXPECT_GE(e, k.vs * (1 - 1e-6));
        switch (seg.form) {
        case PartForm::Accelerate: EXPECT_NEAR(e * e, std::min(u * u + o * s, k.vmax * k.vmax), tol); break;
        case PartForm::Brake: EXPECT_NEAR(e * e, std::max(u * u - o * s, k.vs * k.vs), tol); break;
        case PartForm::Split: {
            const double b = seg.brakeAt, r = s - b;
            EXPECT_GE(b, -1e-9);
            EXPECT_LE(b, s + 1e-9);
            EXPECT_NEAR(e * e + o * r, std::min(u * u + o * b, k.vmax * k.vmax), tol);
            break;
        }
        }
    }
}

TEST(SpeedPlan, SegmentsAreKinematicallyConsistent)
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
        const CutPath path = PathOf(pts);
        ExpectConsistent(path, k, PlanCutPath(path, k));
    }
    const CutPath circle = Circle(1, 64);
    ExpectConsistent(circle, k, PlanCutPath(circle, k));
}

TEST(SpeedPlan, LookAheadKeepsLateralAccelerationOnFineArcs)
{
    const CutKinematics k = Kin();
    for (double r : {0.5, 1.0, 3.0}) {
        SCOPED_TRACE(r);
        const CutPath circle = Circle(r, static_cast<int>(2 * 3.14159 * r / 0.1));
        // Without the look-ahead the corner rule alone lets the head run much faster.
        const std::vector<float> plain = VertexLimits(circle, k, nullptr, false);
        const std::vector<float> limited = VertexLimits(circle, k);
        const size_t mid = circle.points.size() / 2;
        EXPECT_GT(plain[mid] * plain[mid] / r, k.o / 2 * 1.5);
        for (size_t j = 1; j + 1 < circle.points.size(); ++j) {
            const double v = limited[j];
            EXPECT_LE(v * v / r, k.o / 2 * 1.01) << j;
            EXPECT_LE(v, plain[j]);
        }
        std::vector<double> bound;
        OptimalPathTime(circle, k, &bound);
        for (size_t j = 0; j < bound.size(); ++j) EXPECT_NEAR(limited[j], bound[j], 1e-3 * bound[j]) << j;
    }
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
