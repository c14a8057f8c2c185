// The output dialog's rules without widgets: rows and flags, the dragged order, box checks,
// selection-only output, job properties and the request handed to the generator and download.
#include "output_form.h"

#include "job_test_util.h"
#include "layer_fields.h"
#include "machining_array.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace qx {
namespace {

// The job tests' machine (100 steps per mm) on a 1300 × 900 mm table.
MachineSettings Machine()
{
    MachineSettings m = test::Machine();
    m.System.TableWidth = 1300;
    m.System.TableHeight = 900;
    return m;
}

// Slot 0 holds the count and the layers follow from slot 1. The array is emptied first, so slots
// behind a shorter list hold no leftovers from an earlier order. The length is not checked: the
// list has to fit into the slots after the first.
void SetOrder(Drawing& d, std::vector<uint8_t> layers)
{
    d.LayerOrder = Drawing::EmptyLayerOrder();
    d.LayerOrder[0] = static_cast<uint8_t>(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) d.LayerOrder[i + 1] = layers[i];
}

// The zSize values are given as maxx, minx, maxy, miny: {110, 10, 70, 20} spans x 10 to 110 and y
// 20 to 70. The polyline is just the box's diagonal, since the form's results here depend on its
// extents. Returns the polyline's index.
int32_t AddBox(Drawing& d, int layer, zSize box, uint8_t psw = 0)
{
    zPolyLine p;
    // Points are numbered from 1, so slot 0 gets an empty point and PointCount is 2 although the
    // vector holds three.
    p.PointXY = {zPoint{}, zPoint{box.minx, box.miny}, zPoint{box.maxx, box.maxy}};
    p.PointCount = 2;
    p.pRECT = box;
    p.PSW = psw;
    p.Layer = p.Color = static_cast<uint8_t>(layer & 7);
    const int32_t n = AppendPolyLine(d, std::move(p));
    AddToLayer(d, layer, n);
    // A selection is kept in three places: the flag on the shape, the index in SelList and the
    // separate SelCount. They have to change together.
    if (psw & psw::Selected) {
        d.SelList.push_back(n);
        d.SelCount += 1;
    }
    return n;
}

// A selected engraving object on engraving layer 1 whose one outline is polyline `outline`.
void AddSelectedTag(Drawing& d, int32_t outline)
{
    // Layer 9 is the raw number of the layer the form labels E1. The tag carries the Selected flag
    // itself; the outline polyline need not have it.
    EngravingTag tag;
    tag.Layer = 9;
    tag.PSW = psw::Selected;
    tag.Index.push_back(outline);
    tag.Count = 1;
    d.EngTags.push_back(tag);
    d.EngTagCount += 1;
}

// A selected bitmap with its lower-left corner at (x, y).
void AddSelectedBitmap(Drawing& d, double x, double y, double width, double height)
{
    bmpEngraving bmp;
    bmp.PSW = psw::Selected;
    bmp.spX = x;
    bmp.spY = y;
    bmp.beWidth = width;
    bmp.beHeight = height;
    d.BmpList.push_back(bmp);
    d.BmpCount += 1;
}

// Raw layer numbers in row order, so a whole order can be compared at once; the mixed layer
// appears as 11.
std::vector<int> Layers(const OutputForm& f)
{
    std::vector<int> out;
    for (const OutputRow& r : f.Rows()) out.push_back(r.layer);
    return out;
}

struct FormFixture : ::testing::Test {
    Drawing d;
    MachineSettings m = Machine();
    MachiningArray array;
    std::vector<std::string> stored;

    // One box of 100 × 50 mm with its top-left corner at (10, 70), and the rows C0, E1, Cm and C3
    // at indices 0 to 3. The row numbers and expected sizes in the tests below rest on these
    // values.
    FormFixture()
    {
        AddBox(d, 0, zSize{110, 10, 70, 20});
        SetOrder(d, {0, 9, MixedLayer, 3});
    }
    // Builds a new form from the fixture's present state. The form's edits go into the fixture's
    // own drawing, so they are still there when a test opens another form.
    OutputForm Open() { return OutputForm(d, m, array, stored); }
};

TEST_F(FormFixture, RowsFollowLayerOrderWithLabelsAndFlagsOfEachKind)
{
    d.LayerPara[0].PauseOrDensity = 1;
    d.LayerPara[9].NoOutput = 1;
    d.LayerPara[9].PauseOrDensity = 40; // line spacing, not a pause
    d.LayerPara[9].LeadOrPause = 1;
    d.LayerPara[3].LeadOrPause = 7; // laser lead, not a pause
    // Four rows are expected from these seven entries: neither 200 nor the 5 behind the free slot
    // may yield one.
    SetOrder(d, {0, 9, MixedLayer, 3, 200, FreeLayerSlot, 5});
    d.LayerOrder[0] = 7; // a count past the first free slot and a byte that names no layer

    const OutputForm f = Open();
    // The output flag is the inverse of the record's NoOutput, and the field behind the pause flag
    // depends on the layer kind.
    struct Row { int layer; const char* label; const char* key; bool output; bool pause; };
    const std::vector<Row> expected{
        {0, "C0", "L0", true, true}, {9, "E1", "L9", false, true}, {11, "Cm", "L11", true, false}, {3, "C3", "L3", true, false}};
    ASSERT_EQ(f.Rows().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        const OutputRow& r = f.Rows()[i];
        EXPECT_EQ(r.layer, expected[i].layer);
        EXPECT_EQ(r.Label(), expected[i].label);
        EXPECT_EQ(r.Key(), expected[i].key);
        EXPECT_EQ(r.output, expected[i].output);
        EXPECT_EQ(r.pause, expected[i].pause);
    }
    EXPECT_EQ(f.SelectedRow(), 0);
}

TEST_F(FormFixture, TogglesWriteTheRowsOwnLayerAndKeepTheShownLayer)
{
    OutputForm f = Open();
    f.SelectRow(3); // C3 shown
    // A copy taken before the first toggle; the checks below compare single fields and whole
    // records with it.
    const LayerParams before = d.LayerPara;

    f.TogglePause(1); // E1: its LeadOrPause, not a cut layer's field
    EXPECT_EQ(d.LayerPara[9].LeadOrPause, 1);
    EXPECT_EQ(d.LayerPara[9].PauseOrDensity, before[9].PauseOrDensity);
    EXPECT_TRUE(f.Rows()[1].pause);

    f.TogglePause(0); // C0: PauseOrDensity
    EXPECT_EQ(d.LayerPara[0].PauseOrDensity, 1);
    EXPECT_EQ(d.LayerPara[0].LeadOrPause, before[0].LeadOrPause);

    f.ToggleOutput(2); // Cm
    EXPECT_EQ(d.LayerPara[MixedLayer].NoOutput, 1);
    EXPECT_FALSE(f.Rows()[2].output);
    f.ToggleOutput(2);
    EXPECT_EQ(d.LayerPara[MixedLayer].NoOutput, 0);

    f.TogglePause(1);
    EXPECT_EQ(d.LayerPara[9].LeadOrPause, 0);
    EXPECT_EQ(f.SelectedRow(), 3);
    EXPECT_EQ(f.ShownLayer(), 3);
    // The toggles touched records 0, 9 and 11. The others have to equal the copy, including record
    // 3, whose row was shown all along.
    for (int layer : {1, 2, 3, 4, 5, 6, 7, 8, 10}) EXPECT_EQ(d.LayerPara[static_cast<size_t>(layer)], before[static_cast<size_t>(layer)]);
}

TEST_F(FormFixture, DroppedRowMovesAndRewritesLayerOrder)
{
    // `to` is a position in the list before the row is taken out, and 4 means behind the last row.
    // From 0 to 2, layer 0 lands before layer 11 and ends at index 1. A moved row becomes the
    // selected one, even when dropping it onto the next row leaves the order as it was; a drop on
    // itself keeps the old selection.
    struct Case { const char* name; int from; int to; std::vector<int> rows; int selected; };
    const std::vector<Case> cases{
        {"below the last row goes to the end", 0, 4, {9, 11, 3, 0}, 3},
        {"on itself changes nothing", 2, 2, {0, 9, 11, 3}, 0},
        {"onto a later row lands before it", 0, 2, {9, 0, 11, 3}, 1},
        {"onto the first row", 3, 0, {3, 0, 9, 11}, 0},
        {"onto the next row changes nothing", 1, 2, {0, 9, 11, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order is set again for each case because MoveRow rewrites it in the shared drawing.
        SetOrder(d, {0, 9, MixedLayer, 3});
        OutputForm f = Open();
        f.MoveRow(c.from, c.to);
        EXPECT_EQ(Layers(f), c.rows);
        EXPECT_EQ(f.SelectedRow(), c.selected);
        ASSERT_EQ(d.LayerOrder[0], 4);
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(d.LayerOrder[i + 1], c.rows[i]);
        // Slots 1 to 4 hold the rows, so everything from slot 5 on must still be free.
        for (size_t i = 5; i < d.LayerOrder.size(); ++i) EXPECT_EQ(d.LayerOrder[i], FreeLayerSlot);
    }
}

TEST_F(FormFixture, ParameterFrameFollowsTheSelectedRowsLayerKind)
{
    d.LayerPara[9].LayerColor = 0x00FF00;
    OutputForm f = Open();
    EXPECT_EQ(f.Frame(), ParamFrame::Cut);
    EXPECT_EQ(f.FrameTitle(), "切割层0");
    f.SelectRow(1);
    EXPECT_EQ(f.Frame(), ParamFrame::Engraving);
    EXPECT_EQ(f.FrameTitle(), "雕刻层1");
    EXPECT_EQ(f.FrameColor(), 0x00FF00);
    f.SelectRow(2);
    EXPECT_EQ(f.Frame(), ParamFrame::None);
    // Both frames are disabled for the mixed layer: their boxes store nothing.
    const LayerParams before = d.LayerPara;
    // An empty result means there is no message to show, not that a value was stored; the
    // unchanged records below prove that nothing was.
    EXPECT_EQ(f.Commit(OutputBox::CutStartSpeed, "99"), std::nullopt);
    EXPECT_EQ(f.Commit(OutputBox::EngDensity, "0.5"), std::nullopt);
    EXPECT_EQ(d.LayerPara, before);
    f.SelectRow(17); // out of range: ignored
    EXPECT_EQ(f.SelectedRow(), 2);
}

TEST_F(FormFixture, BoxChecksStoreAcceptedValuesAndRefuseOthers)
{
    struct Case {
        const char* name;
        int row;            // 0 = C0, 1 = E1
        OutputBox box;
        const char* text;
        const char* message; // nullptr: accepted
    };
    // Limits behind some of the numbers: 1e39 is above the largest float, about 3.4e38. A density
    // of 0.004 mm is 0.4 of a step at 100 steps per mm and would round to 0. A column gap of 90000
    // mm plus the 100 mm box width gives a pitch of 9,010,000 steps, above the signed 24-bit
    // maximum of 8,388,607.
    const std::vector<Case> cases{
        {"cut start speed 0", 0, OutputBox::CutStartSpeed, "0", MustBePositiveText},
        {"cut top speed negative", 0, OutputBox::CutTopSpeed, "-3", MustBePositiveText},
        {"cut accel not a number", 0, OutputBox::CutAccel, "abc", MustBePositiveText},
        {"speed beyond a float", 0, OutputBox::CutTopSpeed, "1e39", MustBePositiveText},
        {"cut power above 100", 0, OutputBox::CutPower1, "100.01", MustBePercentText},
        {"cut ramp negative", 0, OutputBox::CutRamp2, "-1", MustBePercentText},
        {"cut lead above 255", 0, OutputBox::CutLead, "256", ByteRangeTipText},
        {"cut off delay empty", 0, OutputBox::CutOffDelay, "", ByteRangeTipText},
        {"engraving speed above 100 is fine", 1, OutputBox::EngTopSpeed, "150", nullptr},
        {"engraving start speed 0", 1, OutputBox::EngStartSpeed, "0", MustBePositiveText},
        {"engraving power above 100", 1, OutputBox::EngPower2, "101", MustBePercentText},
        {"density 0", 1, OutputBox::EngDensity, "0", MustBePositiveText},
        {"density under half a step", 1, OutputBox::EngDensity, "0.004", MustBePositiveText},
        {"idle accel 0", 0, OutputBox::IdleAccel, "0", MustBePositiveText},
        {"gap not a number", 0, OutputBox::ExtraRowGap, "x", NumberRequiredText},
        {"gap beyond 24-bit steps", 0, OutputBox::ExtraColGap, "90000", PitchTooLargeText},
    };
    d.LayerPara[9].PauseOrDensity = 10; // a density box showing 0.1 mm
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputForm f = Open();
        f.SelectRow(c.row);
        // Taken anew for each case, because the accepted speed of 150 stays in the drawing for the
        // cases after it.
        const LayerParams before = d.LayerPara;
        const std::string shown = f.Text(c.box);
        const auto message = f.Commit(c.box, c.text);
        if (c.message) {
            ASSERT_TRUE(message.has_value());
            EXPECT_EQ(*message, c.message);
            EXPECT_EQ(d.LayerPara, before);
            // After a refusal the box shows the stored value again, not the rejected text.
            EXPECT_EQ(f.Text(c.box), shown);
        } else {
            EXPECT_EQ(message, std::nullopt);
        }
    }
}

TEST_F(FormFixture, AcceptedValuesLandInTheRightRecordField)
{
    OutputForm f = Open();
    EXPECT_EQ(f.Commit(OutputBox::CutStartSpeed, "12.5"), std::nullopt);
    EXPECT_EQ(f.Commit(OutputBox::CutPower1, "10"), std::nullopt);
    EXPECT_EQ(f.Commit(OutputBox::CutRamp1, "100"), std::nullopt);
    EXPECT_EQ(f.Commit(OutputBox::CutLead, "12.5"), std::nullopt); // halves to even
    EXPECT_EQ(f.Commit(OutputBox::CutOffDelay, "255"), std::nullopt);
    EXPECT_EQ(f.Commit(OutputBox::IdleTopSpeed, "400"), std::nullopt);
    EXPECT_FLOAT_EQ(d.LayerPara[0].StartSpeed, 12.5f);
    // Percent maps to a byte as value × 255 / 100, rounded: 10 % is 25.5 and becomes 26, 100 %
    // becomes 255, and 20 % below is exactly 51.
    EXPECT_EQ(d.LayerPara[0].Power1, 26);
    EXPECT_EQ(d.LayerPara[0].Ramp1, 255);
    EXPECT_EQ(d.LayerPara[0].LeadOrPause, 12);
    EXPECT_EQ(d.LayerPara[0].LaserOffDelay, 255);
    // The idle boxes write to the mixed layer's record, whichever cut layer is shown.
    EXPECT_FLOAT_EQ(d.LayerPara[MixedLayer].TopSpeed, 400.0f);
    EXPECT_FLOAT_EQ(d.LayerPara[3].StartSpeed, DefaultLayerRecord(3).StartSpeed);

    f.SelectRow(1);
    EXPECT_EQ(f.Commit(OutputBox::EngDensity, "0.05"), std::nullopt);
    // Density is stored in motor steps: 0.05 mm × 100 steps per mm = 5.
    EXPECT_EQ(d.LayerPara[9].PauseOrDensity, 5);
    EXPECT_EQ(f.Text(OutputBox::EngDensity), "0.05");
    EXPECT_EQ(f.Commit(OutputBox::EngPower1, "20"), std::nullopt);
    EXPECT_EQ(d.LayerPara[9].Power1, 51);
    // A mode of 3 is stored as 1, and the form reports the stored value rather than the requested
    // one.
    f.SetEngraveMode(3);
    EXPECT_EQ(d.LayerPara[9].EngraveMode, 1);
    EXPECT_EQ(f.EngraveMode(), 1);
}

TEST_F(FormFixture, DisplayedValuesReadBackWithoutLoss)
{
    // Every power byte shown as percent with two decimals commits back to the same byte.
    OutputForm f = Open();
    // Neighbouring bytes lie about 0.39 % apart, while rounding to two decimals shifts a value by
    // at most 0.005 %, so the nearest byte is still the original one.
    for (int b = 0; b < 256; ++b) {
        d.LayerPara[0].Power2 = static_cast<uint8_t>(b);
        const std::string shown = f.Text(OutputBox::CutPower2);
        // Committing the text a box already shows stores nothing, so the record is first moved to
        // a neighbouring byte. Flipping the lowest bit stays within 0 to 255 and always gives a
        // different value.
        d.LayerPara[0].Power2 = static_cast<uint8_t>(b ^ 1); // make the commit store it
        ASSERT_EQ(f.Commit(OutputBox::CutPower2, shown), std::nullopt) << b;
        EXPECT_EQ(d.LayerPara[0].Power2, b) << shown;
    }
    // A density finer than the two-decimal display survives a box left untouched.
    m.System.StepsPerRevY = 3333; // 333.3 steps per mm; scan lines are spaced along Y
    d.LayerPara[9].PauseOrDensity = 7;
    OutputForm g = Open();
    g.SelectRow(1);
    EXPECT_EQ(g.Text(OutputBox::EngDensity), "0.02"); // 7 Y steps, not 7 X steps (0.07)
    // An untouched box must not count as an edit either, so the undo count has to stay the same.
    const int32_t changesBefore = d.UndoCount;
    EXPECT_EQ(g.Commit(OutputBox::EngDensity, g.Text(OutputBox::EngDensity)), std::nullopt);
    EXPECT_EQ(d.LayerPara[9].PauseOrDensity, 7);
    EXPECT_EQ(d.UndoCount, changesBefore);
}

TEST(OutputJobName, KeepsAtMostSixteenPrintableOneByteCharacters)
{
    struct Case { const char* typed; const char* kept; };
    // Characters that do not qualify are dropped, not replaced, and the rest close up. The literal
    // with \x7f is split in two because the following c would otherwise be read as another hex
    // digit.
    const std::vector<Case> cases{
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},
        {"001", "001"},
        {"切割A1", "A1"},
        {"a\tb\x7f" "c", "abc"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CleanJobName(c.typed), c.kept) << c.typed;
}

TEST_F(FormFixture, DefaultNameCountsAndGapsOnOpening)
{
    // The names are stored padded. The default name is the next free number, and the later clash
    // on "002" shows that a typed name is compared without regard to the padding.
    stored = {PadJobName("001"), PadJobName("002"), PadJobName("003")};
    array.ArrayRows = 0;
    array.ArrayCols = 4;
    array.ArrayRowGap = 2.5;
    array.ArrayColGap = 1;
    OutputForm f = Open();
    EXPECT_EQ(f.Name(), "004");
    EXPECT_EQ(f.Repeat(), 1);
    EXPECT_EQ(f.ArrayRows(), 1); // 0 shows as 1
    EXPECT_EQ(f.ArrayCols(), 4);
    EXPECT_EQ(f.Text(OutputBox::ExtraRowGap), "2.5");
    EXPECT_EQ(f.Text(OutputBox::ExtraColGap), "1");

    // Counts are held within 1 to 255, as each travels in one header byte: 257 cut down to a byte
    // would turn into 1.
    f.SetArrayRows(257);
    f.SetRepeat(0);
    f.SetArrayCols(-3);
    EXPECT_EQ(f.ArrayRows(), 255);
    EXPECT_EQ(f.Repeat(), 1);
    EXPECT_EQ(f.ArrayCols(), 1);

    // None of these characters is kept, so the name ends up empty. Confirm makes the check itself
    // and does not rely on the disabled button.
    f.SetName("切割");
    EXPECT_FALSE(f.ConfirmEnabled());
    EXPECT_EQ(f.Confirm(stored).check, ConfirmCheck::NameEmpty);
    f.SetName("002");
    EXPECT_TRUE(f.ConfirmEnabled());
    EXPECT_EQ(f.Confirm(stored).check, ConfirmCheck::NameTaken);
}

TEST_F(FormFixture, SelectedOnlyNeedsASelectionOfAnyKind)
{
    OutputForm f = Open();
    EXPECT_EQ(f.SetSelectedOnly(true), std::string(NothingSelectedText));
    EXPECT_FALSE(f.SelectedOnly());
    EXPECT_FALSE(f.CornerEnabled());

    // A selected bitmap alone is a selection.
    AddSelectedBitmap(d, 200, 300, 50, 10);
    EXPECT_TRUE(HasOutputSelection(d));
    // Bitmaps are numbered from 1. This one keeps its Selected flag, but Deleted outweighs it.
    d.BmpList[1].PSW |= psw::Deleted;
    EXPECT_FALSE(HasOutputSelection(d));

    // So is an engraving object whose tag is marked.
    const int32_t outline = AddBox(d, 0, zSize{40, 30, 500, 480}, psw::Outline | psw::Shielded);
    AddSelectedTag(d, outline);
    EXPECT_TRUE(HasOutputSelection(d));
}

TEST_F(FormFixture, CornerChoosesTheExtentsAndTheFilterFollowsTheBox)
{
    // This box covers x 250 to 300 and y 380 to 400, the outline x 30 to 40 and y 480 to 500, the
    // bitmap x 500 to 520 and y 100 to 105. Together they span 490 × 400 mm; with the fixture's
    // unselected box the whole drawing spans 510 × 480 mm.
    AddBox(d, 1, zSize{300, 250, 400, 380}, psw::Selected);
    const int32_t outline = AddBox(d, 0, zSize{40, 30, 500, 480}, psw::Outline | psw::Shielded);
    AddSelectedTag(d, outline);
    AddSelectedBitmap(d, 500, 100, 20, 5);

    OutputForm f = Open();
    // Whole drawing: every live shape and bitmap, the whole-drawing filter.
    EXPECT_EQ(f.Filter().mask, WholeDrawing.mask);
    // The start is the top-left corner, the smallest x and the largest y, because y grows upwards.
    EXPECT_DOUBLE_EQ(f.Start().X, 10);
    EXPECT_DOUBLE_EQ(f.Start().Y, 500);
    f.SetCorner(StartCorner::SelectionTopLeft); // disabled: ignored
    EXPECT_EQ(f.Corner(), StartCorner::DrawingTopLeft);

    ASSERT_EQ(f.SetSelectedOnly(true), std::nullopt);
    // The box decides which shapes are output and the corner which extents are used. Ticking the
    // box changes the filter at once but leaves start and spacing on the whole drawing.
    EXPECT_EQ(f.Filter().mask, OnlySelected.mask);
    EXPECT_EQ(f.Filter().match, OnlySelected.match);
    EXPECT_DOUBLE_EQ(f.Start().X, 10); // still the whole drawing's corner
    EXPECT_EQ(f.RowSpacingText(), "480");
    EXPECT_EQ(f.ColSpacingText(), "510");

    f.SetCorner(StartCorner::SelectionTopLeft);
    // Shape, engraving outline and bitmap together.
    EXPECT_DOUBLE_EQ(f.Extents().minx, 30);
    EXPECT_DOUBLE_EQ(f.Extents().maxx, 520);
    EXPECT_DOUBLE_EQ(f.Extents().miny, 100);
    EXPECT_DOUBLE_EQ(f.Extents().maxy, 500);
    EXPECT_EQ(f.RowSpacingText(), "400");
    EXPECT_EQ(f.ColSpacingText(), "490");
    EXPECT_EQ(f.Filter().mask, OnlySelected.mask);

    f.SetCorner(StartCorner::DrawingTopLeft);
    EXPECT_DOUBLE_EQ(f.Extents().minx, 10);
    EXPECT_EQ(f.Filter().mask, OnlySelected.mask);

    f.SetCorner(StartCorner::SelectionTopLeft);
    // Clearing the box also drops the selection corner, so the extents return to the whole drawing
    // without another SetCorner.
    ASSERT_EQ(f.SetSelectedOnly(false), std::nullopt);
    EXPECT_DOUBLE_EQ(f.Extents().minx, 10);
    EXPECT_EQ(f.Filter().mask, WholeDrawing.mask);
}

TEST_F(FormFixture, ConfirmHandsOverTheRequest)
{
    array.ArrayRows = 3;
    array.ArrayCols = 2;
    OutputForm f = Open();
    f.SetName("job-A");
    f.SetRepeat(2);
    ASSERT_EQ(f.Commit(OutputBox::ExtraRowGap, "5"), std::nullopt);
    ASSERT_EQ(f.Commit(OutputBox::ExtraColGap, "2.5"), std::nullopt);

    const ConfirmResult r = f.Confirm(stored);
    ASSERT_EQ(r.check, ConfirmCheck::Ready);
    EXPECT_EQ(r.request.name, "job-A");
    EXPECT_EQ(r.request.options.filter.mask, WholeDrawing.mask);
    EXPECT_DOUBLE_EQ(r.request.options.start.X, 10);
    EXPECT_DOUBLE_EQ(r.request.options.start.Y, 70);
    EXPECT_FALSE(r.exceedsTable);

    // What the header then carries: counts and pitches of 50 + 5 and 100 + 2.5 mm.
    const auto h = DownloadHeader(r.request.name, r.request.props, m.PulsePerMmX(), m.PulsePerMmY());
    // The name starts at byte 2 and a shorter one is followed by zero. Bytes 18 to 20 hold repeat,
    // rows and columns.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&h[2]), 5), "job-A");
    EXPECT_EQ(h[7], 0);
    EXPECT_EQ(h[18], 2);
    EXPECT_EQ(h[19], 3);
    EXPECT_EQ(h[20], 2);
    // Pitches take three bytes, lowest first, in steps: 55 mm × 100 = 5500 for the rows, 102.5 mm
    // × 100 = 10250 for the columns.
    EXPECT_EQ(h[21] | h[22] << 8 | h[23] << 16, 5500);
    EXPECT_EQ(h[24] | h[25] << 8 | h[26] << 16, 10250);
}

TEST_F(FormFixture, ConfirmRefusals)
{
    {
        Drawing empty;
        // A layer in the order gives a row, but without any shapes there is still nothing to
        // output.
        SetOrder(empty, {0});
        const OutputForm f(empty, m, array, stored);
        EXPECT_EQ(f.Confirm(stored).check, ConfirmCheck::NothingToOutput);
    }
    {
        // A gap typed against the small selection no longer fits the whole drawing's height.
        d.Poly(1).PSW |= psw::Selected;
        d.SelList.push_back(1);
        d.SelCount = 1;
        AddBox(d, 1, zSize{20, 10, 80000, 0});
        OutputForm f = Open();
        ASSERT_EQ(f.SetSelectedOnly(true), std::nullopt);
        f.SetCorner(StartCorner::SelectionTopLeft);
        // Against the 50 mm selection the pitch is 83050 mm or 8,305,000 steps, which fits. The
        // whole drawing is 80000 mm high, making 16,300,000 steps. The gap is not checked again
        // when the corner changes, so Confirm has to test the pitch against the extents then in
        // force.
        ASSERT_EQ(f.Commit(OutputBox::ExtraRowGap, "83000"), std::nullopt);
        EXPECT_EQ(f.Confirm(stored).check, ConfirmCheck::Ready);
        f.SetCorner(StartCorner::DrawingTopLeft);
        EXPECT_EQ(f.Confirm(stored).check, ConfirmCheck::PitchTooLarge);
    }
}

TEST_F(FormFixture, ArrayLargerThanTheTableIsFlagged)
{
    // The drawing is 100 × 50 mm on a 1300 × 900 mm table.
    struct Case { int rows; int cols; double rowGap; double colGap; bool exceeds; };
    // The array's size is (count − 1) × (size + gap) + size, without a gap behind the last copy.
    // With 12 columns and a 9 mm gap, counting that last gap would give 1308 mm and a false
    // warning. Filling the table exactly, 18 × 50 = 900 mm, is still allowed.
    const std::vector<Case> cases{
        {1, 1, 0, 0, false},
        {18, 1, 0, 0, false},   // 900 mm exactly
        {19, 1, 0, 0, true},
        {1, 13, 0, 1000, true}, // the gaps count between copies
        {1, 12, 0, 9, false},   // 11 × 109 + 100 = 1299 mm
        {1, 12, 0, 10, true},   // 1310 mm
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
        OutputForm f = Open();
        f.SetArrayRows(c.rows);
        f.SetArrayCols(c.cols);
        ASSERT_EQ(f.Commit(OutputBox::ExtraRowGap, std::to_string(c.rowGap)), std::nullopt);
        ASSERT_EQ(f.Commit(OutputBox::ExtraColGap, std::to_string(c.colGap)), std::nullopt);
        EXPECT_EQ(f.ArrayExceedsTable(), c.exceeds);
        EXPECT_EQ(f.Confirm(stored).exceedsTable, c.exceeds);
    }
    // With 255 rows the array is 12750 mm high and would be flagged on the real table, so a size
    // of 0 must mean no limit.
    m.System.TableWidth = 0; // a table of unknown size warns about nothing
    m.System.TableHeight = 0;
    OutputForm f = Open();
    f.SetArrayRows(255);
    EXPECT_FALSE(f.ArrayExceedsTable());
}

TEST(OutputJobTime, ShowsHoursMinutesSeconds)
{
    EXPECT_EQ(JobTimeText(0), "0:00:00");
    EXPECT_EQ(JobTimeText(3725.4), "1:02:05");
    // Seconds are rounded before they are split into fields; otherwise 59.5 would show as 0:00:60.
    // Negative values and NaN are shown as zero.
    EXPECT_EQ(JobTimeText(59.5), "0:01:00");
    EXPECT_EQ(JobTimeText(-3), "0:00:00");
    EXPECT_EQ(JobTimeText(std::numeric_limits<double>::quiet_NaN()), "0:00:00");
}

} // namespace
} // namespace qx
