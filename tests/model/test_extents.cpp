// Polyline cleaning (NormalizePolyLines) and the drawing's extents.
#include "extents.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// Pushing vertices straight away relies on a new zPolyLine already holding slot 0 in PointXY. The
// first vertex then lands at index 1, and PointCount stays one below the vector's size.
zPolyLine Poly(std::initializer_list<zPoint> pts, uint8_t layer = 0)
{
    zPolyLine p;
    for (const zPoint& q : pts) p.PointXY.push_back(q);
    p.PointCount = static_cast<int32_t>(pts.size());
    p.Layer = p.Color = layer;
    p.Suit = "Polyline";
    return p;
}

struct NormalizeCase {
    const char* name;
    std::vector<zPoint> in;
    std::vector<zPoint> kept; // empty: deleted
    bool closed;
};

TEST(NormalizePolyLines, KeepsSpacedVerticesAndMarksClosedShapes)
{
    // A vertex closer than 0.08 to the last one kept is dropped, but the final vertex goes only
    // when it equals the last one kept. In (0,0), (0.05,0), (0.03,0.03) the middle one goes and
    // the end stays, though it is about 0.042 from the start. A single survivor means deletion.
    // Two survivors 0.05 apart stay open, while four with a closing gap of 0.079 count as closed.
    const NormalizeCase cases[] = {
        {"all within 0.08 mm, ending on the first", {{0, 0}, {0.05, 0}, {0.0, 0.07}, {0, 0}}, {}, false},
        {"all within 0.08 mm, last differs: kept", {{0, 0}, {0.05, 0}, {0.03, 0.03}}, {{0, 0}, {0.03, 0.03}}, false},
        {"two coinciding vertices", {{1, 1}, {1, 1}}, {}, false},
        {"triangle returning to its start", {{0, 0}, {10, 0}, {0, 0}}, {{0, 0}, {10, 0}, {0, 0}}, true},
        {"duplicates dropped, last kept", {{0, 0}, {0, 0}, {5, 0}, {5, 0.01}, {5, 5}}, {{0, 0}, {5, 0}, {5, 5}}, false},
        {"last vertex near but not equal is kept", {{0, 0}, {0.03, 0}, {0.05, 0}}, {{0, 0}, {0.05, 0}}, false},
        {"last vertex equal to last kept is dropped", {{0, 0}, {5, 0}, {5, 0}}, {{0, 0}, {5, 0}}, false},
        {"open square is not closed", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false},
        {"closing gap just under 0.08 mm", {{0, 0}, {10, 0}, {10, 10}, {0.079, 0}}, {{0, 0}, {10, 0}, {10, 10}, {0.079, 0}}, true},
    };
    for (const NormalizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        zPolyLine p;
        for (const zPoint& q : c.in) p.PointXY.push_back(q);
        p.PointCount = static_cast<int32_t>(c.in.size());
        p.Layer = 3;
        AppendPolyLine(d, p);
        zSize target{1, 2, 3, 4};
        NormalizePolyLines(d, 1, target);
        const zPolyLine& out = d.Poly(1);
        if (c.kept.empty()) {
            // PSW is compared as a whole, so a deleted polyline must carry no other flag, Closed
            // included.
            EXPECT_EQ(out.PSW, psw::Deleted);
            EXPECT_EQ(d.NewLayerIndex[3][0], 0);
            continue;
        }
        ASSERT_EQ(out.PointCount, static_cast<int32_t>(c.kept.size()));
        // The storage shrinks with the count: slot 0 plus the kept vertices, with no leftovers
        // behind them.
        ASSERT_EQ(out.PointXY.size(), c.kept.size() + 1);
        for (size_t i = 0; i < c.kept.size(); ++i) {
            EXPECT_EQ(out.PointXY[i + 1].X, c.kept[i].X);
            EXPECT_EQ(out.PointXY[i + 1].Y, c.kept[i].Y);
        }
        EXPECT_EQ((out.PSW & psw::Closed) != 0, c.closed);
        EXPECT_EQ(d.NewLayerIndex[3], (LayerList{1, 1}));
    }
}

TEST(NormalizePolyLines, StoresBoxesSegmentLengthsAndJointExtents)
{
    Drawing d;
    AppendPolyLine(d, Poly({{0, 0}, {3, 4}, {3, 10}}, 2));
    AppendPolyLine(d, Poly({{-5, 1}, {-5, 2}}, 6 + 16)); // engraving outline of cut layer 6
    zSize target;
    NormalizePolyLines(d, 1, target);
    // Slot 0 carries squared segment lengths: (0,0) to (3,4) gives 9 + 16 = 25, and (3,4) to
    // (3,10) gives 36.
    EXPECT_DOUBLE_EQ(d.Poly(1).PointXY[0].X, 25.0);
    EXPECT_DOUBLE_EQ(d.Poly(1).PointXY[0].Y, 36.0);
    const zSize& box = d.Poly(1).pRECT;
    EXPECT_EQ(box.maxx, 3);
    EXPECT_EQ(box.minx, 0);
    EXPECT_EQ(box.maxy, 10);
    EXPECT_EQ(box.miny, 0);
    // The target spans both polylines: minx -5 comes from the second, the other three sides from
    // the first.
    EXPECT_EQ(target.maxx, 3);
    EXPECT_EQ(target.minx, -5);
    EXPECT_EQ(target.maxy, 10);
    EXPECT_EQ(target.miny, 0);
    EXPECT_EQ(d.NewLayerIndex[2], (LayerList{1, 1}));
    // Layer 22 is listed under 22 & 7 = 6, by its polyline number 2.
    EXPECT_EQ(d.NewLayerIndex[6], (LayerList{1, 2}));
}

TEST(NormalizePolyLines, AlreadyDeletedShapesAreNeitherListedNorMeasured)
{
    Drawing d;
    AppendPolyLine(d, Poly({{0, 0}, {1, 1}}));
    zPolyLine hidden = Poly({{100, 100}, {200, 200}});
    hidden.PSW = psw::Deleted;
    AppendPolyLine(d, hidden);
    zSize target;
    NormalizePolyLines(d, 1, target);
    EXPECT_EQ(d.NewLayerIndex[0], (LayerList{1, 1}));
    // Measuring the hidden polyline would have pushed maxx to 200.
    EXPECT_EQ(target.maxx, 1);
}

TEST(NormalizePolyLines, OnlyNewShapesAreTouchedAndEmptyResultLeavesTarget)
{
    Drawing d;
    AppendPolyLine(d, Poly({{0, 0}, {0, 0}}));
    AppendPolyLine(d, Poly({{7, 7}, {7, 7}}));
    zSize target{1, 2, 3, 4};
    // Starting at 2 leaves polyline 1 alone although its vertices coincide too. With no live shape
    // in the range, the target keeps the caller's values.
    NormalizePolyLines(d, 2, target);
    EXPECT_EQ(d.Poly(1).PSW, 0); // before first: untouched
    EXPECT_EQ(d.Poly(2).PSW, psw::Deleted);
    EXPECT_EQ(target.maxx, 1);
    EXPECT_EQ(target.miny, 4);
}

TEST(CalcDrawSize, CoversLiveShapesAndBitmapsOrGivesZeros)
{
    Drawing d;
    AppendPolyLine(d, Poly({{0, 0}, {2, 3}}));
    zSize unused;
    NormalizePolyLines(d, 1, unused);
    bmpEngraving b;
    b.spX = 10;
    b.spY = -1;
    b.beWidth = 5;
    b.beHeight = 2;
    d.BmpList.push_back(b);
    d.BmpCount = 1;
    CalcDrawSize(d);
    // The bitmap covers x from 10 to 10 + 5 = 15 and y from -1 to -1 + 2 = 1. It therefore sets
    // maxx and miny, while the polyline sets minx and maxy.
    EXPECT_EQ(d.DrawSize.maxx, 15);
    EXPECT_EQ(d.DrawSize.minx, 0);
    EXPECT_EQ(d.DrawSize.maxy, 3);
    EXPECT_EQ(d.DrawSize.miny, -1);

    d.Poly(1).PSW = psw::Deleted;
    d.BmpList[1].PSW = psw::Deleted;
    // NormalizePolyLines leaves its target alone when nothing is live; CalcDrawSize instead
    // replaces the earlier extents with zeros.
    CalcDrawSize(d);
    EXPECT_EQ(d.DrawSize.maxx, 0);
    EXPECT_EQ(d.DrawSize.minx, 0);
    EXPECT_EQ(d.DrawSize.maxy, 0);
    EXPECT_EQ(d.DrawSize.miny, 0);
}

TEST(WidenDrawSize, OnlyGrows)
{
    Drawing d;
    d.DrawSize = zSize{10, 0, 10, 0};
    // The four sides are judged separately: 5 and 1 lie inside the old box and change nothing,
    // while -2 and 12 move their sides outward.
    WidenDrawSize(d, zSize{5, -2, 12, 1});
    EXPECT_EQ(d.DrawSize.maxx, 10);
    EXPECT_EQ(d.DrawSize.minx, -2);
    EXPECT_EQ(d.DrawSize.maxy, 12);
    EXPECT_EQ(d.DrawSize.miny, 0);
}

} // namespace
} // namespace qx
