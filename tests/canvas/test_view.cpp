// View mapping, fitting, zooming and panning.
#include "view.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qx {
namespace {

// Checks how world points become pixels and how the view is moved. The column is ViewOriginX + X *
// scale and the row ViewOriginY - Y * scale, both rounded half to even, and ToWorld undoes this:
// pixel (20, 80) gives (20 - 10) / 0.5 = 20 and (100 - 80) / 0.5 = 40. FitView sets scale and
// origin together, Zoom changes both around the pointer, and SceneMove shifts the origin.
TEST(ViewMapping, RoundsHalvesToEvenAndInvertsY)
{
    ViewState v;
    v.ViewScale = 0.5;
    v.ViewOriginX = 10;
    v.ViewOriginY = 100;
    EXPECT_EQ(ToPixel(v, 1, 0), (PixelPoint{10, 100}));  // 10.5 -> 10
    EXPECT_EQ(ToPixel(v, 3, 0), (PixelPoint{12, 100}));  // 11.5 -> 12
    EXPECT_EQ(ToPixel(v, 0, 3), (PixelPoint{10, 98}));   // 98.5 -> 98
    const zPoint w = ToWorld(v, 20, 80);
    EXPECT_DOUBLE_EQ(w.X, 20);
    EXPECT_DOUBLE_EQ(w.Y, 40);
}

TEST(FitView, EmptyDrawingShowsTheTableWithFortyPixelMargins)
{
    ViewState v;
    FitView(v, zSize{}, 1080, 880, 1000, 600);
    // s1 = 800 / 601, s2 = 1000 / 1001: the width decides.
    EXPECT_DOUBLE_EQ(v.ViewScale, 1000.0 / 1001.0);
    EXPECT_EQ(v.ViewOriginX, 40);
    EXPECT_EQ(v.ViewOriginY, NearestPixel(40 + v.ViewScale * 600));
}

TEST(FitView, TablePanoramaHangsFromTheDrawingsTopLeftAndLeavesExtentsAlone)
{
    const zSize drawing{300, 100, 50, -20};
    // The table starts at the drawing's minx and maxy: 100 + 1300 = 1400 to the right and 50 - 900
    // = -850 down.
    const zSize table = TableExtents(drawing, 1300, 900);
    EXPECT_EQ(table.minx, 100);
    EXPECT_EQ(table.maxx, 1400);
    EXPECT_EQ(table.maxy, 50);
    EXPECT_EQ(table.miny, -850);
    ViewState v;
    FitView(v, table, 1000, 800, 1300, 900);
    EXPECT_EQ(ToPixel(v, 100, 50), (PixelPoint{40, 40}));
}

TEST(Zoom, FiveInAndFiveOutAboutOnePointReturnWithinOnePixel)
{
    ViewState v;
    v.ViewScale = 2.0;
    v.ViewOriginX = 37;
    v.ViewOriginY = 611;
    v.PointerX = 412;
    v.PointerY = 233;
    const ViewState before = v;
    const zPoint under = ToWorld(v, v.PointerX, v.PointerY);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Zoom(v, ZoomInFactor));
    const PixelPoint still = ToPixel(v, under.X, under.Y);
    EXPECT_NEAR(still.col, 412, 1);
    EXPECT_NEAR(still.row, 233, 1);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Zoom(v, ZoomOutFactor));
    EXPECT_NEAR(v.ViewOriginX, before.ViewOriginX, 1);
    EXPECT_NEAR(v.ViewOriginY, before.ViewOriginY, 1);
    EXPECT_NEAR(v.ViewScale, 2.0, 1e-12);
}

TEST(Zoom, LimitsRefuseOnlyTheFactorThatWouldGoFurther)
{
    ViewState big;
    // Already past the upper limit, as 0.0009 further down is past the lower: a factor that leads
    // back must still be accepted.
    big.ViewScale = 100001;
    EXPECT_FALSE(Zoom(big, ZoomInFactor));
    EXPECT_EQ(big.ViewScale, 100001);
    EXPECT_TRUE(Zoom(big, ZoomOutFactor));
    ViewState small;
    small.ViewScale = 0.0009;
    EXPECT_FALSE(Zoom(small, ZoomOutFactor));
    EXPECT_TRUE(Zoom(small, ZoomInFactor));
}

TEST(VisibleSteps, OnlyGridLinesInsideTheViewAndTheTable)
{
    struct Case {
        const char* name;
        double extent, from, to;
        int64_t first, last;
    } cases[] = {
        {"whole table in view", 1300, -10, 2000, 0, 26},
        {"view inside the table", 1300, 120, 260, 3, 5},
        {"reversed bounds", 1300, 260, 120, 3, 5},
        {"view beside the table", 1300, 1400, 1500, 1, 0},
        {"a huge table shows only the view", 2e9, 1e9, 1e9 + 100, 20000000, 20000002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Grid lines are numbered in steps of 50: from 120 to 260 they are 3 (at 150) to 5 (at
        // 250), and 1300 / 50 = 26 is the last on the table. An empty result is told by first
        // being greater than last, whatever the numbers.
        const StepRange r = VisibleSteps(c.extent, c.from, c.to, 50);
        if (c.first > c.last) {
            EXPECT_GT(r.first, r.last);
            continue;
        }
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.last, c.last);
    }
    EXPECT_GT(VisibleSteps(1300, NAN, 100, 50).first, VisibleSteps(1300, NAN, 100, 50).last);
}

TEST(SceneMove, ShiftsTheOriginByRoundedPixels)
{
    ViewState v;
    SceneMove(v, 10, -10);
    // 0.5 rounds to 0 and 1.5 to 2, so the X origin stays at 10 and the Y origin goes from -10 to
    // -8.
    SceneMove(v, 0.5, 1.5);
    EXPECT_EQ(v.ViewOriginX, 10);
    EXPECT_EQ(v.ViewOriginY, -8);
}

} // namespace
} // namespace qx
