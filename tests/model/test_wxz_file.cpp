// Writing and reading WXZ exchange files.
#include "dqk_laser.h"
#include "extents.h"
#include "test_shapes.h"
#include "wxz_file.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qx {
namespace {

// Encodes small drawings as WXZ text, checks single lines of that text and reads it back; further
// tests read text assembled by hand. An Env bundles the drawing, settings and library that a read
// fills or uses. Round trips write from one Env and read into a fresh one, so the values checked
// afterwards came out of the text. HeaderLines and Header() must agree on the header's length,
// because records are found behind it by index and an error message is matched by its line number.
struct Env {
    Drawing d;
    MachineSettings m;
    dqkLaser lib;
    Env()
    {
        ApplySettingDefaults(m);
        lib.minLine = 0.0064f;
    }
};

// Splits at CRLF and drops the separators. The last line must end in CRLF too; it leaves no empty
// entry behind, so back() is the end marker.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find("\r\n", pos);
        out.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

// Adds up to 249: 4 extents, 8 layers of 5 lines, 35 more groups of 5, 3 lines with the mixed
// layer's speed, 1 line, the closure compensation, 23 lines that include the engraving spacing,
// and 2 at the end. The first record therefore starts at index 249.
constexpr size_t HeaderLines = 4 + 40 + 175 + 3 + 1 + 1 + 23 + 2;

using test::AddShape;

TEST(WriteWxz, ClosedRectangleIsOneClosedPolylineRecordAndReadsBackIntoTheMixedLayer)
{
    Env w;
    AddShape(w.d, {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, 2);
    RebuildLayerOrder(w.d);
    const std::string text = EncodeWxz(w.d, w.m);
    const std::vector<std::string> lines = Lines(text);
    // One marker, 4 record fields, 5 points of 2 lines and the end marker.
    ASSERT_EQ(lines.size(), HeaderLines + 1 + 4 + 10 + 1);
    const std::vector<std::string> record(lines.begin() + HeaderLines, lines.begin() + HeaderLines + 5);
    EXPECT_EQ(record, (std::vector<std::string>{"-20", "2", "0", "-1", "5"}));
    EXPECT_EQ(lines[HeaderLines + 5], "0");
    // X and Y alternate from offset 5 on, so offset 7 is the second point's X and offset 10 the
    // third point's Y.
    EXPECT_EQ(lines[HeaderLines + 7], "10");
    EXPECT_EQ(lines[HeaderLines + 10], "5");
    EXPECT_EQ(lines.back(), "-60");

    Env r;
    ASSERT_TRUE(ReadWxzText(r.d, r.m, r.lib, text).Ok());
    ASSERT_EQ(r.d.PolyCount, 1);
    const zPolyLine& p = r.d.Poly(1);
    EXPECT_EQ(p.PointCount, 5); // the appended closing point is a duplicate and is dropped
    EXPECT_EQ(p.Layer, 2);
    EXPECT_EQ(p.Color, 2);
    EXPECT_EQ(p.PSW, psw::Mixed | psw::Closed);
    EXPECT_EQ(p.Suit, "PolyLine");
    // Element 0 of a layer list is its count. The shape is listed under the mixed layer although
    // its Layer field keeps 2.
    EXPECT_EQ(r.d.List(MixedLayer), (LayerList{1, 1}));
    EXPECT_EQ(r.d.DrawSize.maxx, 10);
    EXPECT_EQ(r.d.DrawSize.maxy, 5);
}

TEST(WriteWxz, TwoPointShapeIsALineAndShieldedShapesKeepTheirFlag)
{
    Env w;
    const int32_t n = AddShape(w.d, {{1, 2}, {3, 4}}, 5);
    w.d.Poly(n).PSW |= psw::Shielded;
    RebuildLayerOrder(w.d);
    const std::vector<std::string> lines = Lines(EncodeWxz(w.d, w.m));
    const std::vector<std::string> record(lines.begin() + HeaderLines, lines.end());
    // After the marker come the layer and the shielded flag, then the two points with no point
    // count.
    EXPECT_EQ(record, (std::vector<std::string>{"-10", "5", "1", "1", "2", "3", "4", "-60"}));

    Env r;
    ASSERT_TRUE(ReadWxzText(r.d, r.m, r.lib, EncodeWxz(w.d, w.m)).Ok());
    EXPECT_EQ(r.d.Poly(1).Suit, "Line");
    EXPECT_EQ(r.d.Poly(1).PSW, psw::Mixed | psw::Shielded);
}

TEST(WriteWxz, HeaderCarriesLayerValuesSpacingInMillimetresAndRoundTrips)
{
    Env w;
    w.d.DrawSize = zSize{600, -10, 400, 0};
    w.d.LayerPara[1].LeadOrPause = 3;
    w.d.LayerPara[1].Power1 = 200;
    w.d.LayerPara[1].TopSpeed = 120.5f;
    w.d.LayerPara[9].PauseOrDensity = 20;
    w.d.LayerPara[MixedLayer].TopSpeed = 700;
    w.m.System.ClosureComp = 0.25f;
    const std::vector<std::string> lines = Lines(EncodeWxz(w.d, w.m));
    // The text has minx before maxx, while zSize is initialised with maxx first.
    EXPECT_EQ(lines[0], "-10");
    EXPECT_EQ(lines[1], "600");
    // Layer 1's five lines start at index 4 + 5 = 9, behind the extents and layer 0.
    EXPECT_EQ(lines[4 + 5], "3");
    EXPECT_EQ(lines[4 + 6], "200");
    EXPECT_EQ(lines[4 + 7], "120.5");
    EXPECT_EQ(lines[219 + 1], "700");
    EXPECT_EQ(lines[223], "0.25");
    // The block of 23 starts at index 224, and layer 9's spacing sits at offset 11 in it.
    EXPECT_EQ(lines[224 + 7 + 4], "0.075"); // 20 steps × 24 mm / 6400 steps

    Env r;
    ASSERT_TRUE(ReadWxzText(r.d, r.m, r.lib, EncodeWxz(w.d, w.m)).Ok());
    EXPECT_EQ(r.d.LayerPara[1].Power1, 200);
    // Power1 alone was set before writing; the read has to give Power2 the same value.
    EXPECT_EQ(r.d.LayerPara[1].Power2, 200);
    EXPECT_EQ(r.d.LayerPara[1].TopSpeed, 120.5f);
    EXPECT_EQ(r.d.LayerPara[1].StartSpeed, r.d.LayerPara[MixedLayer].StartSpeed);
    EXPECT_EQ(r.d.LayerPara[MixedLayer].TopSpeed, 700);
    EXPECT_EQ(r.m.System.ClosureComp, 0.25f);
    EXPECT_EQ(r.d.DrawSize.minx, -10);
}

// Builds a header of exactly HeaderLines lines, with the same power for the first 8 layers.
// Callers append records and the end marker themselves.
std::string Header(int power = 50)
{
    std::ostringstream s;
    for (int v : {0, 100, 0, 100}) s << v << "\r\n";
    for (int layer = 0; layer < 8; ++layer) s << "1\r\n" << power << "\r\n200\r\n10\r\n10\r\n";
    for (int g = 0; g < 35; ++g) s << "0\r\n50\r\n200\r\n10\r\n10\r\n";
    for (int i = 0; i < 3 + 1 + 1 + 23; ++i) s << "1\r\n";
    s << "10\r\n5\r\n"; // home position in mm
    return s.str();
}

TEST(ReadWxz, PowerAbove255IsClampedAndHomeIsConvertedToSteps)
{
    Env r;
    ASSERT_TRUE(ReadWxzText(r.d, r.m, r.lib, Header(300) + "-60\r\n").Ok());
    EXPECT_EQ(r.d.LayerPara[0].Power1, 255);
    EXPECT_EQ(r.d.LayerPara[7].Power2, 255);
    EXPECT_EQ(r.m.DevParam.ResetX, 2667); // 10 mm × 266.67 steps/mm
    EXPECT_EQ(r.m.DevParam.ResetY, 1333);
}

TEST(ReadWxz, ArcsEllipsesAndSkippedRecordsAreRead)
{
    Env r;
    // The first record's five values are consumed without making a shape, so the arc becomes shape
    // 1. It runs from angle 0 to 90 degrees with radius 10.
    const std::string body =
        "-50\r\n1\r\n2\r\n3\r\n4\r\n5\r\n"
        "-30\r\n3\r\n0\r\nTrue\r\n0\r\n0\r\n10\r\n0\r\n1.5707963267949\r\n"
        "-40\r\n12\r\n1\r\n0\r\n0\r\n0\r\n4\r\n2\r\n0\r\n0\r\n0\r\n0\r\n"
        "-60\r\n";
    ASSERT_TRUE(ReadWxzText(r.d, r.m, r.lib, Header() + body).Ok());
    ASSERT_EQ(r.d.PolyCount, 2);
    const zPolyLine& arc = r.d.Poly(1);
    EXPECT_EQ(arc.Suit, "Arc");
    EXPECT_EQ(arc.Layer, 3);
    EXPECT_NEAR(arc.PointXY[1].Y, 10, 1e-9); // clockwise: reversed, starts at the end angle
    EXPECT_NEAR(arc.PointXY[static_cast<size_t>(arc.PointCount)].X, 10, 1e-9);
    const zPolyLine& ellipse = r.d.Poly(2);
    EXPECT_EQ(ellipse.Suit, "Ellipse");
    EXPECT_EQ(ellipse.Layer, 4); // 12 keeps its low three bits
    EXPECT_EQ(ellipse.PSW & psw::Shielded, psw::Shielded);
    EXPECT_EQ(r.d.List(MixedLayer)[0], 2);
}

TEST(ReadWxz, ALineThatIsNotANumberStopsTheReadKeepingEarlierShapes)
{
    Env r;
    const std::string body = "-10\r\n1\r\n0\r\n0\r\n0\r\n5\r\n5\r\n-10\r\n1\r\n0\r\nabc\r\n";
    const ReadResult res = ReadWxzText(r.d, r.m, r.lib, Header() + body);
    EXPECT_EQ(res.status, ReadStatus::Partial);
    ASSERT_EQ(res.messages.size(), 1u);
    // The first record takes 7 lines and "abc" is the fourth line of the second, hence 7 + 4 = 11
    // lines after the header, counted from 1.
    EXPECT_NE(res.messages[0].find("line " + std::to_string(HeaderLines + 11)), std::string::npos) << res.messages[0];
    EXPECT_EQ(r.d.PolyCount, 1);
    EXPECT_EQ(r.d.Poly(1).PointCount, 2);
}

TEST(ReadWxz, ArcWithZeroRadiusIsReportedAndTruncatedFilesArePartial)
{
    Env r;
    const ReadResult zero = ReadWxzText(r.d, r.m, r.lib, Header() + "-30\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n");
    EXPECT_EQ(zero.status, ReadStatus::Partial);
    EXPECT_EQ(r.d.PolyCount, 0);
    // 16 characters of extents and four layers of 20 make 96, so the cut falls inside the fifth
    // layer's power value.
    const ReadResult cut = ReadWxzText(r.d, r.m, r.lib, Header().substr(0, 100));
    EXPECT_EQ(cut.status, ReadStatus::Partial);
}

} // namespace
} // namespace qx
