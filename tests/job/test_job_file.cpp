// The job file's signature, download header, block split and default name.
#include "job_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx {
namespace {

// Checks the fixed-layout pieces around a job. The signature spreads the marker over 32 bytes:
// byte i holds the high nibble of character i and byte i + 16 its low nibble, each completed by a
// filler nibble and rotated left by 2. The other tests cover the download header, the split into
// zero-filled blocks of 508 bytes and the choice of a free job name.
TEST(JobSignature, ScrambledMarkerChecksWithAnyFillerNibbles)
{
    for (uint64_t seed : {1u, 2u, 99u}) {
        SCOPED_TRACE(seed);
        const Signature s = MakeSignature(SeededNibbles(seed));
        EXPECT_TRUE(CheckSignature(std::span<const uint8_t>(s)));
    }
    EXPECT_NE(MakeSignature(SeededNibbles(1)), MakeSignature(SeededNibbles(2)));
}

TEST(JobSignature, KnownNibblesGiveKnownBytes)
{
    // All filler nibbles 0: byte i = rotl2(code & 0xF0), byte i+16 = rotl2(code & 0x0F).
    const Signature s = MakeSignature([] { return uint8_t{0}; });
    const auto k = static_cast<uint8_t>(DeviceDataMarker[0]); // 'K' = 0x4B
    // k & 0xF0 is 0x40: its set bit leaves the byte on the left and comes back as 0x01. Byte 16 is
    // 0x0B << 2 = 0x2C.
    EXPECT_EQ(s[0], static_cast<uint8_t>(((k & 0xF0) << 2) | ((k & 0xF0) >> 6)));
    EXPECT_EQ(s[16], static_cast<uint8_t>((k & 0x0F) << 2));
}

TEST(JobSignature, AnyChangedMarkerNibbleOrShortDataFails)
{
    Signature s = MakeSignature(SeededNibbles(5));
    std::vector<uint8_t> bytes(s.begin(), s.end());
    EXPECT_FALSE(CheckSignature(std::span<const uint8_t>(bytes).first(31)));
    // These are the first and last byte of each half.
    for (size_t i : {size_t{0}, size_t{15}, size_t{16}, size_t{31}}) {
        SCOPED_TRACE(i);
        std::vector<uint8_t> bad = bytes;
        // The marker nibble of byte i sits in bits 6-7 and 0-1 (high) or 2-5 (low) after rotation.
        bad[i] ^= i < 16 ? 0xC0 : 0x04;
        EXPECT_FALSE(CheckSignature(std::span<const uint8_t>(bad)));
    }
}

TEST(DownloadHeader, LayoutCountsAndSpacings)
{
    DownloadProps p;
    p.repeat = 256; // 256 modulo 256 is 0, sent as 1
    // 257 modulo 256 is 1, and 0 columns are sent as 1 too.
    p.rows = 257;
    p.cols = 0;
    p.rowSpacingMm = 100;
    p.extraRowMm = 5;
    p.colSpacingMm = -1;
    // Row spacing is scaled by the last argument, 200, and column spacing by 100.
    const auto h = DownloadHeader("001", p, 100, 200);
    EXPECT_EQ(h[0], 0xFF);
    EXPECT_EQ(h[1], 0x01);
    EXPECT_EQ(std::string(h.begin() + 2, h.begin() + 18), std::string("001") + std::string(13, '\0'));
    EXPECT_EQ(h[18], 1);
    EXPECT_EQ(h[19], 1);
    EXPECT_EQ(h[20], 1);
    // 105 mm × 200 steps = 21000 = 0x005208; -1 mm × 100 = -100 as 24-bit two's complement.
    EXPECT_EQ(h[21], 0x08);
    EXPECT_EQ(h[22], 0x52);
    EXPECT_EQ(h[23], 0x00);
    EXPECT_EQ(h[24], 0x9C);
    EXPECT_EQ(h[25], 0xFF);
    EXPECT_EQ(h[26], 0xFF);
    EXPECT_EQ(h[27], 0);
    EXPECT_EQ(h[28], 0);
    EXPECT_EQ(h[29], 0);
}

TEST(DownloadHeader, LongNameIsCutToSixteen)
{
    const auto h = DownloadHeader("ABCDEFGHIJKLMNOPQRST", {}, 100, 100);
    // A name of 16 or more characters fills the field with no zero after it, so a reader must stop
    // at 16.
    EXPECT_EQ(std::string(h.begin() + 2, h.begin() + 18), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(h[18], 1);
}

TEST(JobBlocks, SplitWithZeroFill)
{
    EXPECT_EQ(JobBlockCount(508), 1u);
    EXPECT_EQ(JobBlockCount(509), 2u);
    // An exact multiple of 508 adds no empty block.
    EXPECT_EQ(JobBlockCount(1016), 2u);
    std::vector<uint8_t> file(509, 0xAB);
    const auto last = JobBlock(file, 1);
    EXPECT_EQ(last[0], 0xAB);
    // One data byte is left for the second block; the other 507 are fill.
    for (size_t i = 1; i < JobBlockBytes; ++i) ASSERT_EQ(last[i], 0) << i;
    EXPECT_EQ(JobBlock(file, 0)[507], 0xAB);
}

TEST(DefaultJobName, FirstNumberNotInTheTable)
{
    const std::vector<std::string> three = {PadJobName("001"), PadJobName("002"), PadJobName("003")};
    EXPECT_EQ(DefaultJobName(three), "004");
    const std::vector<std::string> onlyTwo = {PadJobName("002")};
    // The lowest free number wins, so a gap before the taken names is used.
    EXPECT_EQ(DefaultJobName(onlyTwo), "001");
    // Names compare exactly: "001" followed by a blank is another name.
    const std::vector<std::string> blank = {PadJobName("001 ")};
    EXPECT_EQ(DefaultJobName(blank), "001");
    const std::vector<std::string> unordered = {PadJobName("002"), PadJobName("001")};
    EXPECT_EQ(DefaultJobName(unordered), "003");
}

} // namespace
} // namespace qx
