// GenerateJob: golden streams for the cases that matter, the layer walk, joining, filters,
// pauses, engraving sweeps, bitmaps and values beyond the encodings.
#include "job_test_util.h"

#include "job_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qx {
namespace {

using test::Concat;
using test::DefaultHeader;

// Builds small drawings in memory, runs them through test::Generate and checks the job stream in
// one of two ways. Golden tests compare exact bytes: the default header, the objects, then the end
// byte 0x27. Others pass the stream to DecodeJob and check totals such as paths, sweeps and
// millimetres. Layers are taken from LayerOrder, whose element 0 is the number of entries that
// follow. The test machine has 100 steps per mm, so a delta of 500 is 5 mm.
const std::vector<uint8_t> CutParams = {0x46, 0x64, 0x00, 0x66, 0x96, 0x00, 0x04, 0x50, 0x00,
                                        0x02, 0x23, 0x00, 0x05, 0xC4, 0x09};
const std::vector<uint8_t> TimerBlock = {0x8A, 0x03, 0x80, 0x84, 0x1E, 0x6A, 0x18, 0xC8, 0x00, 0x58, 0x00, 0x6A, 0x18};

TEST(GenerateJob, EmptyLayerOrderWritesHeaderAndEnd)
{
    Drawing d;
    const MachineSettings m = test::Machine();
    EXPECT_EQ(test::Generate(d, m), Concat({DefaultHeader(), {0x27}}));
}

TEST(GenerateJob, SingleLineGolden)
{
    Drawing d;
    const MachineSettings m = test::Machine();
    // The move to (0, 0) is a zero delta pair, so 0x17 is followed by 0x00 alone. Each half of the
    // line is 500 steps in X, 0x01F4, stored as 02 F4 01.
    test::AddPath(d, 0, {{0, 0}, {10, 0}});
    // Braking from the middle: 5 mm accelerating, 5 mm braking, then the top speed again.
    const std::vector<uint8_t> path = Concat({{0x17, 0x00}, CutParams, {0x03},
                                              {0x19, 0x02, 0xF4, 0x01, 0x29, 0x02, 0xF4, 0x01},
                                              {0x05, 0xC4, 0x09, 0x83}});
    EXPECT_EQ(test::Generate(d, m), Concat({DefaultHeader(), path, {0x27}}));
}

TEST(GenerateJob, LeadAndLagDwellsFramePath)
{
    Drawing d;
    const MachineSettings m = test::Machine();
    d.LayerPara[0].LeadOrPause = 7;
    d.LayerPara[0].LaserOffDelay = 9;
    test::AddPath(d, 0, {{0, 0}, {10, 0}});
    const auto bytes = test::Generate(d, m);
    // 0x86 carries both dwells and its place tells them apart: the lead of 7 follows 0x03 and
    // precedes the first segment, the lag of 9 comes just before 0x83.
    const std::vector<uint8_t> lead = {0x03, 0x86, 0x07, 0x19};
    const std::vector<uint8_t> lag = {0x86, 0x09, 0x83, 0x27};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), lead.begin(), lead.end()), bytes.end());
    // Comparing backwards ties the lag to the very end of the stream, whatever its length.
    EXPECT_TRUE(std::equal(lag.rbegin(), lag.rend(), bytes.rbegin()));
}

TEST(GenerateJob, WhatIsNotWritten)
{
    struct Case {
        const char* name;
        void (*build)(Drawing&);
    };
    const std::vector<Case> cases = {
        {"segment shorter than the node spacing", [](Drawing& d) { test::AddPath(d, 0, {{0, 0}, {0.05, 0}}); }},
        {"layer not output, not even its pause",
         [](Drawing& d) {
             test::AddPath(d, 0, {{0, 0}, {10, 0}});
             d.LayerPara[0].NoOutput = 1;
             d.LayerPara[0].PauseOrDensity = 1;
         }},
        {"deleted, pick-marked and shielded shapes",
         [](Drawing& d) {
             test::AddPath(d, 0, {{0, 0}, {10, 0}}, psw::Deleted);
             test::AddPath(d, 0, {{0, 0}, {10, 0}}, psw::PickMark);
             test::AddPath(d, 0, {{0, 0}, {10, 0}}, psw::Shielded);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        c.build(d);
        EXPECT_EQ(test::Generate(d, test::Machine()), Concat({DefaultHeader(), {0x27}}));
    }
}

TEST(GenerateJob, CleaningKeepsTheLastVertexOfAShortPath)
{
    // Every vertex falls within 0.08 mm of the first, but the last differs from it: one segment.
    Drawing d;
    const MachineSettings m = test::Machine();
    // The last vertex is about 0.022 mm away, less than the 0.05 mm of the two-point path that
    // WhatIsNotWritten expects to be dropped, yet here a segment is kept.
    test::AddPath(d, 0, {{0, 0}, {0.01, 0}, {0.02, 0.01}});
    const JobStats s = DecodeJob(test::Generate(d, m), m);
    EXPECT_EQ(s.paths, 1);
    EXPECT_NEAR(s.cutMm, std::hypot(0.02, 0.01), 0.005); // lengths of whole steps
}

TEST(GenerateJob, TouchingShapesJoinIntoOnePath)
{
    Drawing d;
    const MachineSettings m = test::Machine();
    test::AddPath(d, 0, {{0, 0}, {10, 0}});
    test::AddPath(d, 0, {{10.05, 0}, {10, 10}}); // within the node spacing (0.1 mm)
    test::AddPath(d, 0, {{30, 0}, {40, 0}});     // apart: a path of its own
    const auto bytes = test::Generate(d, m);
    const JobStats s = DecodeJob(bytes, m);
    EXPECT_EQ(s.paths, 2);
    ASSERT_EQ(s.parameterSets.size(), 1u);
    // The gap is cut too: the first line runs on to 10.05. The tolerance of 0.02 is below the 0.05
    // mm gap, so a join that left it out would fail.
    EXPECT_NEAR(s.cutMm, 10.05 + std::hypot(0.05, 10) + 10, 0.02);
}

TEST(GenerateJob, MixedLayerCutsEachShapeWithItsOwnLayer)
{
    Drawing d;
    const MachineSettings m = test::Machine();
    d.LayerPara[1].Power1 = 200;
    // The pause comes from the MixedLayer record and is written once, although the shapes use two
    // cut layers.
    d.LayerPara[MixedLayer].PauseOrDensity = 1;
    const int32_t a = test::AddPath(d, MixedLayer, {{0, 0}, {10, 0}});
    const int32_t b = test::AddPath(d, MixedLayer, {{10, 0}, {10, 10}});
    d.Poly(a).Layer = 0;
    d.Poly(b).Layer = 1; // touches a, but the cut layer changes: a new path
    const auto bytes = test::Generate(d, m);
    const JobStats s = DecodeJob(bytes, m);
    EXPECT_EQ(s.paths, 2);
    ASSERT_EQ(s.parameterSets.size(), 2u);
    EXPECT_EQ(s.parameterSets[1].power1, 200);
    EXPECT_EQ(s.pauses, 1);
}

TEST(GenerateJob, OnlySelectedFilterAndProgress)
{
    struct Count : JobProgress {
        int n = 0;
        void Advance() override { ++n; }
    } progress;
    Drawing d;
    const MachineSettings m = test::Machine();
    test::AddPath(d, 0, {{0, 0}, {10, 0}}, psw::Selected);
    test::AddPath(d, 0, {{20, 0}, {30, 0}});
    JobServices svc;
    svc.progress = &progress;
    const auto bytes = test::Generate(d, m, {OnlySelected, {0, 0}, 1.0f}, svc);
    EXPECT_EQ(DecodeJob(bytes, m).paths, 1);
    // Progress also counts the shape that the filter skipped: two calls for one path written.
    EXPECT_EQ(progress.n, 2);
}

TEST(GenerateJob, SpeedFactorAndLimitsLowerTheRecords)
{
    Drawing d;
    MachineSettings m = test::Machine();
    m.Limits.LimitsOn = true;
    // The limit applies before the factor. The usual top speed is 250 (2500 units in CutParams):
    // limited to 150 and divided by 1.5 it is 100. Dividing first would give 166.7, then 150 after
    // the limit, and so 1500 units.
    m.Limits.CutTopMax = 150;
    test::AddPath(d, 0, {{0, 0}, {10, 0}});
    JobOptions opt;
    opt.SpeedFactor = 1.5f;
    const auto bytes = test::Generate(d, m, opt);
    const JobStats s = DecodeJob(bytes, m);
    ASSERT_EQ(s.parameterSets.size(), 1u);
    EXPECT_EQ(s.parameterSets[0].topUnits, 1000); // 150 / 1.5 × 100 / 10
    EXPECT_EQ(s.parameterSets[0].startUnits, 53); // 8 / 1.5 × 10 = 53.3
}

TEST(GenerateJob, ClosureCompensationRunsPastTheStart)
{
    struct Case {
        const char* name;
        float comp;
        std::vector<zPoint> points;
        double cutMm;
    };
    // The perimeter is 40 mm and the compensation is added along the first side: 41, or 50 when it
    // equals that 10 mm side and ends exactly on its far corner.
    const std::vector<Case> cases = {
        {"closed square, 1 mm", 1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 41},
        {"closed square, a whole side (zero-length last segment)", 10, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 50},
        {"open path is never extended", 1, {{0, 0}, {10, 0}, {10, 10}}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        MachineSettings m = test::Machine();
        m.System.ClosureComp = c.comp;
        test::AddPath(d, 0, c.points);
        EXPECT_NEAR(DecodeJob(test::Generate(d, m), m).cutMm, c.cutMm, 1e-9);
    }
}

TEST(GenerateJob, PauseAfterCutAndEngravingLayersByBitZero)
{
    Drawing d;
    const MachineSettings m = test::Machine();
    test::AddPath(d, 0, {{0, 0}, {10, 0}});
    d.LayerPara[0].PauseOrDensity = 3; // bit 0 set
    // An engraving layer uses these fields differently: LeadOrPause holds the pause flag and
    // PauseOrDensity the line spacing, here 10 for 0.1 mm. Layer 8 has no objects, yet its pause
    // is written.
    d.LayerPara[8].LeadOrPause = 1;
    d.LayerOrder[0] = 2;
    d.LayerOrder[2] = 8;
    d.LayerPara[8].PauseOrDensity = 10;
    const auto bytes = test::Generate(d, m);
    EXPECT_EQ(DecodeJob(bytes, m).pauses, 2);
    EXPECT_EQ(bytes[bytes.size() - 2], jobop::Pause);
}

// A 20 × 0.2 mm rectangle engraved at 0.1 mm: lines 2 and 1 burn 0 … 20.
void AddEngravingRectangle(Drawing& d, uint8_t mode)
{
    zPolyLine p;
    // Element 0 is a placeholder and points count from 1, so six entries go with PointCount 5.
    p.PointXY = {{0, 0}, {0, 0}, {20, 0}, {20, 0.2}, {0, 0.2}, {0, 0}};
    p.PointCount = 5;
    p.pRECT = {20, 0, 0.2, 0};
    // A shielded outline is not cut itself but still bounds the engraving; a deleted one does not.
    p.PSW = psw::Closed | psw::Shielded;
    p.Suit = "Polyline";
    const int32_t n = AppendPolyLine(d, std::move(p));
    EngravingTag tag;
    tag.Layer = tag.Color = 8;
    tag.Index = {0, n};
    tag.Count = 1;
    d.EngTags.push_back(tag);
    d.EngTagCount = 1;
    // A positive entry on an engraving layer names a tag, a negative one a bitmap (see AddBitmap).
    // The counts here are set, not raised, so call this once per drawing.
    AddToLayer(d, 8, 1);
    d.LayerOrder[0] = 1;
    d.LayerOrder[1] = 8;
    d.LayerPara[8].PauseOrDensity = 10;
    d.LayerPara[8].EngraveMode = mode;
}

TEST(GenerateJob, BidirectionalEngravingGolden)
{
    Drawing d;
    const MachineSettings m = test::Machine();
    AddEngravingRectangle(d, 0);
    // The run-up is 30 mm at either end. Burn offsets of the right sweep count from x = -30: 3000
    // steps reach 0 and 5000 reach 20. Those of the left sweep count from 52: -3200 reaches 20 and
    // -5200 reaches 0.
    const std::vector<uint8_t> object = Concat({
        {0x17, 0x10, 0x14},                   // to (0, 0.2)
        {0x46, 0x64, 0x00, 0x66, 0x96, 0x00}, // powers, no change rate
        TimerBlock,
        {0x09, 0x06, 0x48, 0xF4},             // lead-in to x = -30
        {0x20, 0x02, 0x40, 0x1F},             // rightwards 80 mm to x = 50
        {0x8B, 0x02, 0xB8, 0x0B, 0x0B, 0x02, 0x88, 0x13},
        {0x09, 0x50, 0xF6},                   // x kept at 50, down 0.1 mm
        {0x21, 0x02, 0x40, 0x1F},             // leftwards 80 mm
        {0x8C, 0x06, 0x80, 0xF3, 0x0C, 0x06, 0xB0, 0xEB}, // from 52 = 50 + engraving buffer
        {0x0A},
    });
    EXPECT_EQ(test::Generate(d, m), Concat({DefaultHeader(), object, {0x27}}));
    EXPECT_EQ(d.EngLineCount, 2);
}

TEST(GenerateJob, UnidirectionalEngravingSweepsRightOnly)
{
    Drawing d;
    const MachineSettings m = test::Machine();
    AddEngravingRectangle(d, 1);
    const auto bytes = test::Generate(d, m);
    const JobStats s = DecodeJob(bytes, m);
    EXPECT_EQ(s.sweeps, 2);
    EXPECT_NEAR(s.burnMm, 40, 1e-9);
    // The count runs over operands as well as opcodes, so the expected stream must have no operand
    // byte equal to SweepLeft.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), jobop::SweepLeft), 0);
}

TEST(GenerateJob, EngravingObjectWithoutBurnSegmentsWritesNothing)
{
    Drawing d;
    const MachineSettings m = test::Machine();
    AddEngravingRectangle(d, 0);
    // The outline was the first polyline added, so its index is 1. Without burn segments not even
    // the move and the power records are written.
    d.Poly(1).PSW |= psw::Deleted; // the outline is gone: no scan line burns
    EXPECT_EQ(test::Generate(d, m), Concat({DefaultHeader(), {0x27}}));
}

bmpEngraving SolidBitmap()
{
    bmpEngraving b;
    b.Layer = b.Color = 9;
    b.biWidth = 4;
    b.biHeight = 2;
    b.spX = 10;
    b.spY = 10;
    b.beWidth = 4;
    b.beHeight = 2;
    blEngraving row;
    // A run is a pair of x values, so pCount 1 goes with two numbers.
    row.pX = {0, 4};
    row.pCount = 1;
    b.bmpData = {row, row, row};
    b.PSW = psw::Positive;
    return b;
}

void AddBitmap(Drawing& d, const bmpEngraving& b, int32_t density)
{
    d.BmpList.push_back(b);
    // Element 0 of BmpList is not counted, so the new bitmap's index is the size minus 1; its
    // layer entry is that index negated.
    d.BmpCount = static_cast<int32_t>(d.BmpList.size()) - 1;
    AddToLayer(d, 9, -d.BmpCount);
    d.LayerOrder[0] = 1;
    d.LayerOrder[1] = 9;
    d.LayerPara[9].PauseOrDensity = density;
}

TEST(GenerateJob, BitmapRowsAtLayerSpacing)
{
    Drawing d;
    const MachineSettings m = test::Machine();
    AddBitmap(d, SolidBitmap(), 100); // 1 mm: rows at heights 2, 1, 0
    const JobStats s = DecodeJob(test::Generate(d, m), m);
    EXPECT_EQ(s.engravingObjects, 1);
    EXPECT_EQ(s.sweeps, 3);
    EXPECT_NEAR(s.burnMm, 12, 1e-9);
}

TEST(GenerateJob, BitmapWithZeroSpacingWritesMoveParametersEndThenFrame)
{
    Drawing d;
    const MachineSettings m = test::Machine();
    bmpEngraving b = SolidBitmap();
    b.PSW |= psw::FrameCut;
    b.CLayer = 1;
    AddBitmap(d, b, 0);
    const auto bytes = test::Generate(d, m);
    // The first move goes to (1000, 1200) steps, the upper-left corner: x 10, and y 10 plus height
    // 2. With spacing 0 no sweep follows. The frame's move is -200 steps in Y, 0x38 with fill 255,
    // down to (10, 10).
    const std::vector<uint8_t> object = Concat({{0x17, 0x22, 0xE8, 0x03, 0xB0, 0x04},
                                                {0x46, 0x64, 0x00, 0x66, 0x96, 0x00}, TimerBlock, {0x0A},
                                                {0x17, 0x50, 0x38}}); // frame from the lower-left corner
    // The comparison below reads object.size() bytes after the header, so the stream must be long
    // enough first.
    ASSERT_GT(bytes.size(), DefaultHeader().size() + object.size());
    EXPECT_TRUE(std::equal(object.begin(), object.end(), bytes.begin() + static_cast<long>(DefaultHeader().size())));
    const JobStats s = DecodeJob(bytes, m);
    EXPECT_EQ(s.paths, 1);
    EXPECT_NEAR(s.cutMm, 12, 1e-9);
}

TEST(GenerateJob, DeletedBitmapIsSkipped)
{
    Drawing d;
    bmpEngraving b = SolidBitmap();
    b.PSW |= psw::Deleted;
    AddBitmap(d, b, 100);
    EXPECT_EQ(test::Generate(d, test::Machine()), Concat({DefaultHeader(), {0x27}}));
}

TEST(GenerateJob, ValuesBeyondTheEncodingsAreSplitOrClampedAndReported)
{
    Drawing d;
    MachineSettings m = test::Machine();
    d.LayerPara[0].TopSpeed = 1e6f; // 10^7 speed units: clamped to 65535
    // A compact delta ends at 16777215 steps, so this length can't go into one.
    test::AddPath(d, 0, {{0, 0}, {200000, 0}}); // 2·10^7 steps: several deltas
    JobReport report;
    const auto bytes = test::Generate(d, m, {}, {}, &report);
    EXPECT_FALSE(report.Ok());
    const JobStats s = DecodeJob(bytes, m);
    // Splitting keeps the full length, whereas clamping changes the speed. A stream is returned
    // all the same, so the caller has to ask report.Ok().
    EXPECT_NEAR(s.cutMm, 200000, 1e-6);
    EXPECT_GT(s.segmentParts, 2);
    ASSERT_EQ(s.parameterSets.size(), 1u);
    EXPECT_EQ(s.parameterSets[0].topUnits, 65535);
}

} // namespace
} // namespace qx
