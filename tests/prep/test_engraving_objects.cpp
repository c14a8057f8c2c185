// Vector engraving objects on the drawing (create, delete) and the bitmap properties.
#include "dqk_laser.h"
#include "engraving_objects.h"
#include "prep_test_util.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

using test::Members;
using test::Square;

// Creates engraving objects from selected shapes, deletes them again and edits bitmap properties,
// checking the lists in Drawing that these steps share. Tags, bitmaps and shapes are numbered from
// 1, and slot 0 of the selection list carries the bitmap being edited. Creation needs a selection,
// a spacing in the layer and a machine scale; this one gives 6400 / 24, about 266.67 steps per mm,
// so 27 steps are about 0.101 mm.
MachineSettings Machine()
{
    MachineSettings m;
    m.System.TravelPerRev = 24;
    m.System.StepsPerRevX = m.System.StepsPerRevY = 6400;
    return m;
}

// Two nested squares and a loose line, all selected; engraving layer 9 spaced by 27 steps.
Drawing NestedSquares()
{
    Drawing d = test::MakeDrawing({Square(0, 0, 20), Square(5, 5, 10), {{30, 0}, {40, 0}}});
    // Moves the shapes from the staged to the ordered list, as if their cutting order were already
    // settled.
    d.LayerIndex[0] = d.NewLayerIndex[0];
    d.NewLayerIndex = Drawing::EmptyLists();
    d.LayerPara[9].PauseOrDensity = 27;
    // Selects the two squares, shapes 1 and 2. The loose line, shape 3, stays on layer 0 as a cut
    // shape.
    SelectPolyLine(d, 1);
    SelectPolyLine(d, 2);
    return d;
}

// Stands in for a scan that finds nothing. The count is the index of the last line, so 0 would
// still mean one line and -1 means none.
struct NoLines : ScanLineMaker {
    void CreateEngraving(std::vector<EngravingLine>&, int32_t& count, EngravingTag&, std::vector<zPolyLine>&, double) override { count = -1; }
};

TEST(EngravingObjects, CreatedFromNestedShapesAndDeletedBackToCutShapes)
{
    Drawing d = NestedSquares();
    dqkLaser lib;
    // 24 mm / 6400 steps, matching Machine().
    lib.PulseWidth = 0.00375;
    LibraryScanLines lines(lib);
    ASSERT_EQ(CreateEngravingObject(d, Machine(), 9, lines), EngravingOutcome::Created);
    ASSERT_EQ(d.EngTagCount, 1);
    const EngravingTag& tag = d.EngTags[1];
    EXPECT_EQ(tag.Count, 2);
    EXPECT_EQ(tag.Layer, 9);
    // Slot 0 is unused; the member shapes follow from index 1.
    EXPECT_EQ(std::vector<int32_t>(tag.Index.begin(), tag.Index.end()), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_GT(d.EngLineCount, 0);
    EXPECT_EQ(Members(d.LayerIndex[9]), (std::vector<int32_t>{1}));
    for (const int32_t n : {1, 2}) {
        SCOPED_TRACE(n);
        // The mask includes Selected, so this also proves that creating the object deselected the
        // outlines.
        EXPECT_EQ(d.Poly(n).PSW & (psw::Shielded | psw::Outline | psw::Selected), psw::Shielded | psw::Outline);
        EXPECT_EQ(d.Poly(n).Color, 9);
    }
    EXPECT_EQ(d.SelCount, 0);
    EXPECT_EQ(d.LayerOrder[0], 2); // layers 0 and 9

    // Delete it again: the outlines are cut shapes of layer 0 once more.
    d.EngTags[1].PSW |= psw::Selected;
    // push_back lands at index 1, behind the reserved slot 0, which matches a count of 1.
    d.SelEngList.push_back(1);
    d.SelEngCount = 1;
    ASSERT_TRUE(DeleteEngravingObjects(d));
    // The tag stays in the list, marked deleted and emptied, so the count does not drop.
    EXPECT_EQ(d.EngTagCount, 1);
    EXPECT_EQ(d.EngTags[1].PSW & psw::Deleted, psw::Deleted);
    EXPECT_EQ(d.EngTags[1].Count, 0);
    EXPECT_EQ(d.LayerIndex[9][0], 0);
    for (const int32_t n : {1, 2}) {
        EXPECT_EQ(d.Poly(n).PSW & (psw::Shielded | psw::Outline), 0);
        EXPECT_EQ(d.Poly(n).Layer, 0);
        EXPECT_EQ(d.Poly(n).Color, 0);
    }
    EXPECT_EQ(d.SelEngCount, 0);
    EXPECT_FALSE(DeleteEngravingObjects(d)); // nothing selected any more
}

TEST(EngravingObjects, NothingIsCreatedWithoutSpacingOrScanLines)
{
    dqkLaser lib;
    LibraryScanLines lines(lib);
    {
        Drawing d = NestedSquares();
        d.LayerPara[9].PauseOrDensity = 0;
        EXPECT_EQ(CreateEngravingObject(d, Machine(), 9, lines), EngravingOutcome::ZeroDensity);
        // Just the placeholder at index 0: a refused creation must leave no tag behind.
        EXPECT_EQ(d.EngTags.size(), 1u);
        EXPECT_EQ(d.SelCount, 2); // the message leaves the selection alone
    }
    {
        Drawing d = NestedSquares();
        EXPECT_EQ(CreateEngravingObject(d, MachineSettings{}, 9, lines), EngravingOutcome::ZeroDensity); // no steps per rev
    }
    {
        Drawing d = NestedSquares();
        NoLines none;
        // An old count must not be mistaken for the result of this scan. Unlike the zero-density
        // outcome, this one clears the selection.
        d.EngLineCount = 5; // from an earlier preview
        EXPECT_EQ(CreateEngravingObject(d, Machine(), 9, none), EngravingOutcome::NoScanLines);
        EXPECT_EQ(d.EngTagCount, 0);
        EXPECT_EQ(d.EngTags.size(), 1u);
        EXPECT_EQ(d.SelCount, 0);
        EXPECT_EQ(d.Poly(1).PSW & psw::Shielded, 0);
        EXPECT_EQ(d.LayerIndex[9][0], 0);
    }
    {
        Drawing d = NestedSquares();
        ClearSelection(d);
        EXPECT_EQ(CreateEngravingObject(d, Machine(), 9, lines), EngravingOutcome::NothingSelected);
    }
}

TEST(BitmapProperties, KeepTheRatioValidateAndStore)
{
    Drawing d;
    bmpEngraving bmp;
    bmp.Layer = bmp.Color = 8;
    bmp.beWidth = 100;
    bmp.beHeight = 50;
    bmp.spX = 10;
    bmp.spY = 20;
    d.BmpList.push_back(bmp);
    d.BmpCount = 1;
    // Bitmap 1 is the one to edit; storing the properties sets this slot back to 0, after which
    // loading gives empty texts.
    d.SelEngList[0] = 1;

    BitmapProperties p = LoadBitmapProperties(d);
    EXPECT_EQ(p.width, "100");
    EXPECT_FALSE(p.positive);
    p.width = "40";
    EXPECT_FALSE(BitmapWidthTyped(d, p).has_value());
    // The ratio is 100 to 50, so width 40 gives height 20. With keepRatio off, the later height of
    // 30 leaves the width at 40.
    EXPECT_EQ(p.height, "20");
    EXPECT_TRUE(p.keepRatio);
    p.height = "0";
    EXPECT_EQ(BitmapHeightTyped(d, p), std::string(SizeMustBePositiveText));
    p.height = "30";
    p.keepRatio = false;
    EXPECT_FALSE(BitmapHeightTyped(d, p).has_value());
    EXPECT_EQ(p.width, "40");

    p.engravingLayer = 2;
    p.cutLayer = 5;
    p.frameCut = true;
    p.positive = true;
    StoreBitmapProperties(d, p);
    const bmpEngraving& out = d.BmpList[1];
    EXPECT_EQ(out.beWidth, 40);
    EXPECT_EQ(out.beHeight, 30);
    // Engraving layers start at 8, so choice 2 is layer 10.
    EXPECT_EQ(out.Layer, 10);
    EXPECT_EQ(out.Color, 10);
    EXPECT_EQ(out.CLayer, 5);
    EXPECT_EQ(out.PSW, psw::FrameCut | psw::Positive);
    // Left edge 10 plus the new width 40.
    EXPECT_EQ(d.DrawSize.maxx, 50);
    EXPECT_EQ(d.SelEngList[0], 0);
    EXPECT_TRUE(LoadBitmapProperties(d).width.empty());
}

TEST(EngravingObjects, PreviewRowsAndColumnsFollowTheView)
{
    Drawing d;
    d.EngLines.assign(3, EngravingLine{});
    d.EngLineCount = 2;
    d.EngLines[0].pX = {1, 3, 5, 6};
    d.EngLines[0].pCount = 4;
    d.EngLines[2].pX = {2, 4};
    d.EngLines[2].pCount = 2;
    EngravingTag tag;
    tag.miny = 10;
    // Scale 2 px/mm, origin (100, 500): line i lies at row 500 - 20 - 2 × i × 0.5.
    const std::vector<PreviewSegment> segs = EngravingPreview(d, tag, 0.5, 2, 100, 500);
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(segs[0].row, 480);
    // Crossings pair up as start and end. Column = 100 + 2 × X, so the pair 1 and 3 runs from 102
    // to 106, and the pair 5 and 6 starts at 110.
    EXPECT_EQ(segs[0].fromColumn, 102);
    EXPECT_EQ(segs[0].toColumn, 106);
    EXPECT_EQ(segs[1].fromColumn, 110);
    EXPECT_EQ(segs[2].row, 478);
    EXPECT_EQ(segs[2].toColumn, 108);
}

TEST(BitmapProperties, TheFirstSelectedBitmapIsShown)
{
    Drawing d;
    EXPECT_FALSE(ChooseBitmapForProperties(d));
    // Negative entries are bitmaps: 4 is passed over, and -2, the first negative one, puts 2 into
    // slot 0.
    d.SelEngList = {0, 4, -2, -3};
    d.SelEngCount = 3;
    EXPECT_TRUE(ChooseBitmapForProperties(d));
    EXPECT_EQ(d.SelEngList[0], 2);
    d.SelEngList = {7, 4};
    d.SelEngCount = 1;
    EXPECT_TRUE(ChooseBitmapForProperties(d));
    // With no bitmap selected the stale 7 must be reset, though the call still returns true.
    EXPECT_EQ(d.SelEngList[0], 0);
}

} // namespace
} // namespace qx
