// Scan lines of vector engraving objects.
#include "import_helpers.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// Builds a polyline in the library's one-based layout: slot 0 of PointXY is a filler and
// PointCount leaves it out, so three points give four slots and a count of 3.
zPolyLine Outline(std::initializer_list<zPoint> pts, uint8_t pswBits = 0)
{
    zPolyLine p;
    p.PointXY.assign(1, zPoint{});
    p.PointXY.insert(p.PointXY.end(), pts.begin(), pts.end());
    p.PointCount = static_cast<int32_t>(pts.size());
    // The box starts inside out so that the first point replaces both limits on each axis. With an
    // empty point list it stays inverted.
    p.pRECT = zSize{-1e300, 1e300, -1e300, 1e300};
    for (const zPoint& q : pts) {
        p.pRECT.maxx = std::max(p.pRECT.maxx, q.X);
        p.pRECT.minx = std::min(p.pRECT.minx, q.X);
        p.pRECT.maxy = std::max(p.pRECT.maxy, q.Y);
        p.pRECT.miny = std::min(p.pRECT.miny, q.Y);
    }
    p.PSW = pswBits;
    p.Layer = 2;
    return p;
}

zPolyLine Square(double x0, double y0, double x1, double y1, uint8_t pswBits = 0)
{
    return Outline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, pswBits);
}

struct Scan {
    std::vector<EngravingLine> lines;
    // A value no scan produces, so a test can tell an untouched count from one set to 0.
    int32_t count = -7;
    EngravingTag tag;
    // Slot 0 is a filler, which gives the first outline index 1.
    std::vector<zPolyLine> polys = std::vector<zPolyLine>(1);
    GeomStatus status = GeomStatus::Ok;
};

Scan Engrave(std::vector<zPolyLine> outlines, double space, uint8_t tagLayer = 9)
{
    Scan s;
    s.tag.Layer = tagLayer;
    for (zPolyLine& p : outlines) {
        // The outline is appended before its index is taken: after the first push the size is 2
        // and the index stored is 1.
        s.polys.push_back(std::move(p));
        s.tag.Index.push_back(static_cast<int32_t>(s.polys.size()) - 1);
    }
    s.tag.Count = static_cast<int32_t>(outlines.size());
    s.status = test::TestLib().CreateEngraving(s.lines, s.count, s.tag, s.polys, space);
    return s;
}

TEST(CreateEngraving, SquareBurnsEveryLineAboveItsBottomEdge)
{
    const Scan s = Engrave({Square(0, 0, 10, 10)}, 1.0);
    ASSERT_EQ(s.status, GeomStatus::Ok);
    ASSERT_EQ(s.count, 10);
    ASSERT_EQ(s.lines.size(), 11u);
    EXPECT_EQ(s.tag.miny, 0.0);
    EXPECT_EQ(s.tag.maxy, 10.0);
    EXPECT_EQ(s.lines[0].pCount, 0); // the bottom edge's line is excluded
    for (size_t i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        // pCount is the index of the last crossing, so two crossings give 1.
        EXPECT_EQ(s.lines[i].pCount, 1);
        ASSERT_EQ(s.lines[i].pX.size(), 2u);
        EXPECT_DOUBLE_EQ(s.lines[i].pX[0], 0.0);
        EXPECT_DOUBLE_EQ(s.lines[i].pX[1], 10.0);
        EXPECT_EQ(s.lines[i].LineY, i == 1 ? 0 : static_cast<int32_t>(i) - 1);
    }
    // The outline is marked as the outline of an object on engraving layer 9.
    EXPECT_EQ(s.polys[1].PSW, psw::Outline);
    EXPECT_EQ(s.polys[1].Layer, 2 | 0x20);
    // Slot 0 is changed too when something was engraved. It stays 0 when there was nothing to do.
    EXPECT_EQ(s.polys[0].PSW, 1);
}

TEST(CreateEngraving, HoleIsLeftOutByTheEvenOddRule)
{
    const Scan s = Engrave({Square(0, 0, 10, 10), Square(3, 3, 7, 7)}, 0.5);
    ASSERT_EQ(s.count, 20);
    // Four crossings pair up as 0 to 3 and 7 to 10, which leaves the hole from 3 to 7 unburnt.
    EXPECT_EQ(s.lines[10].pX, (std::vector<double>{0, 3, 7, 10})); // Y = 5
    EXPECT_EQ(s.lines[10].pCount, 3);
    EXPECT_EQ(s.lines[2].pX, (std::vector<double>{0, 10})); // Y = 1
}

TEST(CreateEngraving, GrazingVertexBurnsNoDot)
{
    // The apex lies a hair above line 5: its two crossings are closer than PulseWidth.
    const Scan s = Engrave({Outline({{0, 0}, {10, 0}, {5, 5.000001}, {0, 0}})}, 1.0);
    // At Y = 5 the two sides are only about 0.000002 apart, while at Y = 4 they still cross near 4
    // and 6.
    ASSERT_EQ(s.status, GeomStatus::Ok);
    // Line 5 keeps nothing, nor does line 6 above the apex: the lines stop at 4.
    EXPECT_EQ(s.count, 4);
    ASSERT_EQ(s.lines.size(), 5u);
    EXPECT_EQ(s.lines[4].pCount, 1);
    EXPECT_NEAR(s.lines[4].pX[0], 4.0, 1e-5);
    EXPECT_NEAR(s.lines[4].pX[1], 6.0, 1e-5);
}

TEST(CreateEngraving, DeletedOutlineGivesNeitherExtentsNorCrossings)
{
    const Scan s = Engrave({Square(0, 0, 10, 4), Square(50, 50, 60, 60, psw::Deleted)}, 1.0);
    // Had the deleted square counted, its top at 60 would have raised both the extent and the
    // number of lines.
    ASSERT_EQ(s.count, 4);
    EXPECT_EQ(s.tag.maxy, 4.0);
    EXPECT_EQ(s.lines[4].pX, (std::vector<double>{0, 10}));
    EXPECT_EQ(s.polys[2].PSW, psw::Deleted); // not marked as an outline
}

TEST(CreateEngraving, NothingToDoLeavesTheCountAlone)
{
    Scan none = Engrave({}, 1.0);
    EXPECT_EQ(none.count, -7);
    EXPECT_EQ(none.polys[0].PSW, 0);

    Scan deleted = Engrave({Square(0, 0, 1, 1, psw::Deleted)}, 1.0);
    EXPECT_EQ(deleted.count, -7);
    EXPECT_TRUE(deleted.lines.empty());

    Scan flat = Engrave({Outline({{0, 2}, {5, 2}})}, 1.0); // no height: no line
    // Accepts both an untouched -7 and a count of 0.
    EXPECT_LE(flat.count, 0);
}

TEST(CreateEngraving, ZeroSpacingIsADivisionByZero)
{
    EXPECT_EQ(Engrave({Square(0, 0, 10, 10)}, 0.0).status, GeomStatus::DivisionByZero);
    EXPECT_EQ(Engrave({Square(0, 0, 10, 10)}, 1e-12).status, GeomStatus::Overflow); // 10¹³ lines
}

} // namespace
} // namespace qx
