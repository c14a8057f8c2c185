// Transforms with undo: exact round trips for every operation and combination, copies and the
// array appended in order, delete, and undo of additions by the recorded counts.
#include "command.h"
#include "edit_fixture.h"
#include "selection.h"
#include "transform.h"

#include <gtest/gtest.h>

#include <numbers>

namespace qx {
namespace {

using test::EditFixture;
using test::SameGeometry;

// Runs one operation on the whole selection with the given fields and applies it.
void RunOp(EditFixture& f, uint8_t command, double bx, double by, double mx, double my, double turn, double fx,
           double fy, int mirrorX, int mirrorY)
{
    // The selection, command and base point are set first, and the Op fields last, so the values
    // passed in are the ones in force when ApplyOperation runs, whatever SetBasePoint left in
    // them. A factor or mirror of 1 and a turn or move of 0 leave the shape as it is; a mirror of
    // -1 flips that axis.
    SelectAll(f.d, f.s);
    f.s.EditCommand = command;
    SetBasePoint(f.d, f.s, bx, by);
    f.s.Op.MoveX = mx;
    f.s.Op.MoveY = my;
    f.s.Op.TurnAngle = turn;
    f.s.Op.FactorX = fx;
    f.s.Op.FactorY = fy;
    f.s.Op.MirrorX = mirrorX;
    f.s.Op.MirrorY = mirrorY;
    ApplyOperation(f.d, f.s);
}

// Each case starts from a new fixture, so UndoCount goes from 0 to 1 and back, and no rounding
// from one case reaches the next.
TEST(Transform, EveryOperationAndCombinationUndoesExactly)
{
    struct Case {
        const char* name;
        uint8_t command;
        double mx, my, turn, fx, fy;
        int mirrorX, mirrorY;
    } cases[] = {
        {"move", cmd::Move, 10.1, -3.7, 0, 1, 1, 1, 1},
        {"mirror left-right", cmd::MirrorLeftRight, 0, 0, 0, 1, 1, -1, 1},
        {"mirror top-bottom with move", cmd::MirrorTopBottom, 5, 5, 0, 1, 1, 1, -1},
        {"rotate 33 degrees", cmd::Rotate, 0, 0, 33 * std::numbers::pi / 180, 1, 1, 1, 1},
        {"rotate with both mirrors and move", cmd::Rotate, 1.5, 2.5, 1.1, 1, 1, -1, -1},
        {"scale", cmd::Scale, 0, 0, 0, 0.37, 3.3, 1, 1},
        {"scale with mirror", cmd::Scale, 0, 0, 0, 1e-3, 7, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditFixture f;
        const auto before = f.Shapes();
        const zSize sizeBefore = f.d.DrawSize;
        RunOp(f, c.command, 17.3, 9.1, c.mx, c.my, c.turn, c.fx, c.fy, c.mirrorX, c.mirrorY);
        // Shape numbers start at 1 while the snapshot vector starts at 0, hence the - 1. Without
        // this check an operation that did nothing would pass the round trip below.
        EXPECT_FALSE(SameGeometry(f.d.Poly(f.tri), before[size_t(f.tri - 1)]));
        EXPECT_EQ(f.d.UndoCount, 1);
        UndoLast(f.d, f.s);
        EXPECT_EQ(f.d.UndoCount, 0);
        // All shapes are compared, not just the triangle, because the operation ran on the whole
        // selection.
        for (int32_t n = 1; n <= f.d.PolyCount; ++n) EXPECT_TRUE(SameGeometry(f.d.Poly(n), before[size_t(n - 1)])) << n;
        EXPECT_EQ(f.d.DrawSize.maxx, sizeBefore.maxx);
        // The closed rectangle is still exactly closed.
        const zPolyLine& r = f.d.Poly(f.rect);
        // Vertices count from 1, so 1 and 5 are the first and last point of the rectangle. They
        // are compared without tolerance: a last bit of difference between them would leave the
        // outline open.
        EXPECT_EQ(r.PointXY[1].X, r.PointXY[5].X);
        EXPECT_EQ(r.PointXY[1].Y, r.PointXY[5].Y);
    }
}

// Three different operations are stacked, with a snapshot taken before each one, so that every
// undo has its own expected state.
TEST(Transform, ThreeOperationsUndoNewestFirst)
{
    EditFixture f;
    const auto s0 = f.Shapes();
    RunOp(f, cmd::Move, 0, 0, 10, 0, 0, 1, 1, 1, 1);
    const auto s1 = f.Shapes();
    RunOp(f, cmd::Rotate, 3, 4, 0, 0, 0.7, 1, 1, 1, 1);
    const auto s2 = f.Shapes();
    RunOp(f, cmd::Scale, 1, 1, 0, 0, 0, 2, 0.5, 1, 1);
    EXPECT_EQ(f.d.UndoCount, 3);
    // The first undo takes back the scale and must give s2, the second takes back the rotation and
    // gives s1, the third takes back the move and gives s0.
    for (const auto* expected : {&s2, &s1, &s0}) {
        UndoLast(f.d, f.s);
        for (int32_t n = 1; n <= f.d.PolyCount; ++n) EXPECT_TRUE(SameGeometry(f.d.Poly(n), (*expected)[size_t(n - 1)]));
    }
    EXPECT_FALSE(UndoLast(f.d, f.s).redraw); // empty stack: nothing
}

// The rectangle is 40 wide and 20 high, so a quarter turn about its own centre must give a box 20
// wide and 40 high. The comparison is exact.
TEST(Transform, RotateRectangleAboutCentreSwapsWidthAndHeight)
{
    EditFixture f;
    SelectShape(f.d, f.rect);
    StartEditCommand(f.d, f.s, cmd::Rotate);
    // An empty command line stands for a bare Enter, which accepts the offered base point; the
    // next evaluation then takes the text as the angle in degrees.
    f.s.CommandLine.clear();
    EvaluateCommandLine(f.d, f.s); // Enter: centre (20, 10)
    f.s.CommandLine = "90";
    EvaluateCommandLine(f.d, f.s);
    const zSize& b = f.d.Poly(f.rect).pRECT;
    EXPECT_EQ(b.maxx - b.minx, 20.0);
    EXPECT_EQ(b.maxy - b.miny, 40.0);
}

TEST(Transform, MirrorWithEnterEnterStaysInPlace)
{
    EditFixture f;
    SelectShape(f.d, f.tri);
    // This has to be a copy: the reference taken after the mirror shows the changed box.
    const zSize box = f.d.Poly(f.tri).pRECT;
    StartEditCommand(f.d, f.s, cmd::MirrorLeftRight);
    EvaluateCommandLine(f.d, f.s);
    EvaluateCommandLine(f.d, f.s);
    const zSize& b = f.d.Poly(f.tri).pRECT;
    EXPECT_NEAR(b.minx, box.minx, 1e-12);
    EXPECT_NEAR(b.maxx, box.maxx, 1e-12);
    EXPECT_DOUBLE_EQ(f.d.Poly(f.tri).PointXY[2].X, box.minx); // 60.3 went to the left edge
}

TEST(Transform, CopyAppendsToLayerListsAndUndoRemovesOnlyCopies)
{
    EditFixture f;
    // The rectangle is the outline of a shielded engraving object on layer 8.
    f.d.Poly(f.rect).PSW |= psw::Outline | psw::Shielded;
    // 0x10 | 3 stores 0x13 in Layer, while the copy is expected to hold plain 3 in both Layer and
    // Color, so the upper bit must not travel with it.
    f.d.Poly(f.rect).Layer = static_cast<uint8_t>(0x10 | 3);
    RunOp(f, cmd::Copy, 0, 0, 20, 0, 0, 1, 1, 1, 1);
    ASSERT_EQ(f.d.PolyCount, 6);
    // One record covers the whole copy: three shapes were added, numbered 4 to 6, and undo takes
    // that many off the end.
    EXPECT_EQ(f.d.UndoStack.back().ShapeCount, 3);
    const zPolyLine& copy = f.d.Poly(4 + 0);
    EXPECT_EQ(copy.PSW & (psw::Outline | psw::Shielded), 0); // a visible, cuttable shape
    EXPECT_EQ(copy.Layer, 3);
    EXPECT_EQ(copy.Color, 3);
    // The copies are appended, so back() of a layer list is the newest entry, while slot 0 holds
    // the number of entries, as the checks after the undo use it.
    EXPECT_EQ(f.d.List(3).back(), 4);
    EXPECT_EQ(f.d.List(MixedLayer).back(), 6);
    EXPECT_DOUBLE_EQ(f.d.Poly(5).PointXY[1].X, 120.0);
    UndoLast(f.d, f.s);
    EXPECT_EQ(f.d.PolyCount, 3);
    EXPECT_EQ(f.d.List(3)[0], 1);
    EXPECT_EQ(f.d.List(MixedLayer)[0], 1);
}

TEST(Transform, ArrayOrderIsSerpentineRowsDownwards)
{
    EditFixture f;
    SelectShape(f.d, f.rect); // 40 x 20
    StartEditCommand(f.d, f.s, cmd::Array);
    EXPECT_EQ(f.s.Op.BasePointY, 20.0);
    ApplyArrayDialog(f.d, f.s, "2", "3", -20, 40); // default pitches: minus height, width
    ASSERT_EQ(f.d.PolyCount, 3 + 5);
    // Each pair is column, then row. Two rows of three columns make six cells; the original keeps
    // (0, 0), so five are created. The first row runs right and the second comes back left, which
    // puts the third new shape in cell (2, 1) with minx 80 and miny -20.
    const std::pair<double, double> cells[] = {{1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const zSize& b = f.d.Poly(4 + i).pRECT;
        EXPECT_DOUBLE_EQ(b.minx, cells[i].first * 40);
        EXPECT_DOUBLE_EQ(b.miny, -cells[i].second * 20);
    }
    EXPECT_EQ(f.d.UndoStack.back().ShapeCount, 5);
    UndoLast(f.d, f.s);
    EXPECT_EQ(f.d.PolyCount, 3);

    // One cell creates nothing and leaves no record.
    SelectShape(f.d, f.rect);
    StartEditCommand(f.d, f.s, cmd::Array);
    ApplyArrayDialog(f.d, f.s, "1", "1", -20, 40);
    EXPECT_EQ(f.d.PolyCount, 3);
    EXPECT_EQ(f.d.UndoCount, 0);
}

TEST(Transform, DeleteAndUndoBringShapesBack)
{
    EditFixture f;
    SelectShape(f.d, f.diag);
    SelectShape(f.d, f.tri);
    DeleteSelection(f.d, f.s);
    EXPECT_EQ(f.d.SelCount, 0);
    // Deleting only marks the shape: it keeps its number and can still be read through Poly. The
    // drawing's extent does leave it out, shrinking from 200 to the rectangle's 40 until the undo.
    EXPECT_TRUE(f.d.Poly(f.diag).PSW & psw::Deleted);
    EXPECT_EQ(f.d.DrawSize.maxx, 40.0);
    UndoLast(f.d, f.s);
    EXPECT_FALSE(f.d.Poly(f.diag).PSW & psw::Deleted);
    EXPECT_EQ(f.d.Poly(f.diag).Color, 0);
    EXPECT_EQ(f.d.DrawSize.maxx, 200.0);
}

TEST(Transform, UndoOfAnAdditionDropsItsTagsAndOutlineReferences)
{
    EditFixture f;
    EngravingTag old;
    old.Layer = old.Color = 8;
    // Slot 0 of Index is a filler and the outline's shape numbers start at slot 1, so Count is one
    // less than the vector's size.
    old.Index = {0, f.rect};
    old.Count = 1;
    f.d.EngTags.push_back(old);
    f.d.EngTagCount = 1;
    // For layer 8 the list takes the tag's number, not a shape number. Tag 1 makes the list {1,
    // 1}: one entry, which is tag 1.
    AddToLayer(f.d, 8, 1);
    SelectAll(f.d, f.s);
    f.s.EditCommand = cmd::Copy;
    SetBasePoint(f.d, f.s, 0, 0);
    ApplyOperation(f.d, f.s);
    // Something later made a tag over a copy and added a copy to the old tag.
    EngravingTag fresh = old;
    fresh.Index = {0, 4};
    f.d.EngTags.push_back(fresh);
    f.d.EngTagCount = 2;
    AddToLayer(f.d, 8, 2);
    // Tag 1 now refers to the rectangle and to copy 5, and tag 2 to copy 4 alone. Undoing the copy
    // removes shapes 4 to 6, so tag 2 has to go with its layer entry, and tag 1 has to shrink back
    // to the rectangle; otherwise both would point at shapes that no longer exist.
    f.d.EngTags[1].Index.push_back(5);
    f.d.EngTags[1].Count = 2;
    UndoLast(f.d, f.s);
    EXPECT_EQ(f.d.EngTagCount, 1);
    EXPECT_EQ(f.d.List(8), (LayerList{1, 1}));
    EXPECT_EQ(f.d.EngTags[1].Index, (std::vector<int32_t>{0, f.rect}));
    EXPECT_EQ(f.d.EngTags[1].Count, 1);
}

TEST(Transform, ResetEmptiesTheUndoStack)
{
    EditFixture f;
    // Leaves one record on the stack, so the reset has something to clear. The count and the stack
    // are separate members, and both are checked.
    RunOp(f, cmd::Move, 0, 0, 1, 1, 0, 1, 1, 1, 1);
    ResetDrawing(f.d);
    EXPECT_EQ(f.d.UndoCount, 0);
    EXPECT_TRUE(f.d.UndoStack.empty());
}

} // namespace
} // namespace qx
