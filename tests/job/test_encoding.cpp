// Operand encodings: golden bytes of W16, I32, compact integers and delta pairs, and reading
// them back with ReadNumber and ReadMove.
#include "job_encoding.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qx {
namespace {

// Pins the operand encodings as exact bytes and checks that the readers undo the writers. Values
// go through a ByteWriter, are compared with literal bytes, and are then read back through a
// ByteReader. A compact integer starts with a code byte: bits 0-1 count the value bytes, and bit 2
// marks a negative number whose missing high bytes are 255. A delta pair packs two such codes into
// one byte, X in the low half and Y in bits 4-6.
std::vector<uint8_t> Bytes(const ByteWriter& w)
{
    std::vector<uint8_t> out;
    for (std::byte b : w.Bytes()) out.push_back(static_cast<uint8_t>(b));
    return out;
}

struct CompactCase {
    const char* name;
    int32_t value;
    std::vector<uint8_t> bytes;
};

TEST(JobEncoding, CompactIntegersGolden)
{
    // -257 is 0xFFFFFEFF: FF and FE are stored and the rest is fill, giving 06 FF FE. The sign
    // lives in the code byte, so 0x80 needs no extra zero byte.
    const std::vector<CompactCase> cases = {
        {"zero", 0, {0x00}},
        {"minus one", -1, {0x04}},
        {"one byte", 0x7F, {0x01, 0x7F}},
        {"minus 240", -240, {0x05, 0x10}},
        {"300", 300, {0x02, 0x2C, 0x01}},
        {"high byte set", 0x80, {0x01, 0x80}},
        {"minus 256", -256, {0x05, 0x00}},
        {"minus 257", -257, {0x06, 0xFF, 0xFE}},
        {"largest", (1 << 24) - 1, {0x03, 0xFF, 0xFF, 0xFF}},
        {"smallest", -(1 << 24), {0x07, 0x00, 0x00, 0x00}},
    };
    for (const CompactCase& c : cases) {
        SCOPED_TRACE(c.name);
        ByteWriter w;
        PutCompact(w, c.value);
        EXPECT_EQ(Bytes(w), c.bytes);
        ByteReader r(w.Bytes());
        // No case uses 12345, so a reader that returns true without storing a value is caught.
        int32_t back = 12345;
        ASSERT_TRUE(ReadNumber(r, back));
        EXPECT_EQ(back, c.value);
        EXPECT_TRUE(r.AtEnd());
    }
}

TEST(JobEncoding, DeltaPairGolden)
{
    struct Case {
        const char* name;
        int32_t dx, dy;
        std::vector<uint8_t> bytes;
    };
    // In the last case 0x76 is 6 for X (negative, two bytes) and 7 for Y (negative, three bytes);
    // the X bytes come first.
    const std::vector<Case> cases = {
        {"+300, -1: X two bytes, Y none with fill 255", 300, -1, {0x42, 0x2C, 0x01}},
        {"zero delta takes no value byte", 0, 0, {0x00}},
        {"-1, 0", -1, 0, {0x04}},
        {"0, 500", 0, 500, {0x20, 0xF4, 0x01}},
        {"-500, -70000", -500, -70000, {0x76, 0x0C, 0xFE, 0x90, 0xEE, 0xFE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteWriter w;
        PutDeltaPair(w, c.dx, c.dy);
        EXPECT_EQ(Bytes(w), c.bytes);
        ByteReader r(w.Bytes());
        int32_t dx = 0, dy = 0;
        ASSERT_TRUE(ReadMove(r, dx, dy));
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
    }
}

TEST(JobEncoding, W16AndI32)
{
    ByteWriter w;
    PutW16(w, 300);
    PutW16(w, -1);    // negative values are written plus 65536
    PutW16(w, 65535);
    PutI32(w, -2);
    // -1 and 65535 both become FF FF, so the bytes alone can't tell them apart.
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{0x2C, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(FitsW16(-32768));
    EXPECT_FALSE(FitsW16(65536));
    EXPECT_FALSE(FitsCompact(1 << 24));
    EXPECT_TRUE(FitsCompact(-(1 << 24)));
}

TEST(JobEncoding, RandomDeltasReadBack)
{
    const unsigned seed = 20240601;
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int32_t> any(-(1 << 24), (1 << 24) - 1);
    ByteWriter w;
    std::vector<std::pair<int32_t, int32_t>> sent;
    for (int i = 0; i < 2000; ++i) {
        const int shift = i % 25;
        // dx shrinks while dy grows: at shift 0 dx keeps its full range and dy is 0 or -1, so the
        // pairs mix different byte counts.
        const int32_t dx = any(rng) >> shift, dy = any(rng) >> (24 - shift % 24);
        sent.emplace_back(dx, dy);
        PutDeltaPair(w, dx, dy);
    }
    ByteReader r(w.Bytes());
    for (const auto& [dx, dy] : sent) {
        int32_t x = 0, y = 0;
        ASSERT_TRUE(ReadMove(r, x, y));
        ASSERT_EQ(x, dx);
        ASSERT_EQ(y, dy);
    }
    EXPECT_TRUE(r.AtEnd());
}

TEST(JobEncoding, ReadersReportDataEndingInsideAValue)
{
    const std::vector<std::byte> cut = {std::byte{0x02}, std::byte{0x2C}};
    ByteReader r1(cut);
    int32_t v = 0;
    EXPECT_FALSE(ReadNumber(r1, v));
    // 0x12 announces two X bytes and one Y byte; X is complete, Y's byte is missing.
    const std::vector<std::byte> move = {std::byte{0x12}, std::byte{0x2C}, std::byte{0x01}};
    ByteReader r2(move);
    int32_t dx = 0, dy = 0;
    EXPECT_FALSE(ReadMove(r2, dx, dy));
}

} // namespace
} // namespace qx
