// Machining array settings as edited in their dialog: clamping, totals, filling the material,
// cancel.
#include "array_layout.h"
#include "machining_array.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// The fields run larger x, smaller x, larger y, smaller y: 140 − 100 = 40 and 80 − 50 = 30. The
// drawing lies away from the origin, so an edge coordinate taken for a size shows up as a wrong
// result.
const zSize Drawing40x30{140, 100, 80, 50}; // 40 mm wide, 30 mm high

TEST(MachiningArray, CountsAreClampedAndTotalsFollow)
{
    MachiningArray settings;
    int redraws = 0;
    ArrayDialog dlg(settings, Drawing40x30, 260, 200, [&] { ++redraws; });
    EXPECT_EQ(redraws, 0); // filling the boxes does not redraw
    EXPECT_EQ(dlg.text1, "1");
    EXPECT_EQ(settings.ArrayCols, 1);
    EXPECT_EQ(dlg.text6, "40");
    EXPECT_EQ(dlg.text3, "260");
    // Counts stay within 1 to 254, text without a leading number counts as 1, and trailing letters
    // are ignored. The order of the cases matters: the last one leaves 12 columns, which the total
    // width and the emptied box below rely on.
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {{"0", "1"}, {"300", "254"}, {"abc", "1"}, {"7", "7"}, {"2.5", "2"}, {"12xyz", "12"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dlg.SetText1(c.typed);
        EXPECT_EQ(dlg.text1, c.shown);
        EXPECT_EQ(std::to_string(settings.ArrayCols), c.shown);
    }
    dlg.SetText4("10");
    EXPECT_EQ(settings.ArrayColGap, 10);
    // The gap behind the last column counts too; without it the width would be 590.
    EXPECT_EQ(dlg.totalWidth, "600"); // 12 × (40 + 10)
    EXPECT_GT(redraws, 0);

    // Emptying the box to type a new count leaves it empty; leaving it empty stores 1.
    dlg.SetText1("");
    EXPECT_EQ(dlg.text1, "");
    EXPECT_EQ(settings.ArrayCols, 12);
    dlg.LeaveText1();
    EXPECT_EQ(dlg.text1, "1");
    EXPECT_EQ(settings.ArrayCols, 1);
    dlg.SetText2(" ");
    dlg.LeaveText2();
    EXPECT_EQ(dlg.text2, "1");
    dlg.SetText2("3");
    dlg.LeaveText2(); // a number stays as typed
    EXPECT_EQ(settings.ArrayRows, 3);
}

TEST(MachiningArray, AutoFillFitsTheMaterial)
{
    // Each count is the material size divided by the pitch in whole mm, cut down to a whole number
    // and held within 1 to 254. In the first case 260 / 50 = 5.2 gives 5 columns, and 30 + 5.4
    // rounds to 35, so 200 / 35 = 5.7 gives 5 rows. A pitch of 0 gives one copy.
    struct Case {
        const char* name;
        zSize draw;
        double colGap, rowGap;
        const char* materialX;
        const char* materialY;
        int16_t cols, rows;
    } cases[] = {
        {"40 mm wide with 10 mm gaps on 260 mm", Drawing40x30, 10, 5.4, "260", "200", 5, 5},
        {"no width: one column", {0, 0, 30, 0}, 0, 0, "260", "200", 1, 6},
        {"row pitch rounds to 0 mm: one row", {40, 0, 0.3, 0}, 0, 0.1, "260", "200", 6, 1},
        {"more than fits the counts", {1, 0, 1, 0}, 0, 0, "1000", "1000", 254, 254},
        {"material smaller than one copy", Drawing40x30, 0, 0, "10", "10", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachiningArray settings{0, 0, c.colGap, c.rowGap};
        ArrayDialog dlg(settings, c.draw, 0, 0);
        dlg.SetText3(c.materialX);
        dlg.SetText10(c.materialY);
        dlg.AutoFill();
        EXPECT_EQ(settings.ArrayCols, c.cols);
        EXPECT_EQ(settings.ArrayRows, c.rows);
        EXPECT_EQ(dlg.text1, std::to_string(c.cols));
    }
    MachiningArray settings{0, 0, 10, 0};
    ArrayDialog dlg(settings, Drawing40x30, 260, 200);
    dlg.AutoFill();
    EXPECT_EQ(dlg.totalWidth, "250");
}

TEST(MachiningArray, CancelRestoresTheValuesOfOpening)
{
    MachiningArray settings{3, 0, 2.5, 1};
    int redraws = 0;
    ArrayDialog dlg(settings, Drawing40x30, 260, 200, [&] { ++redraws; });
    EXPECT_EQ(settings.ArrayRows, 1); // shown and live as 1 while the dialog is open
    dlg.SetText1("9");
    dlg.SetText5("4");
    dlg.Cancel();
    // The row count goes back to the stored 0, not to the 1 shown while the dialog was open.
    EXPECT_EQ(settings, (MachiningArray{3, 0, 2.5, 1}));
    const int before = redraws;
    ArrayDialog again(settings, Drawing40x30, 260, 200, [&] { ++redraws; });
    again.SetText2("4");
    again.Confirm();
    EXPECT_EQ(settings.ArrayRows, 4);
    EXPECT_GT(redraws, before);
}

TEST(ArrayLayout, CellsOnTheCanvas)
{
    // The 40 × 30 mm drawing at 1 pixel per mm with its top-left corner at pixel (0, 0).
    const ArrayViewMapping view{1, -100, 80, 200, 150};
    // Cells hold the top-left pixels of the copies, without the drawing itself at (0, 0). With
    // gaps 10 and 5 the pitch is 50 by 35 pixels. A copy starting at 200 is already off the 200
    // pixel wide canvas, while one at −30 still shows its last 10 pixels.
    struct Case {
        const char* name;
        MachiningArray array;
        std::vector<ArrayCell> cells;
    } cases[] = {
        {"one cell: no preview", {1, 1, 5, 5}, {}},
        {"3 × 2 with gaps", {3, 2, 10, 5}, {{50, 0}, {100, 0}, {0, 35}, {50, 35}, {100, 35}}},
        {"cells beyond the canvas are left out", {6, 1, 10, 0}, {{50, 0}, {100, 0}, {150, 0}}},
        {"a negative pitch runs left, partly shown", {2, 1, -70, 0}, {{-30, 0}}},
        {"a cell wholly left of the canvas", {2, 1, -100, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArrayLayout layout = LayoutArray(c.array, Drawing40x30, view);
        EXPECT_EQ(layout.cells, c.cells);
    }
    // The width belongs to one copy, 40 pixels plus 2, and not to the two columns together, which
    // span 80.
    EXPECT_EQ(LayoutArray({2, 1, 0, 0}, Drawing40x30, view).blockWidth, 42);
    // The whole array off the canvas: nothing, however many cells.
    EXPECT_TRUE(LayoutArray({254, 254, 0, 0}, Drawing40x30, ArrayViewMapping{1, 10000, 80, 200, 150}).cells.empty());
}

} // namespace
} // namespace qx
