// Cut-order optimisation: chains, start points, reversals, the downward preference and holes
// before outlines, on small drawings whose order is worked out by hand.
#include "cut_order.h"
#include "prep_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace qx {
namespace {

using test::MakeDrawing;
using test::Members;
using test::Square;

// Runs OptimiseOrder, which takes the shapes staged in NewLayerIndex, appends them to LayerIndex
// in cutting order and reverses shapes where that suits the path. A table of small drawings pins
// down exact orders and directions. Larger or damaged drawings are checked for rules instead, such
// as that each staged shape comes out once. MakeDrawing does the staging, so a test that builds
// its drawing by hand must fill NewLayerIndex itself. The spacing is passed squared: 0.1 mm
// becomes 0.01.
constexpr float Spacing01 = 0.01f; // node spacing 0.1 mm

// One expected list position. Shape numbers count from 1 in the order the case lists its shapes.
// An open shape whose ends appear swapped here must have been reversed; for a closed shape both
// ends are the same point.
struct Cut {
    int32_t shape;
    zPoint from; // first vertex after ordering
    zPoint to;   // last vertex after ordering
};

struct OrderCase {
    const char* name;
    std::vector<std::vector<zPoint>> shapes;
    // Squared node spacing handed to OptimiseOrder; 0 stands for no spacing.
    float t2;
    zPoint head; // top-left corner of DrawSize
    std::vector<Cut> expected;
};

// Compares the layer's order and the direction of its shapes. The sizes are asserted first because
// the loop indexes both lists by the expected length. Vertices count from 1, so the last one is at
// PointCount.
void ExpectOrder(const Drawing& d, int layer, const std::vector<Cut>& expected)
{
    const std::vector<int32_t> got = Members(d.LayerIndex[static_cast<size_t>(layer)]);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("position " + std::to_string(i + 1));
        EXPECT_EQ(got[i], expected[i].shape);
        const zPolyLine& p = d.Poly(got[i]);
        EXPECT_DOUBLE_EQ(p.PointXY[1].X, expected[i].from.X);
        EXPECT_DOUBLE_EQ(p.PointXY[1].Y, expected[i].from.Y);
        EXPECT_DOUBLE_EQ(p.PointXY[static_cast<size_t>(p.PointCount)].X, expected[i].to.X);
        EXPECT_DOUBLE_EQ(p.PointXY[static_cast<size_t>(p.PointCount)].Y, expected[i].to.Y);
    }
}

TEST(OptimiseOrder, OrdersSmallDrawingsAsWorkedOut)
{
    // In the closed chain the head starts at (12, 12), and the nearest junction is (10, 10), about
    // 2.8 mm away. Shape 3 starts there and leads to (0, 10), shapes 4 and 1 follow as drawn, and
    // shape 2 is reversed to return to (10, 10). In the case without spacing, the line's ends lie
    // 90 and 10 mm from the head at (0, 0), so it is cut from (10, 0).
    const OrderCase cases[] = {
        {"two lines end to end form one chain; the second is reversed to follow on",
         {{{0, 0}, {10, 0}}, {{20, 0}, {10, 0}}},
         Spacing01,
         {0, 10},
         {{1, {0, 0}, {10, 0}}, {2, {10, 0}, {20, 0}}}},
        {"X crossing: each chain goes straight through; the nearer chain is cut backwards",
         {{{-10, 0}, {0, 0}}, {{0, 0}, {10, 0}}, {{0, -10}, {0, 0}}, {{0, 0}, {0, 10}}},
         Spacing01,
         {-10, 10},
         {{4, {0, 10}, {0, 0}}, {3, {0, 0}, {0, -10}}, {1, {-10, 0}, {0, 0}}, {2, {0, 0}, {10, 0}}}},
        {"a chain meeting a straight crossing line turns onto the free branch",
         {{{-10, -10}, {0, 0}}, {{0, 0}, {0, 10}}, {{0, 0}, {-10, 0}}, {{0, 0}, {10, 0}}},
         Spacing01,
         {-10, 10},
         {{2, {0, 10}, {0, 0}}, {1, {0, 0}, {-10, -10}}, {3, {-10, 0}, {0, 0}}, {4, {0, 0}, {10, 0}}}},
        {"closed chain of four lines starts at the junction nearest the head",
         {{{0, 0}, {10, 0}}, {{10, 10}, {10, 0}}, {{10, 10}, {0, 10}}, {{0, 10}, {0, 0}}},
         Spacing01,
         {12, 12},
         {{3, {10, 10}, {0, 10}}, {4, {0, 10}, {0, 0}}, {1, {0, 0}, {10, 0}}, {2, {10, 0}, {10, 10}}}},
        {"no node spacing: a line whose last vertex is nearer is cut from that end",
         {{{90, 0}, {10, 0}}},
         0.0f,
         {0, 0},
         {{1, {10, 0}, {90, 0}}}},
        {"a hole is cut before the outline even when the outline starts at the head",
         {Square(0, 0, 100), Square(40, 40, 20)},
         Spacing01,
         {0, 100},
         {{2, {40, 60}, {40, 60}}, {1, {0, 100}, {0, 100}}}},
        // Outline 10.4 mm wide: with its raster sized from the width rounded to nearest, the strip
        // along its right edge fell off the raster and a hole there was cut after the outline.
        {"a hole along the right edge of a 10.4 mm outline is still cut first",
         {Square(0, 0, 10.4), Square(10.15, 4, 0.2)},
         Spacing01,
         {0, 10.4},
         {{2, {10.15, 4.2}, {10.15, 4.2}}, {1, {0, 10.4}, {0, 10.4}}}},
        {"a single closed shape keeps its start vertex",
         {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
         Spacing01,
         {10, 10},
         {{1, {0, 0}, {0, 0}}}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = MakeDrawing(c.shapes);
        // MakeDrawing set DrawSize to the shapes' extents. Moving this corner places the head
        // where the case wants it, even outside the shapes.
        d.DrawSize.minx = c.head.X;
        d.DrawSize.maxy = c.head.Y;
        OptimiseOrder(d, c.t2);
        ExpectOrder(d, 0, c.expected);
        // Element 0 is the count, so the staged lists must be empty once their shapes have been
        // ordered.
        for (const LayerList& staged : d.NewLayerIndex) EXPECT_EQ(staged[0], 0);
    }
}

TEST(OptimiseOrder, PrefersDownwardsAndAppendsAfterExistingMembers)
{
    // Shape 1 is already ordered and ends at (50, 50): the head starts there. Shapes 2 (above)
    // and 3 (below) lie 10 mm away; going down costs less, so 3 comes first.
    Drawing d = MakeDrawing({{{0, 90}, {50, 50}}, {{50, 60}, {51, 60}}, {{50, 40}, {51, 40}}});
    // MakeDrawing staged all three shapes. Shape 1 now goes into the ordered list, and the next
    // line replaces the staged list with count 2 and shapes 2 and 3, so that shape 1 is not staged
    // again.
    AddToLayer(d, 0, 1);
    d.NewLayerIndex[0] = {2, 2, 3};
    OptimiseOrder(d, 0.0f);
    ExpectOrder(d, 0, {{1, {0, 90}, {50, 50}}, {3, {50, 40}, {51, 40}}, {2, {50, 60}, {51, 60}}});
}

TEST(OptimiseOrder, NestedOutlinesAreCutFromTheInnermostOut)
{
    // 1000 squares inside each other, every one 2 % smaller than the one around it and starting
    // at its top-left corner; the containment walk must not recurse per level.
    std::vector<std::vector<zPoint>> shapes;
    // Chosen so that the last square, after 999 reductions, has a side of 27. The first one is
    // then about 1.57e10 wide.
    double side = 27.0 / std::pow(0.98, 999);
    for (int k = 0; k < 1000; ++k) {
        shapes.push_back(Square(-side / 2, -side / 2, side));
        side *= 0.98;
    }
    Drawing d = MakeDrawing(shapes);
    OptimiseOrder(d, Spacing01);
    const std::vector<int32_t> got = Members(d.LayerIndex[0]);
    ASSERT_EQ(got.size(), 1000u);
    // Shape 1 is the outermost square and shape 1000 the innermost, so the order must be exactly
    // the reverse of the numbering.
    for (int32_t i = 0; i < 1000; ++i) EXPECT_EQ(got[static_cast<size_t>(i)], 1000 - i);
}

TEST(OptimiseOrder, EveryShapeIsOutputOnceWhateverItsCoordinates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Drawing d;
    const std::vector<std::vector<zPoint>> raw = {
        {{0, 0}, {0, 0}},          // zero length
        {{5, 5}, {5, 5}, {5, 5}},  // all points equal
        {{nan, 1}, {2, nan}},      // damaged
        {{inf, 0}, {0, -inf}},     // damaged
        {{1e300, 0}, {-1e300, 1}}, // huge
        {{0, 0}, {10, 10}},
        {{10, 10}, {0, 0}},        // same line backwards
        {{3, 3}},                  // a single vertex
    };
    for (const auto& s : raw) {
        zPolyLine p = test::MakePoly(s);
        // The bounding box is built by hand because these shapes skip the normalising in
        // MakeDrawing. It starts from the first vertex, and std::max and std::min keep their first
        // argument when a comparison with NaN fails. For the third shape the X limits therefore
        // stay NaN, while its Y limits stay 1.
        p.pRECT = zSize{s[0].X, s[0].X, s[0].Y, s[0].Y};
        for (const zPoint& q : s) {
            p.pRECT.maxx = std::max(p.pRECT.maxx, q.X);
            p.pRECT.minx = std::min(p.pRECT.minx, q.X);
            p.pRECT.maxy = std::max(p.pRECT.maxy, q.Y);
            p.pRECT.miny = std::min(p.pRECT.miny, q.Y);
        }
        const int32_t n = AppendPolyLine(d, p);
        AddToLayer(d.NewLayerIndex, 0, n);
    }
    AddToLayer(d.NewLayerIndex, 0, 99); // not a shape
    AddToLayer(d.NewLayerIndex, 0, 6);  // listed twice
    // Gives a finite head position of (0, 10), which extents taken from these shapes could not.
    d.DrawSize = zSize{10, 0, 10, 0};
    // 1e12 corresponds to a spacing of 1e6 mm, far beyond the distances between the ordinary
    // shapes.
    for (const float t2 : {0.0f, 0.01f, 1e12f}) {
        SCOPED_TRACE(t2);
        // Ordering empties the staged lists and may reverse shapes, so each spacing needs a fresh
        // copy.
        Drawing work = d;
        OptimiseOrder(work, t2);
        const std::vector<int32_t> got = Members(work.LayerIndex[0]);
        EXPECT_EQ(std::set<int32_t>(got.begin(), got.end()), (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        // The set above hides repeats. The size shows that shape 6, staged twice, came out once
        // and that 99 was dropped.
        EXPECT_EQ(got.size(), 8u);
    }
}

TEST(OptimiseOrder, RandomSnappedDrawingsKeepEveryShapeAndItsGeometry)
{
    // Ends snapped to a coarse lattice meet in twos, threes and fours; squares nest. Whatever
    // the chains and containment decide, each shape comes out once, as it was or reversed.
    constexpr unsigned Seed = 7321;
    SCOPED_TRACE("seed " + std::to_string(Seed));
    std::mt19937 rng(Seed);
    // Indices 0 to 8 times 2.5 mm give ends on a 20 mm square. Few distinct positions make shared
    // ends frequent.
    std::uniform_int_distribution<int> lattice(0, 8);
    std::uniform_int_distribution<int> kind(0, 3);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::vector<zPoint>> shapes;
        for (int k = 0; k < 30; ++k) {
            const double x = lattice(rng) * 2.5, y = lattice(rng) * 2.5;
            switch (kind(rng)) {
            case 0: shapes.push_back({{x, y}, {lattice(rng) * 2.5, lattice(rng) * 2.5}}); break;
            // The middle vertex lies off the lattice, while both ends stay on it and can meet
            // other shapes.
            case 1: shapes.push_back({{x, y}, {x + 1.2, y + 0.7}, {lattice(rng) * 2.5, lattice(rng) * 2.5}}); break;
            case 2: shapes.push_back(Square(x, y, 1 + lattice(rng))); break;
            default: shapes.push_back({{x, y}, {x + 3, y}, {x + 3, y + 3}, {x, y}}); break;
            }
        }
        const Drawing source = MakeDrawing(shapes);
        // 9 means a spacing of 3 mm, more than the 2.5 mm lattice step, so neighbouring lattice
        // points also count as close.
        for (const float t2 : {0.0f, 0.01f, 9.0f}) {
            SCOPED_TRACE(t2);
            Drawing d = source;
            OptimiseOrder(d, t2);
            // Taken from the source drawing, because ordering empties the staged list. Comparing
            // with it avoids assuming that the 30 generated shapes were all staged.
            const std::vector<int32_t> staged = Members(source.NewLayerIndex[0]);
            std::vector<int32_t> got = Members(d.LayerIndex[0]);
            EXPECT_EQ(std::set<int32_t>(got.begin(), got.end()), std::set<int32_t>(staged.begin(), staged.end()));
            ASSERT_EQ(got.size(), staged.size());
            for (const int32_t n : got) {
                const zPolyLine& a = source.Poly(n);
                const zPolyLine& b = d.Poly(n);
                ASSERT_EQ(a.PointCount, b.PointCount);
                const size_t k = static_cast<size_t>(a.PointCount);
                // Exact comparison is intended: ordering may swap vertices but must not recompute
                // coordinates.
                const bool same = a.PointXY[1].X == b.PointXY[1].X && a.PointXY[1].Y == b.PointXY[1].Y &&
                                  a.PointXY[k].X == b.PointXY[k].X && a.PointXY[k].Y == b.PointXY[k].Y;
                const bool reversed = a.PointXY[1].X == b.PointXY[k].X && a.PointXY[1].Y == b.PointXY[k].Y &&
                                      a.PointXY[2].X == b.PointXY[k - 1].X && a.PointXY[0].X == b.PointXY[0].Y;
                EXPECT_TRUE(same || reversed) << "shape " << n;
            }
        }
    }
}

TEST(OptimiseOrder, ReportsEveryLayerAndTheLayersProgress)
{
    struct Recorder : PrepProgress {
        std::vector<std::string> texts;
        int pumps = 0;
        void Progress(const std::string& text, int) override { texts.push_back(text); }
        void ProcessEvents() override { ++pumps; }
    } rec;
    Drawing d = MakeDrawing({{{0, 0}, {10, 0}}, {{0, 5}, {10, 5}}}, 2);
    OptimiseOrder(d, Spacing01, rec);
    // Layer 2 alone has shapes, so this expects one event pump per layer, empty layers included.
    EXPECT_EQ(rec.pumps, LayerCount);
    ASSERT_GE(rec.texts.size(), 3u);
    // The first text of a layer has no percentage yet. The two shapes on layer 2 then give the 50%
    // and 100% steps.
    EXPECT_EQ(rec.texts[0], "正在排列第0层切割顺序，请稍候……  已经完成：");
    EXPECT_NE(std::find(rec.texts.begin(), rec.texts.end(), "正在排列第2层切割顺序，请稍候……  已经完成：50%"), rec.texts.end());
    EXPECT_NE(std::find(rec.texts.begin(), rec.texts.end(), "正在排列第2层切割顺序，请稍候……  已经完成：100%"), rec.texts.end());
}

TEST(OptimiseOrder, EngravingLayersAreAppendedUnchanged)
{
    Drawing d;
    // Count 3, then the entries. The drawing has no shapes at all and one entry is negative, so
    // these numbers must be passed on without being looked up as shapes.
    d.NewLayerIndex[9] = {3, 2, -1, 1};
    OptimiseOrder(d, Spacing01);
    EXPECT_EQ(Members(d.LayerIndex[9]), (std::vector<int32_t>{2, -1, 1}));
}

} // namespace
} // namespace qx
