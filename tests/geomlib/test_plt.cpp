// HPGL plot files: the writer's exact text, the reader's commands and its tolerance.
#include "import_helpers.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qx {
namespace {

using test::Bytes;
using test::Imported;

// Parses text on top of an existing state. By default that state is empty; a test passes its own
// to see what happens to shapes already there.
Imported Read(std::string_view text, Imported start = {})
{
    Imported r = std::move(start);
    r.result = test::TestLib().Openplt(Bytes(text), r.polys, r.count);
    return r;
}

// The default zPolyLine already has the filler in slot 0, so the points are simply appended. The
// bounding box is not filled in.
zPolyLine Shape(std::initializer_list<zPoint> pts, uint8_t layer, uint8_t pswBits = 0)
{
    zPolyLine p;
    p.PointXY.insert(p.PointXY.end(), pts.begin(), pts.end());
    p.PointCount = static_cast<int32_t>(pts.size());
    p.Layer = layer;
    p.PSW = pswBits;
    return p;
}

// Compared byte for byte, including the PW lines where pen 4 comes before pen 3. Putting them in
// numeric order would fail the test.
const char* const Header = "IN;\r\nVS32,1;\r\nVS32,2;\r\nVS32,3;\r\nVS32,4;\r\nVS32,5;\r\nVS32,6;\r\nVS32,7;\r\nVS32,8;\r\n"
                           "WU0;\r\nPW0.349,1;\r\nPW0.349,2;\r\nPW0.349,4;\r\nPW0.349,3;\r\nPW0.349,5;\r\nPW0.349,6;\r\n"
                           "PW0.349,7;\r\nPW0.349,8;\r\n";

// Binary mode matters on Windows, where text mode would turn each \r\n into \n and hide a wrong
// line end.
std::string ReadText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Coordinates are written at 40 units per mm: 10 becomes 400 and -0.5 becomes -20. The pen is the
// layer plus one, so layer 2 selects SP3. The deleted shape leaves no trace, and the first point
// of a shape is a PU, the others PD.
TEST(SavePLT, WritesHeaderShapesAndEnd)
{
    const std::vector<zPolyLine> polys = {zPolyLine{}, Shape({{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, 2),
                                          Shape({{1, 1}, {2, 2}}, 0, psw::Deleted), Shape({{-0.5, 1000}, {0.2, 0.3}}, 7)};
    test::TempDir dir;
    const auto path = dir / "out.plt";
    ASSERT_EQ(test::TestLib().SavePLT(path, polys), "");
    EXPECT_EQ(ReadText(path), std::string(Header) +
                                  "SP3;\r\nLT;\r\nPU0 0;\r\nPD400 0;\r\nPD400 200;\r\nPD0 200;\r\nPD0 0;\r\n"
                                  "SP8;\r\nLT;\r\nPU-20 40000;\r\nPD8 12;\r\n"
                                  "SP0;\r\n");
}

TEST(SavePLT, NothingIsWrittenWithoutShapesAndOverflowKeepsTheOldFile)
{
    test::TempDir dir;
    const auto path = dir / "keep.plt";
    EXPECT_EQ(test::TestLib().SavePLT(path, {zPolyLine{}}), "");
    EXPECT_FALSE(std::filesystem::exists(path));

    std::ofstream(path) << "old";
    // 1e9 mm times 40 is 4e10, beyond the 32-bit limit of 2147483647.
    const std::vector<zPolyLine> far = {zPolyLine{}, Shape({{0, 0}, {1e9, 0}}, 0)};
    EXPECT_NE(test::TestLib().SavePLT(path, far), "");
    EXPECT_EQ(ReadText(path), "old");
    // One directory entry means that the failed save left no temporary file beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator{}), 1);
}

TEST(Openplt, WrittenFileReadsBack)
{
    const std::vector<zPolyLine> polys = {zPolyLine{}, Shape({{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, 2)};
    std::string text;
    ASSERT_EQ(dqkLaser::EncodePLT(polys, text), GeomStatus::Ok);
    const Imported r = Read(text);
    ASSERT_TRUE(r.result.Ok());
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[1].PointCount, 5);
    EXPECT_EQ(r[1].Layer, 2);
    EXPECT_EQ(r[1].Color, 2);
    // The shape was written without any flag. The reader sets Closed itself because the last point
    // falls on the first.
    EXPECT_EQ(r[1].PSW, psw::Closed);
    EXPECT_EQ(r[1].Suit, "Polyline");
    // Point 0 is the filler, so index 2 is the second corner, (10, 0).
    EXPECT_NEAR(r[1].PointXY[2].X, 10.0, 1e-6);
    EXPECT_NEAR(r[1].PointXY[3].Y, 5.0, 1e-6);
}

// Each row gives a text and, for the polylines it should yield, their point counts and layers. In
// the row on shared lines, PD80,0 on the second line still extends the first polyline to three
// points, and the PU after it starts the second.
TEST(Openplt, CommandForms)
{
    struct Row {
        const char* name;
        const char* text;
        std::vector<int32_t> points; // point count of each polyline read
        std::vector<uint8_t> layers;
    };
    const Row rows[] = {
        {"pen number has one digit", "SP12;PU0,0;PD40,0;", {2}, {0}},
        {"pen 0 is layer 0", "SP0;PU0 0;PD40 0;", {2}, {0}},
        {"comma form", "SP3;PU100,200;PD300,200,300,400;", {3}, {2}},
        {"bare PU starts nothing", "PU;PU0,0;PD40,0;PU;", {2}, {0}},
        {"commands share and span lines", "PU0,0;PD40,0\r\nPD80,0;PU0,0\nPD1,1;", {3, 2}, {0, 0}},
        {"space after the mnemonic", "PU 0 0;PD 40 0 80 0;", {3}, {0}},
        {"blanks after commas", "PU0,0;PD 40,0, 80, 0;", {3}, {0}},
        {"PA after a bare PU starts a polyline", "SP2;PU;PA-100,-100;PD 100,-100, 100, 100;", {3}, {1}},
        {"PA with the pen down adds points", "PU0,0;PD40,0;PA80,0,80,40;", {4}, {0}},
        {"blank before a command", "PU0,0; PD40,0;", {2}, {0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Imported r = Read(row.text);
        EXPECT_TRUE(r.result.Ok());
        // This has to be an ASSERT: the loop below indexes the polylines and must not run when
        // fewer were read.
        ASSERT_EQ(r.count, static_cast<int32_t>(row.points.size()));
        for (size_t i = 0; i < row.points.size(); ++i) {
            EXPECT_EQ(r[static_cast<int32_t>(i) + 1].PointCount, row.points[i]);
            EXPECT_EQ(r[static_cast<int32_t>(i) + 1].Layer, row.layers[i]);
        }
    }
}

TEST(Openplt, LineEndsReadAlike)
{
    const Imported crlf = Read("PU0,0;\r\nPD40,0;\r\nPD40,40;\r\n");
    // The last text has no semicolons at all, so there the line end, or the end of the text,
    // finishes a command.
    for (const char* text : {"PU0,0;\nPD40,0;\nPD40,40;\n", "PU0,0;\rPD40,0;\rPD40,40;\r", "PU0,0\rPD40,0\nPD40,40"}) {
        const Imported other = Read(text);
        ASSERT_EQ(other.count, 1) << text;
        EXPECT_EQ(other[1].PointCount, crlf[1].PointCount) << text;
    }
}

TEST(Openplt, PenDownBeforeTheFirstPenUpLeavesTheDrawingAlone)
{
    // Those points used to land on the drawing's last shape.
    Imported start;
    // The drawing starts with one two-point shape. The leading PD must not extend it, and the
    // first PU opens polyline 2.
    start.polys.push_back(Shape({{0, 0}, {1, 1}}, 4));
    start.count = 1;
    const Imported r = Read("PD400,400,800,800;PU0,0;PD40,0;", std::move(start));
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r[1].PointCount, 2);
    EXPECT_EQ(r[1].PointXY.size(), 3u);
    EXPECT_EQ(r[2].PointCount, 2);
}

TEST(Openplt, NumberOutOfRangeIsAPartialReadWithItsLine)
{
    const Imported r = Read("PU0,0;PD40,0;\nPU0,0;PD1e999,0;\nPU0,0;PD40,0;\n");
    EXPECT_EQ(r.result.status, ImportStatus::Partial);
    EXPECT_TRUE(r.HasMessage("line 2"));
    EXPECT_EQ(r.count, 2); // the second polyline keeps its first point
}

// A plot without pen moves is a good read with a message, not an error, so callers cannot rely on
// the status to know that shapes arrived.
TEST(Openplt, FileWithoutMovesSaysSo)
{
    const Imported r = Read("IN;SP1;LBhello;");
    EXPECT_TRUE(r.result.Ok());
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(r.HasMessage("nothing was read"));
}

} // namespace
} // namespace qx
