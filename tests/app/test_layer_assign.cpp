// Layer assignment, shielding, layer selection, the F7 scan lines, the bitmap properties'
// confirm, and undo of shapes that outline an engraving object.
#include "dqk_laser.h"
#include "engraving_objects.h"
#include "layer_assign.h"
#include "selection.h"
#include "test_shapes.h"
#include "transform.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

using test::AddShape;

// Slot 0 of a layer list is the number of entries and the entries follow from slot 1. Only that
// many are read, so anything stored beyond the count is ignored.
std::vector<int32_t> Members(const LayerList& list) { return {list.begin() + 1, list.begin() + 1 + list[0]}; }

// The first corner is repeated as the fifth point, which closes the outline.
std::vector<zPoint> Square(double x, double y, double side)
{
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
}

// LayerOrder has the same form as a layer list: the count in byte 0, then the layers in output
// order. Starting from the empty order clears whatever an earlier order left behind the count.
void Order(Drawing& d, std::vector<uint8_t> layers)
{
    d.LayerOrder = Drawing::EmptyLayerOrder();
    d.LayerOrder[0] = static_cast<uint8_t>(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) d.LayerOrder[i + 1] = layers[i];
}

// 24 mm per revolution over 6400 steps gives 0.00375 mm per step, the same value EngravedDrawing
// sets as the library's PulseWidth. Change both together.
MachineSettings Machine()
{
    MachineSettings m;
    m.System.TravelPerRev = 24;
    m.System.StepsPerRevX = m.System.StepsPerRevY = 6400;
    return m;
}

struct AssignCase {
    const char* name;
    std::vector<uint8_t> order;           // LayerOrder before
    int target;
    std::vector<int32_t> expectTarget;    // the target's list after
    std::vector<uint8_t> expectOrder;     // LayerOrder bytes 1.. after (before the panel rebuilds it)
};

// Shapes 1-3 on layer 0, 4 on layer 1, 5-6 on layer 2, 7 on layer 3; 1, 3, 5, 6 and 7 selected.
TEST(AssignLayer, SelectedShapesLandInOutputOrderAroundTheTargetsOwn)
{
    // Shapes are gathered by walking the layers in output order, with the target's own shapes kept
    // at the target's place. For order 2, 1, 0, 3 and target 1, layer 2 gives 5 and 6, the target
    // keeps 4, layer 0 gives 1 and 3, and layer 3 gives 7: hence 5, 6, 4, 1, 3, 7.
    const AssignCase cases[] = {
        {"target in the middle", {0, 1, 2, 3}, 1, {1, 3, 4, 5, 6, 7}, {0, 1, 2, 3}},
        {"target first", {1, 0, 2, 3}, 1, {4, 1, 3, 5, 6, 7}, {1, 0, 2, 3}},
        {"later layer output first", {2, 1, 0, 3}, 1, {5, 6, 4, 1, 3, 7}, {2, 1, 0, 3}},
        // Layer 3 is missing from the order: its shape still moves, after the listed ones.
        {"unlisted layer walked last", {0, 1, 2}, 1, {1, 3, 4, 5, 6, 7}, {0, 1, 2}},
        {"empty target takes a place at the end", {0, 1, 2, 3}, 5, {1, 3, 5, 6, 7}, {0, 1, 2, 3, 5}},
        {"mixed layer", {0, 1, 2, 3}, 11, {1, 3, 5, 6, 7}, {0, 1, 2, 3, 11}},
    };
    for (const AssignCase& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        EditState s;
        // Shapes are numbered from 1 in the order they are added, so the position in this list
        // fixes which layer each number starts on.
        for (uint8_t layer : {0, 0, 0, 1, 2, 2, 3}) AddShape(d, Square(0, 0, 10), layer);
        Order(d, c.order);
        for (int32_t n : {1, 3, 5, 6, 7}) SelectShape(d, n);

        ASSERT_TRUE(AssignLayer(d, s, c.target));
        EXPECT_EQ(Members(d.List(c.target)), c.expectTarget);
        for (int layer = 0; layer < LayerCount; ++layer) {
            if (layer == c.target) continue;
            // A moved shape must leave its old list, or it would be listed on two layers at once.
            for (int32_t n : Members(d.List(layer))) {
                EXPECT_FALSE(n == 1 || n == 3 || n == 5 || n == 6 || n == 7) << layer;
            }
        }
        // With layer 1 as the target, shape 4 is already checked as part of expectTarget.
        if (c.target != 1) {
            EXPECT_EQ(Members(d.List(1)), (std::vector<int32_t>{4}));
        }
        EXPECT_EQ(Members(d.List(0)), (std::vector<int32_t>{2}));
        // Only as many bytes as expectOrder has are compared; the count in byte 0 is not checked
        // here.
        EXPECT_EQ(std::vector<uint8_t>(d.LayerOrder.begin() + 1, d.LayerOrder.begin() + 1 + c.expectOrder.size()), c.expectOrder);
        EXPECT_EQ(d.SelCount, 0);
        for (int32_t n : {1, 3, 5, 6, 7}) {
            const zPolyLine& p = d.Poly(n);
            // Moving to the mixed layer sets a bit and leaves Layer alone, so the shape still
            // knows its cut layer. A move to another layer rewrites both Layer and Color.
            if (c.target == MixedLayer) {
                EXPECT_EQ(p.PSW & psw::Mixed, psw::Mixed);
                EXPECT_EQ(p.Color, ColorFromLayer(p.Layer)); // keeps its cut layer's colour
            } else {
                EXPECT_EQ(p.Layer, c.target);
                EXPECT_EQ(p.Color, c.target);
            }
        }
    }
}

TEST(AssignLayer, BackFromMixedClearsTheMixedBitAndNothingWithoutSelection)
{
    Drawing d;
    EditState s;
    // The last argument puts the shape on the mixed layer's list, although 4 is passed as its
    // layer.
    const int32_t n = AddShape(d, Square(0, 0, 10), 4, true);
    EXPECT_FALSE(AssignLayer(d, s, 2)); // nothing selected: nothing moves
    EXPECT_EQ(Members(d.List(MixedLayer)), (std::vector<int32_t>{n}));
    SelectShape(d, n);
    ASSERT_TRUE(AssignLayer(d, s, 2));
    EXPECT_EQ(d.Poly(n).PSW & psw::Mixed, 0);
    EXPECT_EQ(Members(d.List(2)), (std::vector<int32_t>{n}));
    EXPECT_TRUE(Members(d.List(MixedLayer)).empty());
}

// Two nested squares as engraving object 1 on layer 8 and a bitmap on layer 10.
struct EngravedDrawing {
    Drawing d;
    EditState s;
    dqkLaser lib;
    EngravedDrawing()
    {
        lib.PulseWidth = 0.00375;
        AddShape(d, Square(0, 0, 20), 0);
        AddShape(d, Square(5, 5, 10), 0);
        d.LayerPara[8].PauseOrDensity = 267; // about 1 mm
        SelectShape(d, 1);
        SelectShape(d, 2);
        LibraryScanLines lines(lib);
        // A constructor cannot use ASSERT, which returns a value-less return from the function, so
        // a failure here is reported and the test goes on. The spacing of layer 8 is set before
        // this call because the scan lines depend on it.
        EXPECT_EQ(CreateEngravingObject(d, Machine(), 8, lines), EngravingOutcome::Created);
        bmpEngraving b = test::SmallBitmap();
        b.Layer = b.Color = 10;
        b.spX = 100;
        // Bitmaps count from 1, so the first one pushed is BmpList[1]. BmpCount is a separate
        // number and must be raised by hand.
        d.BmpList.push_back(b);
        d.BmpCount = 1;
        // Layer lists hold bitmaps as negative numbers, so -1 is bitmap 1 while 1 is engraving
        // object 1.
        AddToLayer(d, 10, -1);
    }
};

TEST(AssignEngravingLayer, ObjectsMoveWithTheirOutlinesAndColours)
{
    EngravedDrawing e;
    Drawing& d = e.d;
    SelectEngraving(d, 1);
    SelectBitmap(d, 1);
    ASSERT_TRUE(AssignEngravingLayer(d, e.s, 9));
    EXPECT_EQ(Members(d.List(9)), (std::vector<int32_t>{1, -1})); // lower layer first
    EXPECT_TRUE(Members(d.List(8)).empty());
    EXPECT_TRUE(Members(d.List(10)).empty());
    EXPECT_EQ(d.EngTags[1].Layer, 9);
    EXPECT_EQ(d.BmpList[1].Color, 9);
    for (int32_t n : {1, 2}) {
        // The outline's Layer byte holds two layers: the engraving layer less 7 in the high four
        // bits, and the cut layer, here 0, in the low four. Layer 9 gives (9 - 7) * 16 + 0 = 32.
        EXPECT_EQ(d.Poly(n).Layer, 2 * 16); // high bits 9 - 7
        EXPECT_EQ(d.Poly(n).Color, 9);
    }
    EXPECT_EQ(d.SelEngCount, 0);
    // The first move cleared the selection, so a second one has nothing to move and returns false.
    EXPECT_FALSE(AssignEngravingLayer(d, e.s, 10));
}

TEST(Shielding, ShieldHidesUnshieldRestoresAndF6FindsThem)
{
    Drawing d;
    EditState s;
    const int32_t a = AddShape(d, Square(0, 0, 10), 3);
    const int32_t b = AddShape(d, Square(20, 0, 10), 3);
    EXPECT_FALSE(ShieldSelection(d, s));
    SelectShape(d, a);
    ASSERT_TRUE(ShieldSelection(d, s));
    EXPECT_FALSE(IsVisibleShape(d.Poly(a)));
    EXPECT_EQ(Members(d.List(3)), (std::vector<int32_t>{a, b})); // stays listed
    EXPECT_EQ(d.SelCount, 0);

    // The selected shape was on layer 3, so asking for layer 2 must find nothing.
    SelectShieldedOfLayer(d, s, 2);
    EXPECT_EQ(d.SelCount, 0);
    SelectShieldedOfLayer(d, s, 3);
    ASSERT_EQ(d.SelCount, 1);
    EXPECT_EQ(d.SelList[1], a);
    ASSERT_TRUE(UnshieldSelection(d, s));
    EXPECT_TRUE(IsVisibleShape(d.Poly(a)));
    // The shape shows its layer's colour again once unshielded.
    EXPECT_EQ(d.Poly(a).Color, 3);
}

TEST(SelectLayer, AddsVisibleMembersOrTheLayersEngravingObjects)
{
    EngravedDrawing e;
    Drawing& d = e.d;
    const int32_t loose = AddShape(d, Square(50, 0, 10), 0);
    const int32_t hidden = AddShape(d, Square(70, 0, 10), 0);
    // The bit is set directly, so the shape is shielded without being an engraving outline and
    // without touching the selection.
    d.Poly(hidden).PSW |= psw::Shielded;
    SelectLayer(d, e.s, 0);
    // The outlines are listed in layer 0 and visible though shielded; the plain shielded one is not.
    EXPECT_EQ(std::vector<int32_t>(d.SelList.begin() + 1, d.SelList.end()), (std::vector<int32_t>{1, 2, loose}));
    DeselectAll(d, e.s);
    SelectLayer(d, e.s, 8);
    SelectLayer(d, e.s, 10); // adds, as a Ctrl+click does
    EXPECT_EQ(std::vector<int32_t>(d.SelEngList.begin() + 1, d.SelEngList.end()), (std::vector<int32_t>{1, -1}));
    EXPECT_EQ(d.SelCount, 2);
}

TEST(ShowEngravingLines, TagSegmentsLieOnTheRingAndBitmapRunsFollowPolarity)
{
    EngravedDrawing e;
    Drawing& d = e.d;
    // The bitmap's layer needs a spacing of its own; with none it would be skipped and zeroSpacing
    // would be set.
    d.LayerPara[10].PauseOrDensity = 267;
    SelectEngraving(d, 1);
    SelectBitmap(d, 1);
    LibraryScanLines lines(e.lib);
    EngravingLinesView view = ShowEngravingLines(d, Machine(), lines);
    EXPECT_FALSE(view.zeroSpacing);
    int ringSegments = 0, bitmapSegments = 0;
    for (const ScanSegment& s : view.segments) {
        // Scan lines are horizontal, so the checks below need only the Y of the starting point.
        EXPECT_EQ(s.from.Y, s.to.Y);
        if (s.pen == 8) {
            ++ringSegments;
            // Every burning segment lies inside the outer square and outside the inner one.
            EXPECT_GE(s.from.X, -1e-9);
            EXPECT_LE(s.to.X, 20 + 1e-9);
            // The hole runs from 5 to 15 both ways, with its middle at X = 10. At Y = 8, segments
            // 0 to 5 and 15 to 20 pass, while one from 0 to 20 spans the middle and fails. The
            // strict limits on Y leave out lines running along the hole's edges.
            const bool crossesHole = s.from.Y > 5 && s.from.Y < 15 && s.from.X < 10 && s.to.X > 10;
            EXPECT_FALSE(crossesHole) << s.from.X << " " << s.to.X << " at " << s.from.Y;
        } else {
            ++bitmapSegments;
            EXPECT_EQ(s.pen, 10);
            // Negative engraving burns the 0-bit run 2 .. 6 of the rows that have one.
            EXPECT_DOUBLE_EQ(s.from.X, 102);
            EXPECT_DOUBLE_EQ(s.to.X, 106);
        }
    }
    EXPECT_GT(ringSegments, 10);
    EXPECT_GT(bitmapSegments, 0);

    // A layer without spacing is skipped and reported; the others still show.
    d.LayerPara[8].PauseOrDensity = 0;
    // Nothing is selected again, so this also relies on the first call leaving the selection in
    // place.
    view = ShowEngravingLines(d, Machine(), lines);
    EXPECT_TRUE(view.zeroSpacing);
    for (const ScanSegment& s : view.segments) EXPECT_EQ(s.pen, 10);
    EXPECT_FALSE(view.segments.empty());
}

// Shape 1 was there; shape 2 came with an addition that can be undone.
struct AddedShape {
    Drawing d;
    EditState s;
    dqkLaser lib;
    // Members are initialised in the order they are declared, so lib has to stay above lines,
    // which is built from it.
    LibraryScanLines lines{lib};
    AddedShape()
    {
        AddShape(d, Square(0, 0, 20), 0);
        zOperation op;
        op.OpCode = cmd::Copy;
        // The counts describe the drawing before the addition: one shape and no tags. Tags made
        // later are not part of this operation, so an undo must not simply cut the tags back to
        // this zero.
        op.PolyCountBefore = 1;
        op.EngTagCountBefore = 0;
        AddShape(d, Square(40, 0, 20), 0);
        op.ShapeCount = 1;
        PushUndo(d, op);
        // Both engraving layers get a spacing, as the tests place one object on each.
        d.LayerPara[8].PauseOrDensity = d.LayerPara[9].PauseOrDensity = 267;
    }
    EngravingOutcome Engrave(std::vector<int32_t> shapes, int layer)
    {
        for (int32_t n : shapes) SelectShape(d, n);
        return CreateEngravingObject(d, Machine(), layer, lines);
    }
};

TEST(EngravingOutlines, UndoneOutlineLeavesItsTagAndAnEmptiedTagIsDeleted)
{
    // Undoing the addition used to drop every tag made after it, leaving shape 1 a shielded
    // outline of no object.
    AddedShape a;
    ASSERT_EQ(a.Engrave({2}, 8), EngravingOutcome::Created);
    // Shape 2 already outlines tag 1: the new object takes only shape 1.
    ASSERT_EQ(a.Engrave({1, 2}, 9), EngravingOutcome::Created);
    ASSERT_EQ(a.d.EngTags[2].Count, 1);
    EXPECT_EQ(a.d.EngTags[2].Index[1], 1);

    ASSERT_TRUE(UndoLast(a.d, a.s).drawingChanged);
    EXPECT_EQ(a.d.PolyCount, 1);
    ASSERT_EQ(a.d.EngTagCount, 2);
    // Tag 1 lost its only outline but is followed by tag 2. It stays as a deleted entry so that
    // tag 2 keeps its number, which layer 9's list refers to.
    EXPECT_EQ(a.d.EngTags[1].PSW & psw::Deleted, psw::Deleted);
    EXPECT_EQ(a.d.EngTags[1].Count, 0);
    EXPECT_TRUE(Members(a.d.List(8)).empty());
    EXPECT_EQ(a.d.EngTags[2].Count, 1);
    EXPECT_EQ(Members(a.d.List(9)), (std::vector<int32_t>{2}));
    // Both bits must still be set, since shape 1 remains the outline of a living object.
    EXPECT_EQ(a.d.Poly(1).PSW & (psw::Outline | psw::Shielded), psw::Outline | psw::Shielded);
}

TEST(EngravingOutlines, TagLeftEmptyAtTheEndGoesWithTheUndo)
{
    AddedShape a;
    ASSERT_EQ(a.Engrave({1, 2}, 8), EngravingOutcome::Created);
    ASSERT_TRUE(UndoLast(a.d, a.s).drawingChanged);
    // The tag keeps shape 1 (it used to vanish with the undo).
    ASSERT_EQ(a.d.EngTagCount, 1);
    EXPECT_EQ(std::vector<int32_t>(a.d.EngTags[1].Index.begin() + 1, a.d.EngTags[1].Index.end()), (std::vector<int32_t>{1}));
    EXPECT_EQ(Members(a.d.List(8)), (std::vector<int32_t>{1}));

    AddedShape b;
    ASSERT_EQ(b.Engrave({2}, 8), EngravingOutcome::Created);
    ASSERT_TRUE(UndoLast(b.d, b.s).drawingChanged);
    // The emptied tag is the last one, so no later number depends on it and it is removed outright
    // rather than marked as deleted.
    EXPECT_EQ(b.d.EngTagCount, 0);
    EXPECT_TRUE(Members(b.d.List(8)).empty());
}

TEST(BitmapProperties, ConfirmRefusesSizesNotAboveZeroAndMovesTheLayerEntry)
{
    EngravedDrawing e;
    Drawing& d = e.d;
    // Slot 0 of SelEngList names the bitmap whose properties are open. Loading and confirming both
    // take their bitmap from it, and a successful confirm sets it back to 0.
    d.SelEngList[0] = 1;
    BitmapProperties p = LoadBitmapProperties(d);
    for (const char* bad : {"0", "-2", "", "x"}) {
        SCOPED_TRACE(bad);
        // Each round starts from a fresh copy, so the height is the only bad value. A refusal must
        // leave the bitmap untouched, with its height still 2.
        BitmapProperties q = p;
        q.height = bad;
        EXPECT_EQ(ConfirmBitmapProperties(d, q), std::string(SizeMustBePositiveText));
        EXPECT_EQ(d.BmpList[1].beHeight, 2);
        EXPECT_EQ(d.SelEngList[0], 1); // still open
    }
    p.width = "0.5";
    // The field counts from the first engraving layer, so 0 stands for layer 8.
    p.engravingLayer = 0;
    EXPECT_FALSE(ConfirmBitmapProperties(d, p).has_value());
    EXPECT_EQ(d.BmpList[1].beWidth, 0.5);
    EXPECT_EQ(d.BmpList[1].Layer, 8);
    // Object 1 was already on layer 8, so the bitmap's entry is added after it.
    EXPECT_EQ(Members(d.List(8)), (std::vector<int32_t>{1, -1}));
    EXPECT_TRUE(Members(d.List(10)).empty());
    EXPECT_EQ(d.SelEngList[0], 0);
}

} // namespace
} // namespace qx
