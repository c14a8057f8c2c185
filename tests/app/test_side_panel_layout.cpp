// Side panel stacking: collapsing, re-stacking, the splitter and small screens.
#include "side_panel_layout.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// Checks the arithmetic that stacks three panels below a given top: open heights of 2955 and 3495,
// 300 for a collapsed layer list, gaps of 90, and the files taking what is left above a margin of
// 50. On a screen of 12000 with top 1000 that puts the files at 7630 with a height of 4320. Toggle
// takes 1 for the layer list, 2 for the machine control and 3 for the files.
TEST(SidePanelLayout, StartExpandsAllThreeWhenTheScreenIsHighEnough)
{
    SidePanelLayout p(12000, 1000);
    p.Start();
    EXPECT_TRUE(p.LayerList().expanded);
    EXPECT_EQ(p.LayerList().height, 2955);
    EXPECT_TRUE(p.MachineControl().expanded);
    EXPECT_EQ(p.MachineControl().top, 1000 + 2955 + 90);
    EXPECT_TRUE(p.DeviceFiles().expanded);
    EXPECT_EQ(p.DeviceFiles().top, p.MachineControl().top + 3495 + 90);
    EXPECT_EQ(p.DeviceFiles().height, 12000 - p.DeviceFiles().top - 50);
    EXPECT_EQ(p.MachineSplitterTop(), p.MachineControl().top - 100);
}

TEST(SidePanelLayout, CollapsingTheLayerListMovesTheRestUpAndGivesTheFilesTheSpace)
{
    SidePanelLayout p(12000, 1000);
    p.Start();
    const int filesBefore = p.DeviceFiles().height;
    p.Toggle(1);
    EXPECT_FALSE(p.LayerList().expanded);
    EXPECT_EQ(p.MachineControl().top, 1000 + 300 + 90);
    EXPECT_EQ(p.DeviceFiles().height, filesBefore + 2955 - 300);
    p.Toggle(1);
    EXPECT_EQ(p.LayerList().height, 2955); // its saved height
}

TEST(SidePanelLayout, SplitterDropSetsTheLayerListHeightOrLeavesItCollapsed)
{
    SidePanelLayout p(12000, 1000);
    p.Start();
    p.DropSplitter(1000 + 4000);
    EXPECT_TRUE(p.LayerList().expanded);
    EXPECT_EQ(p.LayerList().height, 4000);
    p.DropSplitter(1000 + 1300);
    EXPECT_FALSE(p.LayerList().expanded);
    EXPECT_EQ(p.MachineControl().top, 1000 + 300 + 90);
}

TEST(SidePanelLayout, ExpandingTheFilesOnASmallScreenCollapsesTheLayerListFirst)
{
    SidePanelLayout p(8000, 1000);
    p.Toggle(2); // machine control open, layer list still collapsed
    // With both open the files would start at 7630 and get 8000 - 7630 - 50 = 320. Collapsing the
    // layer list moves them to 4975, leaving 2975.
    p.Toggle(1); // layer list open: the files no longer fit
    ASSERT_TRUE(p.LayerList().expanded);
    ASSERT_FALSE(p.DeviceFiles().expanded);
    p.Toggle(3);
    EXPECT_FALSE(p.LayerList().expanded);
    EXPECT_TRUE(p.DeviceFiles().expanded);
}

} // namespace
} // namespace qx
