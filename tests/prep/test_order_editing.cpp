// Order editing of a layer (list commands, chaining, placement by double click, optimise), the
// auto-sort of several layers and the layer parameter field conversions.
#include "layer_fields.h"
#include "order_list.h"
#include "prep_test_util.h"
#include "shape_ops.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

using test::Members;

// Five short lines on layer 0, listed 1 .. 5, plus whatever extra shapes a test appends.
Drawing FiveShapes()
{
    Drawing d = test::MakeDrawing({{{0, 0}, {1, 0}}, {{0, 2}, {1, 2}}, {{0, 4}, {1, 4}}, {{0, 6}, {1, 6}}, {{0, 8}, {1, 8}}});
    // MakeDrawing leaves the shapes in the staged lists, while OrderList works on LayerIndex, so
    // the list is copied over and the staging emptied.
    d.LayerIndex[0] = d.NewLayerIndex[0];
    d.NewLayerIndex = Drawing::EmptyLists();
    return d;
}

// Reads the order as the list shows it. Tests compare it with LayerIndex to prove that the shown
// items and the drawing agree; the two differ on purpose once a layer holds deleted members.
std::vector<int32_t> ItemMembers(const OrderList& list)
{
    std::vector<int32_t> out;
    for (const OrderItem& it : list.Items()) out.push_back(it.member);
    return out;
}

struct CommandCase {
    const char* name;
    std::vector<int32_t> select; // in selection order
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*command)(OrderList&, Drawing&);
    std::vector<int32_t> expected;
    // Shape number expected from OrderAnchor() after the command; 0 means there is no anchor.
    int32_t anchor;
};

// Runs each command on a fresh five-shape layer and checks the shown items, the layer list and the
// anchor. For "down" with 2 and 5 selected, 5 has nowhere to go and 2 steps past 3, giving 1, 3,
// 2, 4, 5 with the anchor on 2, the item that moved. For the drop on "P2", shapes 2 and 3 are both
// selected, so the target becomes 4 and the block lands before it as 3, 2.
TEST(OrderList, BlockCommandsMoveTheSelectionAsWorkedOut)
{
    const CommandCase cases[] = {
        {"top keeps the selection order C, A, B", {3, 1, 2}, [](OrderList& l, Drawing& d) { l.Top(d); }, {3, 1, 2, 4, 5}, 2},
        {"up leaves a selected first item in place", {1, 3, 4}, [](OrderList& l, Drawing& d) { l.Up(d); }, {1, 3, 4, 2, 5}, 4},
        {"down leaves a selected last item in place", {2, 5}, [](OrderList& l, Drawing& d) { l.Down(d); }, {1, 3, 2, 4, 5}, 2},
        {"bottom in selection order", {2, 1}, [](OrderList& l, Drawing& d) { l.Bottom(d); }, {3, 4, 5, 2, 1}, 1},
        {"reverse order swaps the occupants of the selected places", {1, 3, 5}, [](OrderList& l, Drawing& d) { l.ReverseOrder(d); }, {5, 2, 3, 4, 1}, 1},
        {"drag before an unselected item", {1, 2}, [](OrderList& l, Drawing& d) { l.Drop(d, "P5"); }, {3, 4, 1, 2, 5}, 2},
        {"drag onto a selected item lands before the next unselected one", {3, 2}, [](OrderList& l, Drawing& d) { l.Drop(d, "P2"); }, {1, 3, 2, 4, 5}, 2},
        {"no selection: nothing moves", {}, [](OrderList& l, Drawing& d) { l.Top(d); }, {1, 2, 3, 4, 5}, 0},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d = FiveShapes();
        OrderList list;
        list.Load(d, 0);
        // Selecting has to come after Load, which clears the selection, and before SyncSelection,
        // which brings the drawing's selection into the list.
        for (const int32_t n : c.select) SelectPolyLine(d, n);
        list.SyncSelection(d);
        c.command(list, d);
        EXPECT_EQ(ItemMembers(list), c.expected);
        EXPECT_EQ(Members(d.LayerIndex[0]), c.expected); // committed at once
        EXPECT_EQ(list.OrderAnchor(), c.anchor);
    }
}

// The first double click finds no anchor and puts its item at the top; each later one goes right
// behind the anchor and becomes the anchor itself. Clicking 4, 2, 5 gives 4 1 2 3 5, then 4 2 1 3
// 5, then 4 2 5 1 3.
TEST(OrderList, DoubleClicksLayItemsOutInTheOrderClicked)
{
    Drawing d = FiveShapes();
    OrderList list;
    list.Load(d, 0);
    for (const int32_t n : {4, 2, 5}) {
        list.current = list.Find(n);
        list.PlaceCurrent(d);
    }
    EXPECT_EQ(Members(d.LayerIndex[0]), (std::vector<int32_t>{4, 2, 5, 1, 3}));
    EXPECT_EQ(list.OrderAnchor(), 5);
    // The anchor itself clicked again: nothing happens.
    list.current = list.Find(5);
    list.PlaceCurrent(d);
    EXPECT_EQ(Members(d.LayerIndex[0]), (std::vector<int32_t>{4, 2, 5, 1, 3}));
}

TEST(OrderList, DeletedMembersStayOutOfSightAtTheEnd)
{
    Drawing d = FiveShapes();
    // Element 0 of a layer list is the number of members; the shape numbers start at element 1.
    d.LayerIndex[0] = {5, 1, 2, 3, 4, 5};
    d.Poly(2).PSW |= psw::Deleted;
    // Selected before loading, so that the check of SelCount below has something to clear.
    SelectPolyLine(d, 3);
    OrderList list;
    list.Load(d, 0);
    EXPECT_EQ(d.SelCount, 0); // opening clears the selection
    EXPECT_EQ(ItemMembers(list), (std::vector<int32_t>{1, 3, 4, 5}));
    SelectPolyLine(d, 5);
    list.SyncSelection(d);
    list.Top(d);
    // Shape 5 goes above the visible 1, 3, 4. The deleted shape 2 is written back behind them, so
    // the layer still lists five members and none is lost.
    EXPECT_EQ(Members(d.LayerIndex[0]), (std::vector<int32_t>{5, 1, 3, 4, 2}));
}

TEST(OrderList, OptimiseOrdersLiveMembersAndKeepsDeletedOnesLast)
{
    Drawing d = test::MakeDrawing({{{0, 0}, {10, 0}}, {{5, 5}, {6, 6}}, {{20, 0}, {10, 0}}});
    // The list starts in the reverse of the expected cutting order, with the deleted shape between
    // the live ones, so an optimiser that changed nothing would fail.
    d.LayerIndex[0] = {3, 3, 2, 1};
    d.NewLayerIndex = Drawing::EmptyLists();
    d.Poly(2).PSW |= psw::Deleted;
    d.DrawSize = zSize{20, 0, 10, 0};
    OrderList list;
    list.Load(d, 0);
    PrepProgress silent;
    list.Optimise(d, 0.01f, silent);
    EXPECT_EQ(Members(d.LayerIndex[0]), (std::vector<int32_t>{1, 3, 2}));
    EXPECT_EQ(ItemMembers(list), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(d.Poly(3).PointXY[1].X, 10); // turned to follow on from shape 1
}

TEST(ChainShapes, JoinsMeetingShapesBehindTheFirstAndTurnsThemToFollow)
{
    Drawing d = test::MakeDrawing({
        {{0, 0}, {10, 0}},
        {{20, 0}, {10, 0}},                                  // met at its last vertex: reversed
        {{20, 0}, {30, 0}},
        {{50, 50}, {60, 60}},                                // elsewhere
        {{30, 0}, {30, 10}, {40, 10}, {40, 0}, {30, 0}},     // loop: run straight on to (40, 0)
    });
    d.LayerIndex[0] = {5, 4, 1, 5, 3, 2};
    OrderList list;
    list.Load(d, 0);
    SelectPolyLine(d, 1);
    list.SyncSelection(d);
    list.Chain(d, 0.01f);
    // Shape 1 is selected and heads the chain, ending at (10, 0). Shape 2 is reversed to start
    // there and ends at (20, 0), shape 3 leads on to (30, 0), and the loop 5 begins at that point.
    // Shape 4 touches none of them and keeps its place in front.
    EXPECT_EQ(Members(d.LayerIndex[0]), (std::vector<int32_t>{4, 1, 2, 3, 5}));
    EXPECT_EQ(list.OrderAnchor(), 5);
    EXPECT_EQ(d.Poly(2).PointXY[1].X, 10);
    // The loop was drawn going up to (30, 10) first. Reversed, its second vertex is (40, 0), which
    // carries on in the direction of shape 3 without a turn.
    EXPECT_EQ(d.Poly(5).PointXY[2].X, 40);
    EXPECT_EQ(d.Poly(5).PointXY[2].Y, 0);
}

TEST(ShapeOps, ReverseAndShiftKeepTheSegmentLengthsCurrent)
{
    // Element 0 of PointXY holds the squared lengths of the first and last segments, and both
    // operations must refresh it. The 3-4-5 triangle has three different sides, so a stale or
    // swapped value shows. Reversed it runs 0,0 / 3,4 / 3,0 / 0,0, giving 25 and 9; started one
    // vertex later it runs 3,4 / 3,0 / 0,0 / 3,4, giving 16 and 25.
    zPolyLine p = test::MakePoly({{0, 0}, {3, 0}, {3, 4}, {0, 0}});
    NormalizeOne(p);
    ASSERT_NE(p.PSW & psw::Closed, 0);
    ReverseShape(p);
    EXPECT_EQ(p.PointXY[2].X, 3);
    EXPECT_EQ(p.PointXY[2].Y, 4);
    EXPECT_EQ(p.PointXY[0].X, 25);
    EXPECT_EQ(p.PointXY[0].Y, 9);
    ShiftStartPoint(p);
    EXPECT_EQ(p.PointXY[1].Y, 4);
    EXPECT_EQ(p.PointXY[4].Y, 4);
    EXPECT_EQ(p.PointXY[0].X, 16);
    EXPECT_EQ(p.PointXY[0].Y, 25);
    // An open shape has no other place to start, so shifting leaves its first vertex alone.
    zPolyLine open = test::MakePoly({{0, 0}, {1, 0}, {2, 1}});
    ShiftStartPoint(open);
    EXPECT_EQ(open.PointXY[1].X, 0);
}

TEST(AutoSort, MixedRowsAreOptimisedTogetherIntoTheMixedLayer)
{
    Drawing d = test::MakeDrawing({{{0, 0}, {1, 0}}, {{0, 5}, {1, 5}}, {{0, 9}, {1, 9}}});
    d.Poly(2).Layer = 1;
    d.Poly(3).Layer = 2;
    d.LayerIndex[0] = {1, 1};
    d.LayerIndex[1] = {2, 2, 1}; // a deleted stray member stays with its layer
    d.LayerIndex[2] = {1, 3};
    d.NewLayerIndex = Drawing::EmptyLists();
    RebuildLayerOrder(d);
    AutoSortLists lists = LoadAutoSort(d);
    ASSERT_EQ(lists.optimise.size(), 3u);
    EXPECT_EQ(AutoSortRowText(d, lists.optimise[0]), "C0");
    // Layer 2 moves to "保留源排序"; layers 0 and 1 are mixed.
    lists.optimise[2].selected = true;
    MoveAutoSortRows(lists, false);
    ASSERT_EQ(lists.keep.size(), 1u);
    lists.optimise[0].mix = lists.optimise[1].mix = true;
    // Deleted only after the rows were loaded, so layer 0 still has its row. The mixing must then
    // leave this shape in the lists of layers 0 and 1 and take only shape 2 into layer 11.
    d.Poly(1).PSW |= psw::Deleted;
    PrepProgress silent;
    RunAutoSort(d, lists, 0.01f, silent);
    EXPECT_EQ(Members(d.LayerIndex[11]), (std::vector<int32_t>{2}));
    EXPECT_EQ(Members(d.LayerIndex[0]), (std::vector<int32_t>{1}));
    EXPECT_EQ(Members(d.LayerIndex[1]), (std::vector<int32_t>{1}));
    EXPECT_EQ(Members(d.LayerIndex[2]), (std::vector<int32_t>{3}));

    // Unmixed, the mixed layer gives its shapes back to their own layers.
    AutoSortLists back;
    back.optimise.push_back(AutoSortRow{MixedLayer, false, false});
    RunAutoSort(d, back, 0.01f, silent);
    EXPECT_EQ(d.LayerIndex[11][0], 0);
    // Shape 2 returns to layer 1 because its own Layer field still says 1; it is listed behind the
    // deleted member that had stayed there.
    EXPECT_EQ(Members(d.LayerIndex[1]), (std::vector<int32_t>{1, 2}));
}

// Percentages map onto 0 to 255 and come back with one decimal, so 10 % is stored as 26 and reads
// 10.2. A density is a spacing in mm times the steps per mm: 0.1 × 266.67 = 26.67 gives 27 steps,
// which read back as 0.10125 mm.
TEST(LayerFields, ConvertPercentAndDensity)
{
    EXPECT_EQ(ByteFromPercent(10), 26); // 25.5 rounds half to even
    EXPECT_EQ(ByteFromPercent(100), 255);
    EXPECT_EQ(ByteFromPercent(0), 0);
    EXPECT_DOUBLE_EQ(PercentFromByte(26), 10.2);
    EXPECT_DOUBLE_EQ(PercentFromByte(255), 100);
    EXPECT_EQ(StepsFromDensity(0.1, 266.6666667), 27);
    EXPECT_NEAR(DensityFromSteps(27, 266.6666667), 0.10125, 1e-9);
    // A fine spacing on a coarse axis is still one step, never 0 (all lines on one spot).
    EXPECT_EQ(StepsFromDensity(0.001, 100), 1);
    // Only a spacing above 0 is raised to one step; 0 itself stays 0.
    EXPECT_EQ(StepsFromDensity(0, 100), 0);
}

TEST(LayerFields, CheckTextsAgainstTheirRanges)
{
    // Positive excludes 0, while Percent includes both 0 and 100. For Byte the rounded value
    // decides: 255.4 becomes 255 and −0.4 becomes 0, both valid, but 255.5 becomes 256 and fails.
    struct Case {
        const char* text;
        FieldRange range;
        const char* message; // nullptr: valid
    } cases[] = {
        {"12.5", FieldRange::Positive, nullptr},     {"0", FieldRange::Positive, MustBePositiveText},
        {"-3", FieldRange::Positive, MustBePositiveText}, {"abc", FieldRange::Positive, MustBePositiveText},
        {"", FieldRange::Percent, MustBePercentText}, {"0", FieldRange::Percent, nullptr},
        {"100", FieldRange::Percent, nullptr},       {"100.1", FieldRange::Percent, MustBePercentText},
        // Lead and off delay are whole bytes, checked as they are stored (rounded half to even).
        {"255", FieldRange::Byte, nullptr},          {"255.4", FieldRange::Byte, nullptr},
        {"255.5", FieldRange::Byte, ByteRangeTipText}, {"-0.4", FieldRange::Byte, nullptr},
        {"-1", FieldRange::Byte, ByteRangeTipText},  {"x", FieldRange::Byte, ByteRangeTipText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<std::string> m = CheckField(c.text, c.range);
        if (c.message) EXPECT_EQ(m, std::string(c.message));
        else EXPECT_FALSE(m.has_value());
    }
}

TEST(LayerFields, StoreWritesOnlyThePanelOfTheLayerAndTheIdleSpeeds)
{
    LayerParams params = DefaultLayerParams();
    const double ppm = 266.6666667;

    LayerParamFields cut = LoadLayerFields(params, 3, ppm);
    EXPECT_EQ(cut.text1[0], "8");
    cut.text1[3] = "10";
    cut.text1[7] = "12.5";
    cut.text1[8] = "200"; // beyond percent, within a byte
    cut.check1Output = false;
    cut.check2Pause = true;
    cut.text1[11] = "600";
    ASSERT_TRUE(ValidateLayerFields(cut).empty());
    StoreLayerFields(cut, params, ppm);
    // The stored fields change their meaning with the layer. Here 12.5 rounds to the even 12 in
    // LeadOrPause and the pause goes into PauseOrDensity; on engraving layer 9 below,
    // PauseOrDensity takes the density in steps and LeadOrPause the pause. NoOutput is the inverse
    // of its check box.
    EXPECT_EQ(params[3].Power1, 26);
    EXPECT_EQ(params[3].LeadOrPause, 12);
    EXPECT_EQ(params[3].LaserOffDelay, 200);
    EXPECT_EQ(params[3].NoOutput, 1);
    EXPECT_EQ(params[3].PauseOrDensity, 1);
    // Text1(11) is an idle speed shared by the layers: typed while layer 3 is edited, it is stored
    // in the entry of layer 11.
    EXPECT_EQ(params[11].TopSpeed, 600.0f);
    EXPECT_EQ(LoadLayerFields(params, 3, ppm).text1[3], "10.2");

    const zLayer before = params[11];
    LayerParamFields mixed = LoadLayerFields(params, 11, ppm);
    // The mixed layer shows no cutting values, yet the empty boxes must pass validation and must
    // not overwrite Power1 when stored.
    EXPECT_TRUE(mixed.text1[0].empty());
    mixed.check2Pause = true;
    ASSERT_TRUE(ValidateLayerFields(mixed).empty());
    StoreLayerFields(mixed, params, ppm);
    EXPECT_EQ(params[11].PauseOrDensity, 1);
    EXPECT_EQ(params[11].Power1, before.Power1);

    LayerParamFields eng = LoadLayerFields(params, 9, ppm);
    eng.text2[5] = "0";
    const std::vector<FieldError> errors = ValidateLayerFields(eng);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].field, "Text2(5)");
    EXPECT_EQ(errors[0].message, MustBePositiveText);
    eng.text2[5] = "0.1";
    eng.combo1Mode = 1;
    eng.check4Pause = true;
    StoreLayerFields(eng, params, ppm);
    EXPECT_EQ(params[9].PauseOrDensity, 27);
    EXPECT_EQ(params[9].EngraveMode, 1);
    EXPECT_EQ(params[9].LeadOrPause, 1);
    EXPECT_EQ(LayerCaption(9), "雕刻层1");
    EXPECT_EQ(LayerCaption(2), "切割层2");
    EXPECT_EQ(LayerDialogCaption(11), "混合层");
}

TEST(LayerFields, ValidationFollowsTheBoxesTheLayerShows)
{
    LayerParams params = DefaultLayerParams();
    struct Case {
        int layer;
        std::vector<std::string> expected; // boxes failing when every box holds "0"
    } cases[] = {
        {3, {"Text1(0)", "Text1(1)", "Text1(2)", "Text1(9)", "Text1(10)", "Text1(11)"}},
        {11, {"Text1(9)", "Text1(10)", "Text1(11)"}}, // the mixed layer's cut boxes are disabled
        {9, {"Text2(0)", "Text2(1)", "Text2(2)", "Text2(5)", "Text1(9)", "Text1(10)", "Text1(11)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        LayerParamFields f = LoadLayerFields(params, c.layer, 100);
        // Fills the boxes the layer does not show as well, so one that is wrongly checked would
        // turn up in the result. Boxes that accept 0, such as percentages and delays, never
        // appear; the three idle speeds are checked for each of these layers. The comparison also
        // fixes the order of the errors.
        for (const LayerFieldSpec& boxDef : LayerFieldTable()) FieldText(f, boxDef) = "0";
        std::vector<std::string> failed;
        for (const FieldError& e : ValidateLayerFields(f)) failed.push_back(e.field);
        EXPECT_EQ(failed, c.expected);
    }
}

} // namespace
} // namespace qx
