// Layer lists, selection bookkeeping, layer order and the reset of a drawing.
#include "drawing.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// Slot 0 of PointXY is a filler, so two vertices need a vector of three with PointCount 2. The low
// three bits of layer pick the list: 5 goes to list 5, while 36 & 7 puts an engraving outline in
// list 4.
int32_t AddLine(Drawing& d, uint8_t layer)
{
    zPolyLine p;
    p.PointXY = {{}, {0, 0}, {1, 1}};
    p.PointCount = 2;
    p.Layer = p.Color = layer;
    const int32_t n = AppendPolyLine(d, p);
    AddToLayer(d, layer & 7, n);
    return n;
}

TEST(LayerLists, AddFindAndPackKeepOrder)
{
    Drawing d;
    for (int i = 0; i < 4; ++i) AddLine(d, 5);
    // Slot 0 of a layer list holds the count, here 4; the polyline numbers follow in the order
    // they were added.
    EXPECT_EQ(d.List(5), (LayerList{4, 1, 2, 3, 4}));
    EXPECT_EQ(FindInList(d.List(5), 3, 4), 3);
    EXPECT_EQ(FindInList(d.List(5), 9, 4), 9); // not found: the value itself
    EXPECT_EQ(FindInList(d.List(5), 4, 3), 4); // beyond count is not searched

    // Setting Deleted leaves the list as it is. PackLayerList then drops the 2, and the surviving
    // polylines keep their numbers.
    d.Poly(2).PSW |= psw::Deleted;
    PackLayerList(d, 5);
    EXPECT_EQ(d.List(5), (LayerList{3, 1, 3, 4}));
}

TEST(LayerLists, PackEngravingLayerChecksTagsAndBitmaps)
{
    Drawing d;
    d.EngTags.resize(3);
    d.EngTagCount = 2;
    d.BmpList.resize(2);
    d.BmpCount = 1;
    // The sign tells the kinds apart: positive entries are tag numbers, negative ones bitmap
    // numbers, so -1 means BmpList[1].
    for (int32_t m : {1, -1, 2, 7}) AddToLayer(d, 9, m); // 7 names no tag
    d.EngTags[2].PSW = psw::Deleted;
    PackLayerList(d, 9);
    EXPECT_EQ(d.List(9), (LayerList{2, 1, -1}));
    d.BmpList[1].PSW = psw::Deleted;
    PackLayerList(d, 9);
    EXPECT_EQ(d.List(9), (LayerList{1, 1}));
}

TEST(Selection, OutlineOnEngravingLayerTakesSelectionColourThenItsLayerPen)
{
    Drawing d;
    const int32_t outline = AddLine(d, static_cast<uint8_t>(2 * 16 + 4)); // engraving layer 9, cut layer 4
    const int32_t cut = AddLine(d, 6);
    // AddLine left Color at 36. The upper four bits of 36 hold 2, which gives pen 9.
    d.Poly(outline).Color = ColorFromLayer(d.Poly(outline).Layer);
    EXPECT_EQ(d.Poly(outline).Color, 9);
    SelectPolyLine(d, outline);
    SelectPolyLine(d, cut);
    EXPECT_EQ(d.Poly(outline).Color, SelectionColor);
    EXPECT_TRUE(d.Poly(cut).PSW & psw::Selected);
    EXPECT_EQ(d.SelCount, 2);
    ClearSelection(d);
    EXPECT_EQ(d.Poly(outline).Color, 9);
    EXPECT_EQ(d.Poly(cut).Color, 6);
    EXPECT_FALSE(d.Poly(cut).PSW & psw::Selected);
    EXPECT_EQ(d.SelCount, 0);
    EXPECT_EQ(d.SelList.size(), 1u);
}

TEST(LayerOrder, KeepsListedLayersAndAppendsTheRestIncludingAllTwelve)
{
    Drawing d;
    d.LayerOrder = Drawing::EmptyLayerOrder();
    // Slot 0 is the count, so the layers listed are 7, 2 and 200.
    d.LayerOrder[0] = 3;
    d.LayerOrder[1] = 7;
    d.LayerOrder[2] = 2; // empty now: dropped
    d.LayerOrder[3] = 200; // no such layer: dropped
    for (int layer = 0; layer < LayerCount; ++layer) AddToLayer(d, layer, 1);
    d.List(2) = {0};
    // Of those three, 7 stays in front and the ten other filled layers follow in rising order,
    // making 11.
    RebuildLayerOrder(d);
    const LayerOrderBytes expected{11, 7, 0, 1, 3, 4, 5, 6, 8, 9, 10, 11, FreeLayerSlot};
    EXPECT_EQ(d.LayerOrder, expected);

    AddToLayer(d, 2, 1);
    RebuildLayerOrder(d);
    EXPECT_EQ(d.LayerOrder[0], 12);
    EXPECT_EQ(d.LayerOrder[12], 2); // the twelfth layer is never dropped
}

TEST(ResetDrawing, EmptiesEveryCollection)
{
    Drawing d;
    AddLine(d, 1);
    SelectPolyLine(d, 1);
    d.EngTags.resize(2);
    d.EngTagCount = 1;
    d.BmpList.resize(2);
    d.BmpCount = 1;
    d.UndoCount = 4;
    d.LayerOrder[0] = 1;
    d.LayerOrder[1] = 1;
    ResetDrawing(d);
    EXPECT_EQ(d.PolyCount, 0);
    // Slot 0 survives the reset, so numbering can start at 1 again.
    EXPECT_EQ(d.PolyLines.size(), 1u);
    EXPECT_EQ(d.EngTagCount + d.BmpCount + d.SelCount + d.UndoCount, 0);
    EXPECT_EQ(d.List(1), (LayerList{0}));
    EXPECT_EQ(d.LayerOrder, Drawing::EmptyLayerOrder());
}

} // namespace
} // namespace qx
