// One-bit bitmaps: header checks, millimetre sizes and pixel rows as runs.
#include "import_helpers.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qx {
namespace {

using test::Bytes;

// Describes a bitmap file for MakeBmp to build. The defaults give one row of eight one-bit pixels
// with no resolution stated; a test changes only the fields it is about. Rows left out stay zero
// in the file.
struct BmpSpec {
    int32_t width = 8;
    int32_t height = 1;
    int bitCount = 1;
    int32_t pelsPerMeter = 0;
    uint32_t compression = 0;
    uint32_t infoSize = 40;
    bool topDown = false;
    std::vector<std::vector<uint8_t>> rows; // bottom row first, pixel bytes only
};

// Writes the low byte first whatever the host's byte order. The string must already reach past at
// + 1, as nothing here grows it.
void Put16(std::string& s, size_t at, uint32_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first: 1000000 is 0x000F4240 and becomes the bytes 40 42 0F 00.
void Put32(std::string& s, size_t at, uint32_t v)
{
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
}

// A bitmap file: headers, a two-entry palette, then the rows padded to 4 bytes.
std::string MakeBmp(const BmpSpec& b)
{
    // 14 bytes of file header, the info header, then two palette entries of 3 bytes each after a
    // 12-byte header and 4 bytes each otherwise. That makes 32 bytes for the short form and 62 for
    // the usual one.
    const size_t header = 14 + b.infoSize + (b.infoSize == 12 ? 6 : 8);
    // Rounds the row up to whole 32-bit words: 10 one-bit pixels take 4 bytes, 33 take 8, and a
    // width of 0 takes none.
    const size_t stride = (static_cast<size_t>(b.width) * static_cast<size_t>(b.bitCount) + 31) / 32 * 4;
    std::string s(header + stride * static_cast<size_t>(b.height), '\0');
    // 19778 is 0x4D42, which lands in the file as the letters "BM".
    Put16(s, 0, 19778);
    Put32(s, 2, static_cast<uint32_t>(s.size()));
    Put32(s, 10, static_cast<uint32_t>(header));
    Put32(s, 14, b.infoSize);
    // The 12-byte header keeps width and height in 16 bits each and has no fields for compression
    // or resolution, so those settings are ignored here.
    if (b.infoSize == 12) {
        Put16(s, 18, static_cast<uint32_t>(b.width));
        Put16(s, 20, static_cast<uint32_t>(b.height));
        Put16(s, 22, 1);
        Put16(s, 24, static_cast<uint32_t>(b.bitCount));
    } else {
        Put32(s, 18, static_cast<uint32_t>(b.width));
        // A negative height is how the format says that the top row is stored first.
        Put32(s, 22, static_cast<uint32_t>(b.topDown ? -b.height : b.height));
        Put16(s, 26, 1);
        Put16(s, 28, static_cast<uint32_t>(b.bitCount));
        Put32(s, 30, b.compression);
        Put32(s, 38, static_cast<uint32_t>(b.pelsPerMeter));
        Put32(s, 42, static_cast<uint32_t>(b.pelsPerMeter));
    }
    for (size_t r = 0; r < b.rows.size() && r < static_cast<size_t>(b.height); ++r) {
        // Rows are always given bottom first, so a top-down file stores them in reverse: with a
        // height of 3, rows 0, 1, 2 go to places 2, 1, 0. The same rows therefore describe the
        // same picture in both layouts.
        const size_t stored = b.topDown ? static_cast<size_t>(b.height) - 1 - r : r;
        // The copy is cut at the stride, so a row with too many bytes cannot spill into its
        // neighbour.
        std::memcpy(s.data() + header + stored * stride, b.rows[r].data(), std::min(b.rows[r].size(), stride));
    }
    return s;
}

// Goes straight to LoadBmp without GetBitmapInfo, so the loader has to fill in the sizes itself.
// Callers that need the status pass a result pointer.
bmpEngraving Load(const std::string& file, ImportResult* result = nullptr)
{
    bmpEngraving b;
    const ImportResult r = test::TestLib().LoadBmp(Bytes(file), b);
    if (result != nullptr) *result = r;
    return b;
}

// A row is kept as a leading 0, then a start and an end for each run of zero pixels, then the
// width; the end is one past the last pixel. 0xC3 is 11000011, so its run is 2 to 6, an empty run
// follows at 8, and the closing 8 is the width.
TEST(LoadBmp, RowsBecomeRunsOfZeroPixels)
{
    struct Row {
        const char* name;
        int32_t width;
        std::vector<uint8_t> bytes;
        std::vector<int32_t> pX;
    };
    const Row rows[] = {
        {"pixels 2-5 zero, padding opens and closes a run at 8", 8, {0xC3}, {0, 2, 6, 8, 8, 8}},
        {"pixels 4-7 zero", 8, {0xF0}, {0, 4, 8, 8}},
        {"width 6 all one", 6, {0xFC}, {0, 6}},
        {"width 6, padding bits set, read as cleared", 6, {0xFF}, {0, 6}},
        {"all zero", 12, {0x00, 0x00}, {0, 0, 12, 12}},
        {"full 32-bit row, last pixel zero: the byte beyond reads as 0", 32, {0xFF, 0xFF, 0xFF, 0xFE}, {0, 31, 32, 32}},
        {"full 32-bit row all one", 32, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 32}},
        {"two runs across bytes", 16, {0x0F, 0xF0}, {0, 0, 4, 12, 16, 16}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BmpSpec layout;
        layout.width = row.width;
        layout.rows = {row.bytes};
        const bmpEngraving b = Load(MakeBmp(layout));
        ASSERT_EQ(b.bmpData.size(), 2u);
        EXPECT_EQ(b.bmpData[1].pX, row.pX);
        // pCount is the index of the last entry, not the number of entries.
        EXPECT_EQ(b.bmpData[1].pCount, static_cast<int32_t>(row.pX.size()) - 1);
        EXPECT_EQ(b.bmpData[0].pX, row.pX); // slot 0 copies slot 1
    }
}

TEST(GetBitmapInfo, SizesComeFromTheResolutionOrNinetySixDpi)
{
    BmpSpec layout;
    layout.width = 100;
    layout.height = 50;
    bmpEngraving b;
    // A value left from before must be cleared by a successful check.
    b.PSW = 4;
    ASSERT_TRUE(test::TestLib().GetBitmapInfo(Bytes(MakeBmp(layout)), b).Ok());
    EXPECT_EQ(b.PSW, 0);
    EXPECT_EQ(b.biWidth, 100);
    EXPECT_EQ(b.biHeight, 50);
    // With no resolution in the file, 96 dpi applies: 100 × 25.4 / 96 = 26.458 mm.
    EXPECT_NEAR(b.beWidth, 26.458333333, 1e-6);
    EXPECT_NEAR(b.beHeight, 13.229166667, 1e-6);

    // 11811 pixels per metre are 11.811 per millimetre, so 100 pixels measure 8.4667 mm. The same
    // object is used again, so the earlier sizes must be replaced.
    layout.pelsPerMeter = 11811; // 300 dpi
    ASSERT_TRUE(test::TestLib().GetBitmapInfo(Bytes(MakeBmp(layout)), b).Ok());
    EXPECT_NEAR(b.beWidth, 8.4667, 1e-4);
    EXPECT_NEAR(b.beHeight, 4.2333, 1e-4);
}

TEST(GetBitmapInfo, UnsuitableFilesAreRefusedWithTheOperatorText)
{
    struct Row {
        const char* name;
        std::string file;
    };
    BmpSpec rgb;
    rgb.bitCount = 24;
    BmpSpec rle;
    rle.compression = 1;
    BmpSpec huge;
    huge.width = 1000000;
    huge.height = 1; // written small; the header claims 10⁶ × 10⁶ below
    std::string hugeFile = MakeBmp(huge);
    // Offset 22 is the height field. Changing it afterwards avoids building the claimed image,
    // which at 125000 bytes a row would take 125 GB.
    Put32(hugeFile, 22, 1000000);
    BmpSpec zero;
    zero.width = 0;
    const Row rows[] = {{"24 bits", MakeBmp(rgb)},   {"compressed", MakeBmp(rle)},      {"absurd size", hugeFile},
                        {"zero width", MakeBmp(zero)}, {"not a bitmap", "GIF89a........................"},
                        {"empty", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        bmpEngraving b;
        const ImportResult r = test::TestLib().GetBitmapInfo(Bytes(row.file), b);
        EXPECT_EQ(r.status, ImportStatus::Refused);
        // The operator sees the same text whatever the cause of the refusal.
        EXPECT_EQ(r.operatorMessage, "bmp 格式不对，请将其换为单色格式！");
        EXPECT_EQ(b.PSW, 1);
        bmpEngraving loaded;
        // A refusal adds bit 1 and keeps the bits already set, so 64 becomes 65.
        loaded.PSW = 64;
        EXPECT_EQ(test::TestLib().LoadBmp(Bytes(row.file), loaded).status, ImportStatus::Refused);
        EXPECT_EQ(loaded.PSW, 65);
        EXPECT_TRUE(loaded.bmpData.empty());
    }
}

TEST(LoadBmp, TopDownRowsAreStoredBottomFirst)
{
    BmpSpec up;
    up.width = 8;
    up.height = 3;
    up.rows = {{0x0F}, {0xF0}, {0x3C}};
    BmpSpec down = up;
    down.topDown = true;
    const bmpEngraving a = Load(MakeBmp(up));
    const bmpEngraving b = Load(MakeBmp(down));
    EXPECT_EQ(b.biHeight, 3);
    // Three rows plus slot 0, with the bottom row in slot 1 for both layouts.
    ASSERT_EQ(a.bmpData.size(), 4u);
    ASSERT_EQ(b.bmpData.size(), 4u);
    for (size_t r = 0; r < 4; ++r) EXPECT_EQ(a.bmpData[r].pX, b.bmpData[r].pX) << r;
    EXPECT_EQ(a.bmpData[1].pX, (std::vector<int32_t>{0, 0, 4, 8, 8, 8}));
}

TEST(LoadBmp, CutOffPixelDataIsAPartialReadThatSaysWhere)
{
    BmpSpec layout;
    layout.width = 8;
    layout.height = 4;
    layout.rows = {{0xF0}, {0xF0}, {0xF0}, {0xF0}};
    std::string file = MakeBmp(layout);
    // Each row takes 4 bytes, so the file shrinks from 78 to 70 bytes: the 62-byte header and two
    // whole rows. Rows are counted from 1 in the message, which makes row 3 the first one missing.
    file.resize(file.size() - 8); // rows 3 and 4 missing
    ImportResult r;
    const bmpEngraving b = Load(file, &r);
    EXPECT_EQ(r.status, ImportStatus::Partial);
    ASSERT_FALSE(r.messages.empty());
    EXPECT_NE(r.messages[0].find("row 3"), std::string::npos) << r.messages[0];
    EXPECT_EQ(b.PSW, 0); // usable, load finished
    ASSERT_EQ(b.bmpData.size(), 5u);
    EXPECT_EQ(b.bmpData[2].pX, (std::vector<int32_t>{0, 4, 8, 8}));
    EXPECT_EQ(b.bmpData[3].pX, (std::vector<int32_t>{0, 0, 8, 8})); // missing pixels read as 0
    EXPECT_EQ(b.bmpData[4].pX, (std::vector<int32_t>{0, 0, 8, 8}));
}

TEST(LoadBmp, CoreHeaderBitmapsAreRead)
{
    BmpSpec layout;
    layout.infoSize = 12;
    layout.width = 10;
    layout.height = 2;
    layout.rows = {{0xFF, 0xC0}, {0x00, 0x00}};
    bmpEngraving b;
    ASSERT_TRUE(test::TestLib().GetBitmapInfo(Bytes(MakeBmp(layout)), b).Ok());
    // 3.7795 is 96 / 25.4, the pixels per millimetre at 96 dpi; the short header has no resolution
    // of its own.
    EXPECT_NEAR(b.beWidth, 10 / 3.77952755905512, 1e-12);
    const bmpEngraving loaded = Load(MakeBmp(layout));
    EXPECT_EQ(loaded.biWidth, 10); // sizes filled when still 0
    EXPECT_EQ(loaded.bmpData[1].pX, (std::vector<int32_t>{0, 10}));
    EXPECT_EQ(loaded.bmpData[2].pX, (std::vector<int32_t>{0, 0, 10, 10}));
}

// Checks the header first and loads only if that left PSW at 0. The result is that of the last
// step run, so for a refused file it carries the header check's message.
bmpEngraving LoadCorpus(const char* file, ImportResult& r)
{
    bmpEngraving b;
    const dqkLaser lib = test::TestLib();
    r = lib.GetBitmapInfo(test::Corpus(file), b);
    if (b.PSW == 0) r = lib.LoadBmp(test::Corpus(file), b);
    return b;
}

TEST(CorpusBmp, OneBitBitmapsLoadAndOthersAreRefused)
{
    struct Row {
        const char* file;
        ImportStatus status;
        int32_t width;
        int32_t height;
    };
    const Row rows[] = {
        {"bmp/bmpsuite_g_pal1.bmp", ImportStatus::Complete, 127, 64},
        {"bmp/bmptestsuite_1bpp-321x240.bmp", ImportStatus::Complete, 321, 240},
        {"bmp/bmptestsuite_1bpp-topdown-320x240.bmp", ImportStatus::Complete, 320, 240},
        {"bmp/imagers_Core_1_Bit.bmp", ImportStatus::Complete, 435, 353},
        {"bmp/bmptestsuite_1bpp-pixeldata-cropped.bmp", ImportStatus::Partial, 320, 240},
        {"bmp/bmpsuite_g_rgb24.bmp", ImportStatus::Refused, 0, 0},
        {"bmp/bmpsuite_q_pal1huffmsb.bmp", ImportStatus::Refused, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        QX_REQUIRE_CORPUS(row.file);
        ImportResult r;
        const bmpEngraving b = LoadCorpus(row.file, r);
        EXPECT_EQ(r.status, row.status);
        // A refused file has no rows to look at, and the zero sizes in its table row are not
        // compared.
        if (row.status == ImportStatus::Refused) {
            EXPECT_EQ(b.PSW, 1);
            EXPECT_EQ(r.operatorMessage, BitmapRefusedText);
            continue;
        }
        EXPECT_EQ(b.PSW, 0);
        EXPECT_EQ(b.biWidth, row.width);
        EXPECT_EQ(b.biHeight, row.height);
        ASSERT_EQ(b.bmpData.size(), static_cast<size_t>(row.height) + 1);
        // Holds for every row, slot 0 included: it starts at 0, ends at the width and never steps
        // back. Equal neighbours are allowed, since empty runs and runs that reach the edge repeat
        // a value. A row without zero pixels still has two entries, so pCount is at least 1.
        for (const blEngraving& line : b.bmpData) {
            ASSERT_GE(line.pCount, 1);
            EXPECT_EQ(line.pX.front(), 0);
            EXPECT_EQ(line.pX.back(), row.width);
            for (size_t i = 1; i < line.pX.size(); ++i) EXPECT_LE(line.pX[i - 1], line.pX[i]);
        }
    }
}

TEST(CorpusBmp, TopDownBitmapMatchesTheBottomUpRowsOfTheSameImage)
{
    // The cropped file is the bottom-up form of the same picture, cut in the middle.
    QX_REQUIRE_CORPUS("bmp/bmptestsuite_1bpp-topdown-320x240.bmp");
    QX_REQUIRE_CORPUS("bmp/bmptestsuite_1bpp-pixeldata-cropped.bmp");
    ImportResult r;
    const bmpEngraving down = LoadCorpus("bmp/bmptestsuite_1bpp-topdown-320x240.bmp", r);
    const bmpEngraving cropped = LoadCorpus("bmp/bmptestsuite_1bpp-pixeldata-cropped.bmp", r);
    // 62 bytes of headers and palette come first and a row of 320 pixels takes 40 bytes, so 4779 /
    // 40 gives 119 whole rows. Row 120 is cut and left out of the comparison.
    const size_t full = (4841 - 62) / 40; // rows wholly present in the cropped file
    ASSERT_GT(full, 100u);
    for (size_t row = 1; row <= full; ++row) EXPECT_EQ(down.bmpData[row].pX, cropped.bmpData[row].pX) << row;
}

} // namespace
} // namespace qx
