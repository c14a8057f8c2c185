// Writing and reading the native drawing file.
#include "byte_io.h"
#include "extents.h"
#include "file_io.h"
#include "native_file.h"
#include "test_paths.h"
#include "test_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

namespace qx {
namespace {

using test::AddShape;

// Outline numbers go in behind slot 0 of Index, and Count leaves that slot out. The tag's own
// number is its position in EngTags, and that number is what the layer list receives. The distinct
// maxy and miny values let a round trip show whether they were swapped or lost.
int32_t AddTag(Drawing& d, uint8_t layer, std::vector<int32_t> outlines)
{
    EngravingTag t;
    t.Layer = t.Color = layer;
    t.maxy = 9.5;
    t.miny = 0.25;
    t.Count = static_cast<int32_t>(outlines.size());
    t.Index.insert(t.Index.end(), outlines.begin(), outlines.end());
    d.EngTags.push_back(t);
    d.EngTagCount += 1;
    AddToLayer(d, layer, d.EngTagCount);
    return d.EngTagCount;
}

std::vector<std::byte> Bytes(std::initializer_list<int> values)
{
    std::vector<std::byte> out;
    for (int v : values) out.push_back(static_cast<std::byte>(v));
    return out;
}

// Byte at offset as an int.
int At(const std::vector<std::byte>& b, size_t offset) { return std::to_integer<int>(b[offset]); }

TEST(WriteDrawing, RectangleAndMixedLineGiveHeaderRecordsAndEndMarker)
{
    Drawing d;
    AddShape(d, {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, 2);
    AddShape(d, {{1, 1}, {4, 4}}, 3, true);
    RebuildLayerOrder(d);
    const std::vector<std::byte> b = EncodeDrawing(d);

    ASSERT_GE(b.size(), 499u + 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 4), "SLXQ");
    ByteReader in(b);
    in.Seek(372);
    int16_t start = 0;
    in.I16(start);
    // The stored start is one more than the zero-based offset 499 at which the first record
    // begins.
    EXPECT_EQ(start, 500);
    EXPECT_EQ(At(b, 374), 141);
    EXPECT_EQ(At(b, 375), 2); // layer order count
    EXPECT_EQ(At(b, 376), 2);
    // The second shape was added with layer 3 but is mixed, so the order names layer 11 instead.
    EXPECT_EQ(At(b, 377), 11);
    EXPECT_EQ(At(b, 378), 255);
    // With the order starting at 375, zeros from 387 on leave twelve bytes for it: the count and
    // eleven layers.
    for (size_t i = 387; i < 499; ++i) ASSERT_EQ(At(b, i), 0) << "reserved byte " << i;

    const size_t rect = 499;
    EXPECT_EQ(At(b, rect), 170);
    EXPECT_EQ(At(b, rect + 1), 1); // "Polyline"
    EXPECT_EQ(At(b, rect + 3), 2); // Layer
    // Marker, type, three bytes with Layer in the middle, a four-byte PointCount, 32 further
    // bytes, then 16 bytes a point. Five vertices plus slot 0 make six points, so this record
    // takes 41 + 96 = 137 bytes.
    const size_t rectBytes = 1 + 1 + 3 + 4 + 32 + 16 * 6;
    EXPECT_EQ(At(b, rect + rectBytes), 150);
    EXPECT_EQ(At(b, rect + rectBytes + 1), 170);
    const size_t lineBytes = 1 + 1 + 3 + 4 + 32 + 16 * 3;
    // The 150 stands between the two polylines and does not follow the last one, so the total is
    // 499 + 137 + 1 + 89 + 5 = 731.
    EXPECT_EQ(b.size(), rect + rectBytes + 1 + lineBytes + 5);
    const std::vector<std::byte> tail(b.end() - 5, b.end());
    EXPECT_EQ(tail, Bytes({255, 0, 'D', 'N', 'E'}));

    Drawing r;
    ASSERT_EQ(ReadDrawing(r, b).status, ReadStatus::Complete);
    ASSERT_EQ(r.PolyCount, 2);
    EXPECT_EQ(r.List(2), (LayerList{1, 1}));
    EXPECT_EQ(r.List(MixedLayer), (LayerList{1, 2}));
    EXPECT_TRUE(r.Poly(2).PSW & psw::Mixed);
    EXPECT_EQ(r.Poly(1).PointCount, 5);
    EXPECT_EQ(r.Poly(1).PointXY[3].X, 10);
    EXPECT_EQ(r.Poly(1).PointXY[0].X, 100); // segment lengths travel with the shape
    EXPECT_EQ(r.LayerOrder, d.LayerOrder);
}

TEST(WriteDrawing, DeletedOutlineIsStoredAsZeroAndStaysZeroOnImport)
{
    Drawing d;
    AddShape(d, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, 1);
    const int32_t gone = AddShape(d, {{5, 5}, {6, 5}, {6, 6}, {5, 5}}, 1);
    AddShape(d, {{8, 8}, {9, 8}, {9, 9}, {8, 8}}, 1);
    AddTag(d, 9, {1, gone, 3});
    d.Poly(gone).PSW |= psw::Deleted;
    const std::vector<std::byte> b = EncodeDrawing(d);

    Drawing r;
    // With 25 polylines already present, imported outline numbers have to be shifted by 25.
    for (int i = 0; i < 25; ++i) AddShape(r, {{0, 0}, {double(i) + 1, 0}}, 0);
    r.LayerPara[0].TopSpeed = 77;
    r.DrawSize = zSize{1, 2, 3, 4};
    ASSERT_EQ(ReadDrawing(r, b).status, ReadStatus::Complete);
    ASSERT_EQ(r.PolyCount, 27);
    ASSERT_EQ(r.EngTagCount, 1);
    // Without the deleted polyline the file numbers its two shapes 1 and 2, and the tag holds 1,
    // 0, 2. Import turns these into 26, 0, 27. Shifting the 0 as well would make it name the
    // unrelated polyline 25.
    EXPECT_EQ(r.EngTags[1].Index, (std::vector<int32_t>{0, 26, 0, 27}));
    EXPECT_EQ(r.List(9), (LayerList{1, 1}));
    EXPECT_EQ(r.LayerPara[0].TopSpeed, 77); // import keeps the current parameters
    EXPECT_EQ(r.DrawSize.maxx, 1);
}

TEST(WriteDrawing, SelectedShapeIsStoredUnselectedWithItsOwnColour)
{
    Drawing d;
    const int32_t n = AddShape(d, {{0, 0}, {3, 3}}, 4);
    SelectPolyLine(d, n);
    Drawing r;
    ASSERT_TRUE(ReadDrawing(r, EncodeDrawing(d)).Ok());
    // A stored Selected flag would come back without a matching entry in the new drawing's
    // selection list.
    EXPECT_EQ(r.Poly(1).PSW & psw::Selected, 0);
    EXPECT_EQ(r.Poly(1).Color, 4);
}

TEST(WriteDrawing, TwoEngravingObjectsReadBackInOrderInTheirLayerList)
{
    Drawing d;
    AddShape(d, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, 0);
    AddTag(d, 9, {1});
    AddTag(d, 9, {1});
    // Both tags share layer and outline, so a different maxy is what shows their order after
    // reading.
    d.EngTags[2].maxy = 42;
    Drawing r;
    ASSERT_TRUE(ReadDrawing(r, EncodeDrawing(d)).Ok());
    ASSERT_EQ(r.EngTagCount, 2);
    EXPECT_EQ(r.List(9), (LayerList{2, 1, 2}));
    EXPECT_EQ(r.EngTags[2].maxy, 42);
    EXPECT_EQ(r.EngTags[1].miny, 0.25);
}

TEST(WriteDrawing, AllTwelveLayersKeepTheirOutputOrderThroughAFile)
{
    Drawing d;
    for (int layer = 0; layer < CutLayerCount; ++layer) AddShape(d, {{0, 0}, {1, double(layer) + 1}}, static_cast<uint8_t>(layer));
    AddShape(d, {{0, 0}, {2, 2}}, 0, true);
    // Eight cut-layer lines and the mixed line come first, so this closed shape is number 10, the
    // outline the tags below refer to.
    AddShape(d, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}, 0);
    for (int layer = 8; layer <= 10; ++layer) AddTag(d, static_cast<uint8_t>(layer), {10});
    RebuildLayerOrder(d);
    ASSERT_EQ(d.LayerOrder[0], 12);
    Drawing r;
    ASSERT_TRUE(ReadDrawing(r, EncodeDrawing(d)).Ok());
    // The header has room for eleven layers after the count. Rebuilding from the filled layer
    // lists appends the twelfth, so the comparison needs this step.
    RebuildLayerOrder(r);
    EXPECT_EQ(r.LayerOrder, d.LayerOrder);
}

TEST(ReadDrawing, PointCountBelowTwoIsReadAsDeletedAndListedNowhere)
{
    Drawing d;
    AddShape(d, {{0, 0}, {4, 4}}, 6);
    std::vector<std::byte> b = EncodeDrawing(d);
    // Patch the record's PointCount (offset 499 + 5) to 1; the file then carries 2 points of data
    // for a count of 1, so drop one point's 16 bytes to keep the record consistent.
    b[499 + 5] = std::byte{1};
    // Points start 41 bytes into the record. Slot 0 and the first vertex take 32 bytes, so this
    // removes the second vertex and leaves the two points that a count of 1 calls for.
    b.erase(b.begin() + 499 + 41 + 32, b.begin() + 499 + 41 + 48);
    Drawing r;
    ASSERT_TRUE(ReadDrawing(r, b).Ok());
    // The record still takes up a polyline number even though the shape is marked deleted.
    ASSERT_EQ(r.PolyCount, 1);
    EXPECT_EQ(r.Poly(1).PSW, psw::Deleted);
    EXPECT_EQ(r.List(6), (LayerList{0}));
}

TEST(ReadDrawing, WrongMagicAddsNothing)
{
    Drawing d;
    const auto b = Bytes({'S', 'L', 'X', 'X', 0, 0});
    EXPECT_EQ(ReadDrawing(d, b).status, ReadStatus::NotThisFormat);
    EXPECT_EQ(d.PolyCount, 0);
}

TEST(ReadDrawing, EveryTruncationKeepsWholeRecordsOnlyAndSaysPartial)
{
    Drawing d;
    AddShape(d, {{0, 0}, {10, 0}, {10, 5}}, 1);
    AddShape(d, {{0, 0}, {3, 3}}, 2, true);
    AddTag(d, 8, {1});
    const std::vector<std::byte> full = EncodeDrawing(d);
    // The loop stops one short of the full size, so even a file lacking just the last byte of the
    // end marker must not count as complete.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        Drawing r;
        const ReadResult res = ReadDrawing(r, std::span(full.data(), cut));
        EXPECT_NE(res.status, ReadStatus::Complete);
        for (int32_t n = 1; n <= r.PolyCount; ++n) {
            EXPECT_EQ(r.Poly(n).PointCount, d.Poly(n).PointCount);
            // Comparing the final vertex shows that the point data arrived whole and not just the
            // count before it.
            EXPECT_EQ(r.Poly(n).PointXY.back().X, d.Poly(n).PointXY.back().X);
        }
    }
}

TEST(ReadDrawing, AbsurdCountsStopTheReadWithoutHugeAllocations)
{
    Drawing d;
    AddShape(d, {{0, 0}, {4, 4}}, 0);
    AddTag(d, 8, {1});
    const std::vector<std::byte> good = EncodeDrawing(d);
    const size_t polyCount = 499 + 5;
    // The polyline record is 41 + 48 bytes. The tag record follows directly, with its marker, 4
    // bytes and 16 bytes ahead of the count.
    const size_t tagCount = 499 + 41 + 48 + 1 + 4 + 16;
    // Confirms that the tag's marker sits 21 bytes before its count, so a changed layout stops the
    // test here instead of patching the wrong bytes.
    ASSERT_EQ(At(good, tagCount - 21), 160);
    // Read as signed numbers, 0xFFFFFFF0 is -16 and 0x80000000 the lowest 32-bit value. The huge
    // ones ask for about 34 GB of points, or for 0x40000000 * 4 = 2^32 bytes of outlines, which
    // wraps to 0 in 32-bit arithmetic.
    struct Case {
        const char* name;
        size_t offset;
        uint32_t value;
    } cases[] = {
        {"negative point count", polyCount, 0xFFFFFFF0u},
        {"huge point count", polyCount, 0x7FFFFFFFu},
        {"negative outline count", tagCount, 0x80000000u},
        {"huge outline count", tagCount, 0x40000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::byte> b = good;
        // Writes the value low byte first, the order in which the file stores its counts.
        for (int i = 0; i < 4; ++i) b[c.offset + static_cast<size_t>(i)] = static_cast<std::byte>((c.value >> (8 * i)) & 0xFF);
        Drawing r;
        EXPECT_EQ(ReadDrawing(r, b).status, ReadStatus::Partial);
        // A bad point count leaves no polyline, while a bad outline count comes after one good
        // polyline.
        EXPECT_LE(r.PolyCount, 1);
        EXPECT_EQ(r.EngTagCount, 0);
    }
}

TEST(ReadDrawing, OutlineNumbersBeyondTheFileAreDropped)
{
    Drawing d;
    AddShape(d, {{0, 0}, {4, 4}}, 0);
    AddTag(d, 8, {1});
    std::vector<std::byte> b = EncodeDrawing(d);
    // The tag is the last record, so its only outline number fills the four bytes before the end
    // marker; this patches the low byte.
    b[b.size() - 5 - 4] = std::byte{9}; // outline 9 of a file with one polyline
    Drawing r;
    const ReadResult res = ReadDrawing(r, b);
    EXPECT_EQ(res.status, ReadStatus::Partial);
    EXPECT_EQ(r.EngTags[1].Index, (std::vector<int32_t>{0, 0}));
}

TEST(ReadDrawing, UnknownBytesBetweenRecordsAreSkipped)
{
    Drawing d;
    AddShape(d, {{0, 0}, {4, 4}}, 0);
    std::vector<std::byte> b = EncodeDrawing(d);
    // The junk includes 150 and a 255 that is not followed by the rest of the end marker, so
    // neither byte alone may end the read.
    const std::vector<std::byte> junk = Bytes({7, 150, 99, 255, 1, 2, 3, 4});
    b.insert(b.begin() + 499, junk.begin(), junk.end());
    Drawing r;
    EXPECT_TRUE(ReadDrawing(r, b).Ok());
    EXPECT_EQ(r.PolyCount, 1);
}

TEST(WriteDrawing, FailedWriteKeepsThePreviousFileAndSaysWhy)
{
    test::TempDir dir;
    const auto path = dir / "job.qxl";
    Drawing d;
    AddShape(d, {{0, 0}, {4, 4}}, 0);
    ASSERT_EQ(WriteDrawing(d, path), "");
    const auto before = ReadWholeFile(path);
    // Makes the new content differ from the saved file, so an overwrite would show in the
    // comparison below.
    AddShape(d, {{0, 0}, {8, 8}}, 0);
    EXPECT_NE(WriteDrawing(d, dir / "missing-folder" / "job.qxl"), "");
    // The replacement write function reports failure on its first call, which exercises the error
    // path without needing a full disk.
    EXPECT_NE(WriteFileAtomically(path, EncodeDrawing(d),
                                  [](int, const void*, size_t) -> long { return -1; }),
              "");
    EXPECT_EQ(ReadWholeFile(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1); // no temporary left
}

} // namespace
} // namespace qx

namespace qx {
namespace {

TEST(ReadDrawing, PolylineWithCoordinatesThatAreNotNumbersIsSkippedWithAMessage)
{
    Drawing d;
    AddShape(d, {{0, 0}, {4, 4}}, 0);
    AddShape(d, {{1, 1}, {2, 2}}, 0);
    std::vector<std::byte> b = EncodeDrawing(d);
    const double nan = std::nan("");
    // Skips the 41 leading bytes of the record and the 16 of slot 0.
    std::memcpy(b.data() + 499 + 41 + 16, &nan, sizeof nan); // first vertex X of the first record
    Drawing r;
    const ReadResult res = ReadDrawing(r, b);
    EXPECT_EQ(res.status, ReadStatus::Partial);
    // The bad record takes no number here, so the second shape of the file, starting at X 1,
    // becomes polyline 1.
    ASSERT_EQ(r.PolyCount, 1);
    EXPECT_EQ(r.Poly(1).PointXY[1].X, 1);
    EXPECT_NE(res.messages.at(0).find("not numbers"), std::string::npos);
}

} // namespace
} // namespace qx

namespace qx {
namespace {

// An outline number near the top of the 32-bit range, imported after existing polylines,
// overflowed when the drawing's count was added.
TEST(ReadDrawing, HugeOutlineNumbersImportedAfterOtherShapesBecomeZero)
{
    Drawing d;
    AddShape(d, {{0, 0}, {4, 4}}, 0);
    AddTag(d, 8, {1, 1});
    std::vector<std::byte> b = EncodeDrawing(d);
    // The tag's two outline numbers are the last eight bytes before the end marker; last is the
    // offset of the second.
    const size_t last = b.size() - 5 - 4;
    for (const auto& [offset, value] : {std::pair{last, int32_t{2147483646}}, std::pair{last - 4, int32_t{-7}}})
        std::memcpy(b.data() + offset, &value, sizeof value);
    Drawing r;
    // Two existing polylines are just enough: 2147483646 + 2 is one above the largest int32_t. The
    // number therefore has to be checked against the file's single polyline before the shift is
    // added.
    AddShape(r, {{0, 0}, {1, 1}}, 0);
    AddShape(r, {{0, 0}, {2, 2}}, 0);
    EXPECT_EQ(ReadDrawing(r, b).status, ReadStatus::Partial);
    ASSERT_EQ(r.EngTagCount, 1);
    EXPECT_EQ(r.EngTags[1].Index, (std::vector<int32_t>{0, 0, 0}));
}

} // namespace
} // namespace qx
