// Layer list rows: texts, output order and the row moves.
#include "layer_rows.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// Checks how layer lists become rows and how rows are moved. CreateListItem derives the rows from
// the layers that have members and updates LayerOrder in the drawing, GetListItem stores an order
// chosen by the user, and MakeLayerRow formats one layer. MoveRow and DropRow work on a plain
// vector and take positions counted from 1.
std::vector<std::string> Labels(const std::vector<LayerRow>& rows)
{
    std::vector<std::string> out;
    for (const LayerRow& r : rows) out.push_back(r.label);
    return out;
}

TEST(LayerRows, MembersOnlyInLayers3And9ShowC3ThenE1)
{
    Drawing d;
    AddToLayer(d, 3, 1);
    AddToLayer(d, 9, 1);
    const auto rows = CreateListItem(d);
    EXPECT_EQ(Labels(rows), (std::vector<std::string>{"C3", "E1"}));
    // Slot 0 holds the number of layers, the layer numbers follow in output order, and the slot
    // after the last one reads 255.
    EXPECT_EQ(d.LayerOrder[0], 2);
    EXPECT_EQ(d.LayerOrder[1], 3);
    EXPECT_EQ(d.LayerOrder[2], 9);
    EXPECT_EQ(d.LayerOrder[3], 255);
}

TEST(LayerRows, UserOrderIsKeptAndNewLayersAreAppended)
{
    Drawing d;
    AddToLayer(d, 3, 1);
    AddToLayer(d, 9, 1);
    GetListItem(d, {9, 3});
    AddToLayer(d, 0, 2);
    // Layer 0 comes last despite its low number, because it gained members after the order was
    // stored.
    EXPECT_EQ(Labels(CreateListItem(d)), (std::vector<std::string>{"E1", "C3", "C0"}));
}

TEST(LayerRows, ColumnTexts)
{
    Drawing d;
    d.LayerPara[2].TopSpeed = 123.456f;
    d.LayerPara[2].Power1 = 100;
    // The pause flag lives in PauseOrDensity for a cut layer but in LeadOrPause for an engraving
    // layer.
    d.LayerPara[2].PauseOrDensity = 1;
    d.LayerPara[9].LeadOrPause = 1;
    d.LayerPara[9].NoOutput = 1;
    const LayerRow cut = MakeLayerRow(d, 2);
    EXPECT_EQ(cut.key, "L2");
    EXPECT_EQ(cut.speed, "123.46");
    // Shown as a percentage of 255: 100 / 255 = 39.2 %.
    EXPECT_EQ(cut.power, "39.2");
    EXPECT_EQ(cut.output, "是");
    EXPECT_EQ(cut.pause, "是");
    const LayerRow eng = MakeLayerRow(d, 9);
    EXPECT_EQ(eng.label, "E1");
    EXPECT_EQ(eng.output, "否");
    EXPECT_EQ(eng.pause, "是");
    const LayerRow mixed = MakeLayerRow(d, MixedLayer);
    EXPECT_EQ(mixed.label, "Cm");
    EXPECT_EQ(mixed.speed, "----");
    EXPECT_EQ(mixed.power, "----");
}

TEST(LayerRows, OrderButtonsAndDrops)
{
    struct Case {
        const char* name;
        int position;
        RowMove move;
        std::vector<int> expected;
        int newPosition;
    } cases[] = {
        {"up on first row", 1, RowMove::Up, {0, 1, 2, 3}, 1},
        {"down on last row", 4, RowMove::Down, {0, 1, 2, 3}, 4},
        {"bottom on last row", 4, RowMove::Bottom, {0, 1, 2, 3}, 4},
        {"top", 3, RowMove::Top, {2, 0, 1, 3}, 1},
        {"up", 3, RowMove::Up, {0, 2, 1, 3}, 2},
        {"down", 2, RowMove::Down, {0, 2, 1, 3}, 3},
        {"bottom", 1, RowMove::Bottom, {1, 2, 3, 0}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> rows{0, 1, 2, 3};
        // The returned position lets the caller keep the moved row selected; a move past either
        // end returns the old position.
        EXPECT_EQ(MoveRow(rows, c.position, c.move), c.newPosition);
        EXPECT_EQ(rows, c.expected);
    }
    std::vector<int> rows{0, 1, 2, 3};
    EXPECT_EQ(DropRow(rows, 1, 3), 2); // dropped on the third row: lands before it
    EXPECT_EQ(rows, (std::vector<int>{1, 0, 2, 3}));
}

} // namespace
} // namespace qx
