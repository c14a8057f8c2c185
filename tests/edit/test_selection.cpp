// Picking and selection: hit cases in pixels at a given zoom, modes, select all / invert, the
// size text, layer order of the selection.
#include "edit_fixture.h"
#include "edit_texts.h"
#include "selection.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

using test::EditFixture;

// The two corner rows show why comparing bounding boxes is not enough. Along (9,12)-(12,9) x + y
// is 21, just past the corner's 20, although the boxes overlap. Along (8,12)-(12,8) it is 20, so
// the segment touches the corner, and touching counts as a hit.
TEST(HitTest, SegmentAgainstRectangleIsExact)
{
    const PickRect box{0, 10, 0, 10};
    struct Case {
        const char* name;
        zPoint p, q;
        bool hit;
    } cases[] = {
        {"inside", {2, 2}, {3, 3}, true},
        {"crosses", {-5, 5}, {15, 5}, true},
        {"touches corner", {10, 10}, {20, 20}, true},
        {"passes the corner outside", {9, 12}, {12, 9}, false},
        {"diagonal near corner", {8, 12}, {12, 8}, true},
        {"vertical left of box", {-0.01, -5}, {-0.01, 15}, false},
        {"horizontal far away (old 0.1 mm shortcut picked it)", {20, 5.05}, {30, 5.05}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SegmentHitsRect(c.p, c.q, box), c.hit);
    }
}

// A click at pixel distance k from a shape at a zoom of 10 pixels per mm (tolerance 3 px).
TEST(PickWindow, ClickToleranceIsThreePixels)
{
    struct Case {
        const char* name;
        zPoint click;
        bool picksDiagonal;
    } cases[] = {
        {"on the line", {150, 50}, true},
        {"3 px beside (0.3 mm)", {150.3, 50}, true},
        {"4 px beside (0.4 mm) on both axes", {150.4, 49.6}, false},
        {"inside the box, far from the line", {190, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pick changes colours, flags and the selection, so each row needs its own fixture.
        EditFixture f;
        // Both window corners are the same point, which makes this a click. Its reach comes from
        // the tolerance alone: 3 px / 10 px per mm = 0.3 mm.
        PickWindow(f.d, f.s, c.click, c.click, 0.3, PickMode::Replace);
        // The count is tested first so that SelList[1] is not read when nothing was picked;
        // selection lists count from 1.
        EXPECT_EQ(f.d.SelCount == 1 && f.d.SelList[1] == f.diag, c.picksDiagonal);
        if (!c.picksDiagonal) {
            // Tells a real miss from a click that picked some other shape.
            EXPECT_EQ(f.d.SelCount, 0);
        }
    }
}

TEST(PickWindow, BitmapMiddleMissesFrameHits)
{
    EditFixture f;
    bmpEngraving b;
    b.Layer = b.Color = 8;
    b.spX = 300;
    b.spY = 300;
    b.beWidth = b.beHeight = 50;
    f.d.BmpList.push_back(b);
    // The list and its count are separate, so code that adds a bitmap by hand must raise both.
    f.d.BmpCount = 1;
    PickWindow(f.d, f.s, {325, 325}, {325, 325}, 0.3, PickMode::Replace);
    EXPECT_EQ(f.d.SelEngCount, 0);
    // 0.2 mm inside the left edge at x = 300, so within the 0.3 mm tolerance of the frame.
    PickWindow(f.d, f.s, {300.2, 325}, {300.2, 325}, 0.3, PickMode::Replace);
    ASSERT_EQ(f.d.SelEngCount, 1);
    // Bitmaps enter the engraving selection as negative numbers: -1 stands for BmpList[1].
    EXPECT_EQ(f.d.SelEngList[1], -1);
    EXPECT_EQ(f.d.BmpList[1].Color, SelectionColor);
    EXPECT_EQ(SelectionSizeText(f.s.SelectionExtents), "W:50 ;H:50");
    // Ctrl+click on the frame with no line under it leaves the selection as it is.
    DeselectAll(f.d, f.s);
    PickWindow(f.d, f.s, {300.2, 325}, {300.2, 325}, 0.3, PickMode::Add);
    EXPECT_EQ(f.d.SelEngCount, 0);
}

TEST(PickWindow, ModesReplaceToggleAddAndShielded)
{
    EditFixture f;
    const zPoint onRect{20, 0}, onDiag{150, 50};
    PickWindow(f.d, f.s, onRect, onRect, 0.3, PickMode::Replace);
    PickWindow(f.d, f.s, onDiag, onDiag, 0.3, PickMode::Add);
    ASSERT_EQ(f.d.SelCount, 2);
    EXPECT_EQ(f.s.CurrentShape, f.diag); // the shape the pick appended
    // Toggling a selected shape takes it out, which must also give back its layer colour and clear
    // its Selected flag.
    PickWindow(f.d, f.s, onRect, onRect, 0.3, PickMode::Toggle);
    ASSERT_EQ(f.d.SelCount, 1);
    EXPECT_EQ(f.d.SelList[1], f.diag);
    EXPECT_EQ(f.d.Poly(f.rect).Color, 3);
    EXPECT_EQ(f.d.Poly(f.rect).PSW & psw::Selected, 0);
    // A window dragged right to left takes whatever crosses it.
    PickWindow(f.d, f.s, {45, 25}, {-5, 10}, 0.3, PickMode::Replace);
    // The window spans x -5..45 but only y 10..25, so it cuts the 0..20 high rectangle without
    // enclosing it.
    ASSERT_EQ(f.d.SelCount, 1);
    EXPECT_EQ(f.d.SelList[1], f.rect);
    // Empty replace pick empties the selection.
    PickWindow(f.d, f.s, {500, 500}, {500, 500}, 0.3, PickMode::Replace);
    EXPECT_EQ(f.d.SelCount, 0);
    EXPECT_EQ(SelectionSizeText(f.s.SelectionExtents), "W:0 ;H:0");
    // A shielded shape: no plain pick, but Alt picks it.
    f.d.Poly(f.diag).PSW |= psw::Shielded;
    PickWindow(f.d, f.s, onDiag, onDiag, 0.3, PickMode::Replace);
    EXPECT_EQ(f.d.SelCount, 0);
    PickWindow(f.d, f.s, onDiag, onDiag, 0.3, PickMode::Shielded);
    ASSERT_EQ(f.d.SelCount, 1);
    EXPECT_EQ(f.d.Poly(f.diag).Color, SelectionColor);
    // PickMark is a working flag of the pick itself; one left behind could leak into the next
    // pick.
    for (int32_t n = 1; n <= f.d.PolyCount; ++n) EXPECT_EQ(f.d.Poly(n).PSW & psw::PickMark, 0);
}

TEST(PickWindow, ModifierCombinations)
{
    EXPECT_EQ(PickModeFromModifiers(false, false, false), PickMode::Replace);
    EXPECT_EQ(PickModeFromModifiers(true, false, false), PickMode::Toggle);
    EXPECT_EQ(PickModeFromModifiers(false, true, false), PickMode::Add);
    EXPECT_EQ(PickModeFromModifiers(false, false, true), PickMode::Shielded);
    EXPECT_EQ(PickModeFromModifiers(true, true, false), PickMode::Discard);
}

TEST(Selection, SelectAllSkipsDeletedInvertAndSizeText)
{
    EditFixture f;
    f.d.Poly(f.diag).PSW |= psw::Deleted;
    SelectAll(f.d, f.s);
    ASSERT_EQ(f.d.SelCount, 2);
    EXPECT_EQ(f.s.CurrentShape, f.rect);
    // Rectangle 0..40 x 0..20 and triangle up to 60.3 x 61.9.
    EXPECT_EQ(SelectionSizeText(f.s.SelectionExtents), "W:60.3 ;H:61.9");
    // Both live shapes leave the selection and the deleted one must not enter it. Inverting again
    // therefore gives two, not three.
    InvertSelection(f.d, f.s);
    EXPECT_EQ(f.d.SelCount, 0);
    EXPECT_EQ(SelectionSizeText(f.s.SelectionExtents), "W:0 ;H:0");
    InvertSelection(f.d, f.s);
    EXPECT_EQ(f.d.SelCount, 2);
}

TEST(Selection, SizeTextRoundsToThreeDecimalsHalfToEven)
{
    // 2.0625 is exact in binary, so it is a true tie: half to even gives 2.062 where half up would
    // give 2.063.
    EXPECT_EQ(SelectionSizeText(zSize{1.23449, 0, 2.0625, 0}), "W:1.234 ;H:2.062");
    EXPECT_EQ(SelectionSizeText(zSize{}), "W:0 ;H:0");
}

TEST(Selection, CheckSelectionRefusesEmptyOrBusy)
{
    EditFixture f;
    EXPECT_EQ(CheckSelection(f.d, f.s), text::SelectFirst);
    SelectAll(f.d, f.s);
    EXPECT_EQ(CheckSelection(f.d, f.s), "");
    // The selection is still there, so the refusal comes from the pending step alone.
    f.s.EditStep = 2; // a view tool
    EXPECT_EQ(CheckSelection(f.d, f.s), text::CommandPending);
}

TEST(Selection, SortByLayerKeepsShapesInNoList)
{
    EditFixture f;
    // A copy, so that appending does not work from a reference into the list it is adding to.
    zPolyLine loose = f.d.Poly(f.rect);
    const int32_t orphan = AppendPolyLine(f.d, loose); // in no layer list
    // Selected in the reverse of the expected order, so a sort that does nothing fails. Collecting
    // shapes from the layer lists alone would lose the orphan, which has to come last.
    SelectShape(f.d, orphan);
    SelectShape(f.d, f.tri);
    SelectShape(f.d, f.rect);
    SelectShape(f.d, f.diag);
    SortSelectionByLayer(f.d);
    ASSERT_EQ(f.d.SelCount, 4);
    EXPECT_EQ((std::vector<int32_t>{f.d.SelList.begin() + 1, f.d.SelList.end()}),
              (std::vector<int32_t>{f.diag, f.rect, f.tri, orphan}));
}

TEST(Selection, EngravingOutlineColourFollowsItsEngravingLayer)
{
    EditFixture f;
    // The byte holds 2 in its upper four bits and 3 in its lower four, 35 in all. The colour after
    // deselecting must be 9, so neither the whole byte nor the earlier colour 3 will do.
    f.d.Poly(f.rect).Layer = static_cast<uint8_t>((2 << 4) | 3); // outline on engraving layer 9
    f.d.Poly(f.rect).PSW |= psw::Outline;
    SelectShape(f.d, f.rect);
    EXPECT_EQ(f.d.Poly(f.rect).Color, SelectionColor);
    DeselectAll(f.d, f.s);
    EXPECT_EQ(f.d.Poly(f.rect).Color, 9);
}

} // namespace
} // namespace qx
