// Polyline smoothing, line intersection, single-polyline cleaning and closure compensation.
#include "prep_test_util.h"
#include "shape_ops.h"
#include "smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qx {
namespace {

using test::MakePoly;

// Puts an unused element in front, because the smoothing code counts vertices from 1 and keeps
// element 0 for other data.
VertexList OneBased(const std::vector<zPoint>& pts)
{
    VertexList v(1);
    v.insert(v.end(), pts.begin(), pts.end());
    return v;
}

// Compares from element 1 on, hence the size of one more than the wanted points. The ASSERT leaves
// only this helper when the sizes differ; the calling test goes on.
void ExpectPoints(const VertexList& got, const std::vector<zPoint>& want, double tol = 1e-9)
{
    ASSERT_EQ(got.size(), want.size() + 1);
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i + 1));
        EXPECT_NEAR(got[i + 1].X, want[i].X, tol);
        EXPECT_NEAR(got[i + 1].Y, want[i].Y, tol);
    }
}

// The two steps of about 0.1 mm shrink to their midpoints: (1, 0) and (1.1, 0.01) become (1.05,
// 0.005), and (2.1, 0.01) and (2.2, 0.02) become (2.15, 0.015). The first and last vertices stay,
// so six vertices become four.
TEST(SmoothPass, CollapsesGentleStepsIntoTheirMidpoints)
{
    // Two short steps between longer, slightly offset segments (as stitch data brings).
    const VertexList in = OneBased({{0, 0}, {1, 0}, {1.1, 0.01}, {2.1, 0.01}, {2.2, 0.02}, {3.2, 0.02}});
    ExpectPoints(SmoothPass(in, 6, SmoothSettings{}), {{0, 0}, {1.05, 0.005}, {2.15, 0.015}, {3.2, 0.02}});
}

TEST(SmoothPass, RoundsAGentleArcWithPointsOnIt)
{
    // Six vertices 6° apart on a circle of radius 10: a midpoint goes on the arc between each
    // inner pair of vertices; the sagitta (0.014 mm) is within the tolerance.
    std::vector<zPoint> arc;
    for (int i = 0; i < 6; ++i) {
        const double a = i * 6.0 * std::numbers::pi / 180;
        arc.push_back({10 * std::cos(a), 10 * std::sin(a)});
    }
    const VertexList out = SmoothPass(OneBased(arc), 6, SmoothSettings{});
    ASSERT_EQ(out.size(), 10u);
    // The original vertices lie at multiples of 6°; 9, 15 and 21 are the inserted ones. The first
    // and last segments get none, which makes 9 points plus the unused element 0.
    const double expectedDeg[] = {0, 6, 9, 12, 15, 18, 21, 24, 30};
    for (size_t i = 1; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(std::hypot(out[i].X, out[i].Y), 10.0, 1e-9);
        EXPECT_NEAR(std::atan2(out[i].Y, out[i].X) * 180 / std::numbers::pi, expectedDeg[i - 1], 1e-9);
    }
    // With a tolerance below the sagitta nothing is inserted.
    EXPECT_EQ(SmoothPass(OneBased(arc), 6, SmoothSettings{135.0f, 0.01f}).size(), 7u);
}

TEST(SmoothPass, RepeatedVerticesAreDroppedWithoutEndingTheRun)
{
    // The repeated (5, 0) must neither become a corner nor survive.
    const VertexList in = OneBased({{0, 0}, {5, 0}, {5, 0}, {10, 0.001}, {15, 0}});
    const VertexList out = SmoothPass(in, 5, SmoothSettings{});
    // Starts at 2 because element 0 is no vertex and vertex 1 has none before it.
    for (size_t i = 2; i < out.size(); ++i) EXPECT_FALSE(out[i].X == out[i - 1].X && out[i].Y == out[i - 1].Y);
    EXPECT_EQ(out[1].X, 0);
    EXPECT_EQ(out.back().X, 15);
}

struct ShapeCase {
    const char* name;
    std::vector<zPoint> in;
    std::vector<zPoint> out;
};

TEST(SmoothPolyLine, KeepsCornersShortShapesAndEnds)
{
    std::vector<zPoint> collinear;
    // The steps of 0.5 and 0.25 are exact in binary, so the 51 vertices lie on one line without
    // rounding error.
    for (int i = 0; i <= 50; ++i) collinear.push_back({i * 0.5, i * 0.25});
    const ShapeCase cases[] = {
        {"three vertices stay", {{0, 0}, {1, 0.01}, {2, 0}}, {{0, 0}, {1, 0.01}, {2, 0}}},
        {"a rectangle keeps its four corners", {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}},
        {"collinear vertices collapse to the two ends", collinear, {{0, 0}, {25, 12.5}}},
        {"a corner between two straight runs stays", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}}, {{0, 0}, {3, 0}, {3, 3}}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        zPolyLine p = MakePoly(c.in);
        // A marker that smoothing must not touch; the last check of the loop looks for it.
        p.PointXY[0] = zPoint{7, 8};
        SmoothPolyLine(p, SmoothSettings{});
        ASSERT_EQ(p.PointCount, static_cast<int32_t>(c.out.size()));
        ExpectPoints(p.PointXY, c.out);
        EXPECT_EQ(p.PointXY[0].X, 7); // element 0 is left to the cleaning that follows
    }
}

TEST(SmoothSelection, SmoothsAndCleansOnlySelectedShapesInLayerOrder)
{
    Drawing d = test::MakeDrawing({{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {{0, 5}, {1, 5}, {2, 5}, {3, 5}}, {{0, 9}, {1, 9}, {2, 9}, {3, 9}}});
    for (int i = 0; i < LayerCount; ++i) d.LayerIndex[static_cast<size_t>(i)] = d.NewLayerIndex[static_cast<size_t>(i)];
    // Shape 3 is listed before shape 1 although 1 is selected first, so the expected selection
    // list 3, 1 can only come from the layer order.
    d.LayerIndex[0] = {3, 3, 1, 2};
    SelectPolyLine(d, 1);
    SelectPolyLine(d, 3);
    SmoothSelection(d, SmoothSettings{});
    EXPECT_EQ(std::vector<int32_t>(d.SelList.begin() + 1, d.SelList.end()), (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(d.Poly(1).PointCount, 2);
    // The five collinear vertices shrink to (0, 0) and (4, 0), so the squared length of the first
    // segment becomes 4² = 16 instead of the 1 of the old first step.
    EXPECT_EQ(d.Poly(1).PointXY[0].X, 16); // refreshed by the cleaning
    EXPECT_EQ(d.Poly(1).pRECT.maxx, 4);
    EXPECT_EQ(d.Poly(2).PointCount, 4);
    EXPECT_EQ(d.Poly(3).PointCount, 2);
}

// Comparisons with NaN are false, so distance and angle tests can take either branch, and five
// equal points have no direction at all. The test asks only that smoothing returns and leaves at
// least two vertices in each shape.
TEST(SmoothAll, IsHarmlessOnDamagedPoints)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Drawing d;
    AppendPolyLine(d, MakePoly({{0, 0}, {nan, 1}, {2, nan}, {3, 3}, {4, 4}}));
    AppendPolyLine(d, MakePoly({{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}));
    SmoothAll(d, SmoothSettings{});
    EXPECT_GE(d.Poly(1).PointCount, 2);
    EXPECT_GE(d.Poly(2).PointCount, 2);
}

TEST(IntersectLines, TellsCrossingSameAndParallelLines)
{
    // The points define endless lines, not segments: the general crossing at 4/3 lies beyond the
    // end of the first pair. It follows from y = x and y = 2 − x / 2. Vertical lines have no slope
    // and get cases of their own, such as x = 2 on y = 3x giving (2, 6).
    struct Case {
        const char* name;
        zPoint a, b, c, d;
        LineRelation rel;
        zPoint x;
    } cases[] = {
        {"both vertical, same x", {1, 0}, {1, 5}, {1, 7}, {1, 9}, LineRelation::Same, {}},
        {"both vertical, apart", {1, 0}, {1, 5}, {2, 7}, {2, 9}, LineRelation::Parallel, {}},
        {"equal slopes, same intercept", {0, 1}, {1, 2}, {5, 6}, {6, 7}, LineRelation::Same, {}},
        {"equal slopes, other intercept", {0, 1}, {1, 2}, {5, 7}, {6, 8}, LineRelation::Parallel, {}},
        {"first vertical", {2, 0}, {2, 1}, {0, 0}, {1, 3}, LineRelation::Cross, {2, 6}},
        {"second vertical", {0, 1}, {1, 1}, {4, 0}, {4, 9}, LineRelation::Cross, {4, 1}},
        {"general crossing", {0, 0}, {1, 1}, {0, 2}, {1, 1.5}, LineRelation::Cross, {4.0 / 3, 4.0 / 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zPoint x{-99, -99};
        EXPECT_EQ(IntersectLines(c.a, c.b, c.c, c.d, x), c.rel);
        if (c.rel == LineRelation::Cross) {
            EXPECT_DOUBLE_EQ(x.X, c.x.X);
            EXPECT_DOUBLE_EQ(x.Y, c.x.Y);
        }
    }
}

TEST(NormalizeOne, CleansOneShapeWithoutRestoringItsLastVertex)
{
    // In the first case (0.05, 5) lies 0.05 mm from (0, 5) and is dropped; the shape then ends 5
    // mm from its start and stays open. In the second the end is near enough to the start to count
    // as closed, but it is not moved there, so the last squared length is 25 + 4.95².
    struct Case {
        const char* name;
        std::vector<zPoint> in;
        std::vector<zPoint> kept; // empty: deleted
        bool closed;
        zPoint ends; // squared first and last segment lengths
    } cases[] = {
        {"a last vertex near the one before is dropped for good",
         {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0.05, 5}}, {{0, 0}, {5, 0}, {5, 5}, {0, 5}}, false, {25, 25}},
        {"ending 0.05 mm from the start closes the shape",
         {{0, 0}, {5, 0}, {5, 5}, {0, 0.05}}, {{0, 0}, {5, 0}, {5, 5}, {0, 0.05}}, true, {25, 25 + 4.95 * 4.95}},
        {"all within 0.08 mm of the first vertex", {{1, 1}, {1.01, 1}, {1, 1.02}}, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zPolyLine p = MakePoly(c.in);
        NormalizeOne(p);
        if (c.kept.empty()) {
            // The whole flag word is compared, so a deleted shape must not keep the Closed flag or
            // gain others.
            EXPECT_EQ(p.PSW, psw::Deleted);
            continue;
        }
        ASSERT_EQ(p.PointCount, static_cast<int32_t>(c.kept.size()));
        ExpectPoints(p.PointXY, c.kept);
        EXPECT_EQ((p.PSW & psw::Closed) != 0, c.closed);
        EXPECT_NEAR(p.PointXY[0].X, c.ends.X, 1e-9);
        EXPECT_NEAR(p.PointXY[0].Y, c.ends.Y, 1e-9);
        EXPECT_EQ(p.pRECT.maxx, 5);
        EXPECT_EQ(p.pRECT.maxy, 5);
    }
}

// Builds four sides with one length and one unit direction per segment, so both lists are one
// shorter than the points. The open form stops at (0, 1), 1 mm short of the start. The side must
// be above 0, and not 1 for an open path, because each direction is divided by its segment length.
CutPath SquarePath(double side, bool closed)
{
    CutPath path;
    path.points = {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, closed ? 0.0 : 1.0}};
    for (size_t j = 0; j + 1 < path.points.size(); ++j) {
        const zPoint& a = path.points[j];
        const zPoint& b = path.points[j + 1];
        const double len = std::hypot(b.X - a.X, b.Y - a.Y);
        path.lengths.push_back(len);
        path.directions.push_back({(b.X - a.X) / len, (b.Y - a.Y) / len});
    }
    return path;
}

TEST(CompensateClosure, RunsOnPastTheStartOfClosedPaths)
{
    // The added length is walked from P0 along the path: 13 mm uses up the first side of 10 and
    // goes 3 into the second. With 10.005 the remaining 0.005 is too short to enter the next side
    // and yields a second point on the corner, a segment of length 0. 45 exceeds the 40 mm loop
    // and is cut to one full round.
    struct Case {
        const char* name;
        bool closed;
        float lc;
        std::vector<zPoint> added; // points after P4
    } cases[] = {
        {"2 mm along the first side", true, 2.0f, {{2, 0}}},
        {"within 0.01 mm of a vertex: up to that vertex", true, 9.995f, {{10, 0}}},
        {"just past a vertex: the next side is not entered", true, 10.005f, {{10, 0}, {10, 0}}},
        {"into the second side", true, 13.0f, {{10, 0}, {10, 3}}},
        {"longer than the path: exactly one more loop", true, 45.0f, {{10, 0}, {10, 10}, {0, 10}, {0, 0}}},
        {"open path", false, 2.0f, {}},
        {"no compensation", true, 0.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CutPath path = SquarePath(10, c.closed);
        CompensateClosure(path, c.lc);
        ASSERT_EQ(path.points.size(), 5 + c.added.size());
        // Segment k joins points k and k + 1, so lengths and directions must grow together with
        // the points.
        ASSERT_EQ(path.lengths.size(), path.points.size() - 1);
        ASSERT_EQ(path.directions.size(), path.points.size() - 1);
        for (size_t k = 0; k < c.added.size(); ++k) {
            EXPECT_NEAR(path.points[5 + k].X, c.added[k].X, 1e-9);
            EXPECT_NEAR(path.points[5 + k].Y, c.added[k].Y, 1e-9);
        }
        if (!c.added.empty()) {
            const zPoint& a = path.points[path.points.size() - 2];
            const zPoint& b = path.points.back();
            EXPECT_NEAR(path.lengths.back(), std::hypot(b.X - a.X, b.Y - a.Y), 1e-9);
        }
    }
}

} // namespace
} // namespace qx
