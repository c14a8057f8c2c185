// Arc and ellipse flattening and the angle helpers.
#include "dqk_laser.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qx {
namespace {

// minLine is compared with a squared distance, so 0.0064 stands for a gap of 0.08.
dqkLaser Lib()
{
    dqkLaser lib;
    lib.minLine = 0.0064f;
    return lib;
}

TEST(ARCtoLINE, FullCircleHas262StepPointsAndTheEndPoint)
{
    std::vector<zPoint> pts;
    int32_t n = 0;
    ASSERT_EQ(Lib().ARCtoLINE(zCircle{0, 0, 10, 0, 0}, pts, n), GeomStatus::Ok);
    ASSERT_EQ(n, 263);
    ASSERT_EQ(pts.size(), 264u);
    EXPECT_EQ(pts[0].X, 0.0);
    EXPECT_EQ(pts[0].Y, 0.0);
    EXPECT_DOUBLE_EQ(pts[1].X, 10.0);
    EXPECT_NEAR(pts[262].X, 10 * std::cos(261 * 0.024), 1e-12);
    EXPECT_NEAR(pts[262].Y, 10 * std::sin(261 * 0.024), 1e-12);
    EXPECT_NEAR(pts[263].X, 10.0, 1e-12);
    EXPECT_NEAR(pts[263].Y, 10 * std::sin(TwoPi), 1e-12);
}

TEST(ARCtoLINE, StartAfterEndRunsCounterClockwiseThroughZero)
{
    std::vector<zPoint> pts;
    int32_t n = 0;
    ASSERT_EQ(Lib().ARCtoLINE(zCircle{0, 0, 1, 1.0, 0.5}, pts, n), GeomStatus::Ok);
    EXPECT_NEAR(pts[1].X, std::cos(1.0), 1e-12);
    // An end angle below the start is raised by a full turn, here from 0.5 to about 6.78, so the
    // arc spans about 5.78 radians.
    EXPECT_NEAR(pts[static_cast<size_t>(n)].X, std::cos(0.5 + TwoPi), 1e-12);
    EXPECT_NEAR(pts[static_cast<size_t>(n)].Y, std::sin(0.5 + TwoPi), 1e-12);
    EXPECT_GT(n, 200); // almost a full turn
}

TEST(ARCtoLINE, ArcShorterThanOneStepGivesStartAndEnd)
{
    std::vector<zPoint> pts;
    int32_t n = 0;
    ASSERT_EQ(Lib().ARCtoLINE(zCircle{5, 5, 2, 0.1, 0.11}, pts, n), GeomStatus::Ok);
    // The two points are only 0.02 apart, nearer than 0.08, yet both stay: the end point does not
    // replace the start.
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(pts[1].X, 5 + 2 * std::cos(0.1), 1e-12);
    EXPECT_NEAR(pts[2].Y, 5 + 2 * std::sin(0.11), 1e-12);
}

TEST(ARCtoLINE, EndPointReplacesANearbyLastStepPoint)
{
    // Span of exactly 10 steps plus a hair: the last step point lies within sqrt(minLine) of the end.
    std::vector<zPoint> pts;
    int32_t n = 0;
    ASSERT_EQ(Lib().ARCtoLINE(zCircle{0, 0, 1, 0, 0.24 + 1e-6}, pts, n), GeomStatus::Ok);
    // Steps 0 to 10 give 11 points. The end overwrites the one at 0.24 instead of becoming a
    // twelfth, which would leave a tiny last segment.
    EXPECT_EQ(n, 11);
    EXPECT_DOUBLE_EQ(pts[11].X, std::cos(0.24 + 1e-6));
}

// A zero radius, a NaN angle and a span of 2e300 must each return an error before any stepping,
// since a loop over such a span would practically not end.
TEST(ARCtoLINE, BadInputIsReportedNotLooped)
{
    std::vector<zPoint> pts;
    int32_t n = 0;
    EXPECT_EQ(Lib().ARCtoLINE(zCircle{0, 0, 0, 0, 1}, pts, n), GeomStatus::DivisionByZero);
    EXPECT_EQ(Lib().ARCtoLINE(zCircle{0, 0, 1, NAN, 1}, pts, n), GeomStatus::Overflow);
    EXPECT_EQ(Lib().ARCtoLINE(zCircle{0, 0, 1, -1e300, 1e300}, pts, n), GeomStatus::Overflow);
    EXPECT_EQ(n, 0);
}

// The start point is rebuilt with EPXY, which takes the rotation 0.5 before the angle 0.3, whereas
// zEllipse holds the rotation last.
TEST(EllipseTOLine, EqualAnglesGiveAFullEllipseEndingAtTheStart)
{
    std::vector<zPoint> pts;
    int32_t n = 0;
    ASSERT_EQ(Lib().EllipseTOLine(zEllipse{1, 2, 4, 2, 0.3, 0.3, 0.5}, pts, n), GeomStatus::Ok);
    EXPECT_GT(n, 690);
    EXPECT_EQ(pts.size(), static_cast<size_t>(n) + 1);
    const zPoint start = dqkLaser::EPXY(1, 2, 4, 2, 0.5, 0.3);
    EXPECT_NEAR(pts[1].X, start.X, 1e-9);
    EXPECT_NEAR(pts[static_cast<size_t>(n)].X, start.X, 1e-12);
    EXPECT_NEAR(pts[static_cast<size_t>(n)].Y, start.Y, 1e-12);
}

TEST(EllipseTOLine, HalfEllipseRunsThroughAngleZero)
{
    std::vector<zPoint> pts;
    int32_t n = 0;
    ASSERT_EQ(Lib().EllipseTOLine(zEllipse{0, 0, 3, 1, -HalfPi, HalfPi, 0}, pts, n), GeomStatus::Ok);
    EXPECT_NEAR(pts[1].Y, -1.0, 1e-9);
    EXPECT_NEAR(pts[static_cast<size_t>(n)].Y, 1.0, 1e-12);
    // Going the other way round would pass through X = -3. The small tolerance is for the ends,
    // where the cosine of a rounded π/2 is not exactly 0.
    for (int32_t i = 1; i <= n; ++i) EXPECT_GE(pts[static_cast<size_t>(i)].X, -1e-9) << "point " << i;
}

TEST(EllipseTOLine, LoopMayOutgrowItsInitialSizing)
{
    // A span that is an exact multiple of the step lands one extra point; the array grows.
    std::vector<zPoint> pts;
    int32_t n = 0;
    ASSERT_EQ(Lib().EllipseTOLine(zEllipse{0, 0, 1, 1, 0.0, 0.9, 0}, pts, n), GeomStatus::Ok);
    EXPECT_EQ(pts.size(), static_cast<size_t>(n) + 1);
    EXPECT_GE(n, 101);
}

// One direction from (x1, y1) to (x2, y2) and its angle in radians.
struct SlopeCase {
    const char* name;
    double x1, y1, x2, y2, expected;
};

TEST(Slope, DirectionAnglesInEachQuadrant)
{
    // Angles are expected from 0 up to 2π, so down-right is 7π/4 and not -π/4. Two equal points
    // are no error: they give 3π/2.
    const SlopeCase cases[] = {
        {"left", 0, 0, -1, 0, Pi},
        {"down-right", 0, 0, 1, -1, 7 * Pi / 4},
        {"null vector", 0, 0, 0, 0, 3 * Pi / 2},
        {"up", 0, 0, 0, 2, Pi / 2},
        {"right", 0, 0, 1, 0, 0},
        {"up-left", 0, 0, -1, 1, 3 * Pi / 4},
        {"down-left", 0, 0, -1, -1, 5 * Pi / 4},
    };
    for (const SlopeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(dqkLaser::Slope(c.x1, c.y1, c.x2, c.y2), c.expected, 1e-13);
    }
}

TEST(ECSlope, ParametricAngleOfAPolarDirection)
{
    EXPECT_NEAR(dqkLaser::ECSlope(Pi / 4, 0.5), std::atan(2.0), 1e-12);
    EXPECT_EQ(dqkLaser::ECSlope(1.0, 0.0), 0.0);
    // Just below π/2, where the tangent becomes huge, the angle comes back unchanged.
    EXPECT_EQ(dqkLaser::ECSlope(1.570796326794895, 0.5), 1.570796326794895);
    // atan yields only angles between -π/2 and π/2, so the result is moved to the quadrant of the
    // input: -1.107 becomes 2.034 with π added, and 5.176 in the next case with 2π added.
    EXPECT_NEAR(dqkLaser::ECSlope(3 * Pi / 4, 0.5), std::atan(-2.0) + Pi, 1e-12);
    EXPECT_NEAR(dqkLaser::ECSlope(7 * Pi / 4, 0.5), std::atan(-2.0) + TwoPi, 1e-12);
}

// At ±1 the results must equal the constants exactly, hence EXPECT_EQ. Values in between are only
// compared within a tolerance.
TEST(ArcHelpers, ClampNearTheEnds)
{
    EXPECT_EQ(dqkLaser::ArcSin(1.0), HalfPi);
    EXPECT_EQ(dqkLaser::ArcSin(-1.0), -HalfPi);
    EXPECT_NEAR(dqkLaser::ArcSin(0.5), std::asin(0.5), 1e-15);
    EXPECT_EQ(dqkLaser::ArcCos(1.0), 0.0);
    EXPECT_EQ(dqkLaser::ArcCos(-1.0), Pi);
    EXPECT_NEAR(dqkLaser::ArcCos(0.5), std::acos(0.5), 1e-14);
}

} // namespace
} // namespace qx
