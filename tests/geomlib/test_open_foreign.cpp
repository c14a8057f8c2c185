// Opening foreign files into the drawing: dispatch by the path's ending, normalisation, layer
// lists, bitmaps and the hooks of the layers above.
#include "dqk_laser.h"
#include "open_drawing.h"
#include "open_foreign.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qx {
namespace {

// A drawing with a 600 by 400 area, its settings and a temporary directory, made afresh in each
// test so that no shapes carry over.
struct Fixture {
    Drawing d;
    MachineSettings m;
    dqkLaser lib;
    test::TempDir dir;

    Fixture()
    {
        lib.minLine = 0.0064f;
        d.DrawSize = zSize{600, 0, 400, 0};
    }
    // Binary mode keeps the line ends and control bytes as given. The stream is a temporary, so
    // the file is closed before its path is handed to a reader.
    std::filesystem::path Write(const std::string& name, const std::string& text)
    {
        const auto p = dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
};

// Two shapes on cut layer 1 and one on layer 0, in this order in the file.
const char* const ThreeLines = "0\nSECTION\n2\nENTITIES\n"
                               "0\nLINE\n62\n1\n10\n0\n20\n0\n11\n10\n21\n0\n"
                               "0\nLINE\n62\n7\n10\n0\n20\n5\n11\n10\n21\n5\n"
                               "0\nLINE\n62\n1\n10\n0\n20\n9\n11\n20\n21\n9\n"
                               "0\nENDSEC\n0\nEOF\n";

TEST(OpenForeign, DxfShapesAreNormalisedIntoLayerListsInSourceOrder)
{
    Fixture f;
    // The capital ending shows that the dispatch ignores case.
    const ReadResult r = OpenForeign(f.d, f.m, f.lib, f.Write("a.DXF", ThreeLines));
    EXPECT_TRUE(r.Ok());
    ASSERT_EQ(f.d.PolyCount, 3);
    // Entry 0 of a layer list is its length and the shape numbers follow: {2, 1, 3} means two
    // shapes, 1 and 3.
    EXPECT_EQ(f.d.List(1), (LayerList{2, 1, 3}));
    EXPECT_EQ(f.d.List(0), (LayerList{1, 2}));
    EXPECT_EQ(f.d.Poly(3).pRECT.maxx, 20.0);
    // Slot 0 of the points, otherwise a filler, holds this value after normalisation: the first
    // segment is 10 long, so 10² = 100.
    EXPECT_EQ(f.d.Poly(1).PointXY[0].X, 100.0); // squared first segment
    // The extents now come from the shapes and replace the 600 by 400 the fixture set.
    EXPECT_EQ(f.d.DrawSize.maxx, 20.0);
    EXPECT_EQ(f.d.DrawSize.maxy, 9.0);
    for (const LayerList& l : f.d.NewLayerIndex) EXPECT_EQ(l, (LayerList{0}));
}

TEST(OpenForeign, HooksRunWhenTheSettingsAskForThem)
{
    Fixture f;
    int optimised = 0;
    int smoothed = 0;
    int reloaded = 0;
    ForeignHooks hooks;
    hooks.OptimiseOrder = [&](Drawing& d) {
        ++optimised;
        d.LayerIndex = d.NewLayerIndex; // stands in for the optimiser
    };
    hooks.SmoothAll = [&](Drawing&) { ++smoothed; };
    hooks.ReloadLayerPara = [&](LayerParams&) { ++reloaded; };

    f.m.System.OpenOrder = 1;
    OpenForeign(f.d, f.m, f.lib, f.Write("a.dxf", ThreeLines), hooks);
    EXPECT_EQ(optimised, 1);
    EXPECT_EQ(reloaded, 1);
    // Smoothing belongs to the .dst case below; a DXF file must not trigger it.
    EXPECT_EQ(smoothed, 0);

    // A .dst file starts with a 512-byte text header, so the blanks fill it up before the three
    // records of three bytes are added.
    std::string dst(512, ' ');
    dst.replace(0, 16, "LA:x\rST:      3\r");
    // The length 9 is needed because the bytes contain zeros: without it the string would end at
    // the first one.
    dst += std::string("\x05\x00\x03\x05\x00\x03\x00\x00\xF3", 9);
    // The DXF shapes have to go first, or the count of 1 below would include them.
    ResetDrawing(f.d);
    f.m.System.DstSmooth = -1;
    OpenForeign(f.d, f.m, f.lib, f.Write("a.dst", dst), hooks);
    EXPECT_EQ(smoothed, 1);
    EXPECT_EQ(f.d.PolyCount, 1);
}

TEST(OpenForeign, WithoutTheOptimiserTheSourceOrderIsKept)
{
    Fixture f;
    // The setting asks for an optimised order, but no hook is passed to do it, so the lists must
    // stay usable as read.
    f.m.System.OpenOrder = 1;
    OpenForeign(f.d, f.m, f.lib, f.Write("a.dxf", ThreeLines));
    EXPECT_EQ(f.d.List(1), (LayerList{2, 1, 3}));
}

TEST(OpenForeign, BitmapBecomesAnEngravingObjectOnLayerEight)
{
    QX_REQUIRE_CORPUS("bmp/bmpsuite_g_pal1.bmp");
    Fixture f;
    // The lower limits are 10 and 20 rather than 0, so that the checks of spX and spY show where
    // the bitmap's position comes from.
    f.d.DrawSize = zSize{600, 10, 400, 20};
    const ReadResult r = OpenForeign(f.d, f.m, f.lib, test::Corpus("bmp/bmpsuite_g_pal1.bmp"));
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(f.d.PolyCount, 0);
    ASSERT_EQ(f.d.BmpCount, 1);
    const bmpEngraving& b = f.d.BmpList[1];
    EXPECT_EQ(b.Layer, 8);
    EXPECT_EQ(b.Color, 8);
    EXPECT_EQ(b.PSW, 0);
    EXPECT_EQ(b.biWidth, 127);
    EXPECT_EQ(b.bmpData.size(), 65u);
    EXPECT_EQ(b.spX, 10.0);
    EXPECT_EQ(b.spY, 20.0);
    // A bitmap is listed under its negated number, which keeps bitmap 1 apart from polyline 1.
    EXPECT_EQ(f.d.List(8), (LayerList{1, -1}));
    EXPECT_EQ(f.d.SelEngList[0], 1);
}

TEST(OpenForeign, RefusedBitmapAddsNothingAndCarriesTheOperatorText)
{
    QX_REQUIRE_CORPUS("bmp/bmpsuite_g_rgb24.bmp");
    Fixture f;
    const ReadResult r = OpenForeign(f.d, f.m, f.lib, test::Corpus("bmp/bmpsuite_g_rgb24.bmp"));
    EXPECT_EQ(r.status, ReadStatus::NotThisFormat);
    ASSERT_FALSE(r.messages.empty());
    // The text tells the operator that the bmp format is wrong and asks for a monochrome file.
    EXPECT_EQ(r.messages[0], "bmp 格式不对，请将其换为单色格式！");
    EXPECT_EQ(f.d.BmpCount, 0);
    EXPECT_EQ(f.d.List(8), (LayerList{0}));
}

TEST(OpenForeign, OtherEndingsAddNothing)
{
    Fixture f;
    // The content is valid DXF, so the refusal rests on the ending alone.
    EXPECT_EQ(OpenForeign(f.d, f.m, f.lib, f.Write("a.txt", ThreeLines)).status, ReadStatus::NotThisFormat);
    EXPECT_EQ(OpenForeign(f.d, f.m, f.lib, f.dir / "missing.plt").status, ReadStatus::CannotOpen);
    EXPECT_EQ(f.d.PolyCount, 0);
}

// OpenDrawing replaces what is there, where OpenForeign adds to it. The second open checks this
// again: the bitmap comes in and the three DXF shapes go.
TEST(OpenDrawing, ForeignFilesAreOpenedAsTheDrawing)
{
    QX_REQUIRE_CORPUS("dxf/cadquery_three_layers.dxf");
    QX_REQUIRE_CORPUS("bmp/bmptestsuite_1bpp-pixeldata-cropped.bmp");
    Fixture f;
    f.d.PolyCount = 1;
    f.d.PolyLines.resize(2);
    f.d.PolyLines[1].PointCount = 0;
    const ReadResult r = OpenDrawing(f.d, f.m, f.lib, test::Corpus("dxf/cadquery_three_layers.dxf"));
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(f.d.PolyCount, 3); // the old shape is gone
    // Entry 0 is the number of layers in the order, and the layers follow from entry 1.
    EXPECT_EQ(f.d.LayerOrder[0], 3);
    EXPECT_EQ(f.d.LayerOrder[1], 1);

    const ReadResult partial = OpenDrawing(f.d, f.m, f.lib, test::Corpus("bmp/bmptestsuite_1bpp-pixeldata-cropped.bmp"));
    // A truncated bitmap still enters the drawing; the status only reports that data was short.
    EXPECT_EQ(partial.status, ReadStatus::Partial);
    EXPECT_EQ(f.d.BmpCount, 1);
    EXPECT_EQ(f.d.PolyCount, 0);
}

} // namespace
} // namespace qx
