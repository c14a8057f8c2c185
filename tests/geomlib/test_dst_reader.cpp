// DST stitch files: step decoding, runs between jumps, colour changes and damaged files.
#include "import_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

namespace qx {
namespace {

using test::Bytes;
using test::Imported;

using Record = std::array<uint8_t, 3>;

constexpr Record EndCode{0x00, 0x00, 0xF3};
constexpr Record Jump0{0x00, 0x00, 0x83};
constexpr Record ColourChange{0x00, 0x00, 0xC3};
constexpr Record StitchX10{0x05, 0x00, 0x03}; // X +1 +9

// A DST file: the 512-byte header with the stitch count (records after the header), then records.
std::string Dst(const std::vector<Record>& records, long long stitchCount = -1)
{
    std::string header(512, ' ');
    char lines[64];
    const int n = std::snprintf(lines, sizeof lines, "LA:test            \rST:%7lld\rCO:  0\r",
                                stitchCount < 0 ? static_cast<long long>(records.size()) : stitchCount);
    header.replace(0, static_cast<size_t>(n), lines, static_cast<size_t>(n));
    for (const Record& r : records) header.append(reinterpret_cast<const char*>(r.data()), 3);
    return header;
}

Imported Read(const std::string& file)
{
    Imported r;
    r.result = test::TestLib().openDST(Bytes(file), r.polys, r.count);
    return r;
}

// A stitch moving by (dx, dy) in 0.1 mm, for |dx|, |dy| ≤ 121.
Record Stitch(int dx, int dy, uint8_t kind = 0x03)
{
    Record r{0, 0, kind};
    // Balanced ternary digits with weights 1, 3, 9, 27, 81: where each digit's bits are.
    const struct {
        int weight;
        int byte;
        int xPlus, xMinus, yPlus, yMinus;
    } digits[] = {{1, 0, 0, 1, 7, 6}, {3, 1, 0, 1, 7, 6}, {9, 0, 2, 3, 5, 4}, {27, 1, 2, 3, 5, 4}, {81, 2, 2, 3, 5, 4}};
    int restX = dx;
    int restY = dy;
    for (int i = 4; i >= 0; --i) {
        const auto& d = digits[i];
        // Pick -1, 0 or +1 for this weight so the remainder fits the smaller weights.
        const int lower = (d.weight - 1) / 2;
        const auto digit = [&](int& rest) {
            if (rest > lower) {
                rest -= d.weight;
                return 1;
            }
            if (rest < -lower) {
                rest += d.weight;
                return -1;
            }
            return 0;
        };
        const int tx = digit(restX);
        const int ty = digit(restY);
        auto& byte = r[static_cast<size_t>(d.byte)];
        if (tx > 0) byte = static_cast<uint8_t>(byte | (1 << d.xPlus));
        if (tx < 0) byte = static_cast<uint8_t>(byte | (1 << d.xMinus));
        if (ty > 0) byte = static_cast<uint8_t>(byte | (1 << d.yPlus));
        if (ty < 0) byte = static_cast<uint8_t>(byte | (1 << d.yMinus));
    }
    return r;
}

TEST(OpenDst, EveryStepBitMovesByItsWeight)
{
    struct Row {
        int byte;
        int bit;
        int dx;
        int dy;
    };
    const Row rows[] = {{0, 0, 1, 0},   {0, 1, -1, 0},  {0, 2, 9, 0},   {0, 3, -9, 0},  {0, 4, 0, -9},  {0, 5, 0, 9},
                        {0, 6, 0, -1},  {0, 7, 0, 1},   {1, 0, 3, 0},   {1, 1, -3, 0},  {1, 2, 27, 0},  {1, 3, -27, 0},
                        {1, 4, 0, -27}, {1, 5, 0, 27},  {1, 6, 0, -3},  {1, 7, 0, 3},   {2, 2, 81, 0},  {2, 3, -81, 0},
                        {2, 4, 0, -81}, {2, 5, 0, 81}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "byte " << row.byte + 1 << " bit " << row.bit);
        Record step{0, 0, 0x03};
        step[static_cast<size_t>(row.byte)] = static_cast<uint8_t>(step[static_cast<size_t>(row.byte)] | (1 << row.bit));
        const Imported r = Read(Dst({Stitch(0, 0), step, EndCode}));
        ASSERT_EQ(r.count, 1);
        ASSERT_EQ(r[1].PointCount, 2);
        EXPECT_DOUBLE_EQ(r[1].PointXY[2].X, row.dx / 10.0);
        EXPECT_DOUBLE_EQ(r[1].PointXY[2].Y, row.dy / 10.0);
    }
}

TEST(OpenDst, JumpSplitsRunsAndEndCodeSlotIsRemoved)
{
    const Imported r = Read(Dst({StitchX10, StitchX10, Jump0, Stitch(0, 5), EndCode}));
    ASSERT_TRUE(r.result.Ok());
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r[1].Suit, "Polyline");
    EXPECT_EQ(r[1].Layer, 0);
    ASSERT_EQ(r[1].PointCount, 2);
    EXPECT_DOUBLE_EQ(r[1].PointXY[1].X, 1.0);
    EXPECT_DOUBLE_EQ(r[1].PointXY[2].X, 2.0);
    ASSERT_EQ(r[2].PointCount, 1);
    EXPECT_DOUBLE_EQ(r[2].PointXY[1].X, 2.0);
    EXPECT_DOUBLE_EQ(r[2].PointXY[1].Y, 0.5);
}

TEST(OpenDst, JumpAfterASingleStitchContinuesTheRun)
{
    const Imported r = Read(Dst({StitchX10, Stitch(30, 0, 0x83), StitchX10, StitchX10, EndCode}));
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[1].PointCount, 3);
    EXPECT_DOUBLE_EQ(r[1].PointXY[2].X, 5.0); // the jump's step is kept
}

TEST(OpenDst, ClosedRunIsMarkedAtTheJump)
{
    const Imported r = Read(Dst({Stitch(0, 0), Stitch(50, 0), Stitch(0, 50), Stitch(-50, -50), Jump0, EndCode}));
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[1].PSW, psw::Closed);
    EXPECT_EQ(r[1].PointCount, 4);
}

TEST(OpenDst, ColourChangesRaiseTheLayerAndCycleThroughCutLayers)
{
    const Imported empty = Read(Dst({ColourChange, ColourChange, ColourChange, EndCode}));
    EXPECT_EQ(empty.count, 0); // the empty polyline is removed at the end

    std::vector<Record> recs = {StitchX10, StitchX10};
    for (int i = 0; i < 9; ++i) recs.push_back(ColourChange);
    recs.insert(recs.end(), {StitchX10, StitchX10, ColourChange, StitchX10, StitchX10, EndCode});
    const Imported r = Read(Dst(recs));
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r[1].Layer, 0);
    EXPECT_EQ(r[2].Layer, 1); // 9 changes: layer 9 folds to 1, never engraving bits
    EXPECT_EQ(r[2].Color, 1);
    EXPECT_EQ(r[3].Layer, 2);
}

TEST(OpenDst, CutOffFileIsAPartialReadThatSaysWhere)
{
    const std::string full = Dst({StitchX10, StitchX10, Jump0, StitchX10, StitchX10, EndCode});
    const Imported r = Read(full.substr(0, 512 + 3 * 4 + 1));
    EXPECT_EQ(r.result.status, ImportStatus::Partial);
    EXPECT_TRUE(r.HasMessage("record 4 of 6")) << r.result.messages.front();
    EXPECT_EQ(r.count, 1); // the run before the jump; the open run has one stitch
}

TEST(OpenDst, AbsurdStitchCountReadsWhatIsThere)
{
    const Imported r = Read(Dst({StitchX10, StitchX10, EndCode}, 1000000000));
    EXPECT_EQ(r.result.status, ImportStatus::Partial);
    EXPECT_EQ(r.count, 1);
}

// A count of -3.3e48 was converted to an integer unchecked (undefined behaviour, found by fuzzing):
// any negative count now reads no records and adds only the empty shape's slot.
TEST(OpenDst, NegativeStitchCountReadsNoRecords)
{
    for (const char* count : {"-3", "-3.3e48"}) {
        SCOPED_TRACE(count);
        std::string file = Dst({StitchX10, StitchX10, EndCode});
        file.replace(file.find("ST:") + 3, 7, std::string(count) + std::string(7 - std::string(count).size(), ' '));
        const Imported r = Read(file);
        EXPECT_NE(r.result.status, ImportStatus::Refused);
        EXPECT_EQ(r.count, 0);
    }
}

TEST(OpenDst, FilesWithoutAHeaderAreRefused)
{
    EXPECT_EQ(Read("LA:short\rST:1\r").result.status, ImportStatus::Refused);
    EXPECT_EQ(Read(std::string(600, 'x')).result.status, ImportStatus::Refused);
}

} // namespace
} // namespace qx
