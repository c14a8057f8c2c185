// Real sample files from other programs: each imports without a crash and with the outcome an
// operator would expect.
#include "import_helpers.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qx {
namespace {

using test::Corpus;
using test::Imported;

// Selects the reader in ReadCorpus, so that one table type can serve all three formats.
enum class Kind { Dxf, Plt, Dst };

// Runs the reader that fits the format into an empty collection. Shapes, count and result come
// back together, so a test can look at the outcome and the geometry of the same read.
Imported ReadCorpus(Kind kind, const char* file)
{
    Imported r;
    const dqkLaser lib = test::TestLib();
    const auto path = Corpus(file);
    switch (kind) {
    case Kind::Dxf: r.result = lib.opendxf(path, r.polys, r.count); break;
    case Kind::Plt: r.result = lib.Openplt(path, r.polys, r.count); break;
    case Kind::Dst: r.result = lib.openDST(path, r.polys, r.count); break;
    }
    return r;
}

// Shapes are numbered from 1 and slot 0 of the collection is a filler, so the loop runs from 1 up
// to and including count.
int CountSuit(const Imported& r, std::string_view suit)
{
    int n = 0;
    for (int32_t i = 1; i <= r.count; ++i) n += r[i].Suit == suit ? 1 : 0;
    return n;
}

// Looks for NaN and infinite coordinates, which a correct shape count would not reveal. An empty
// import passes.
bool AllFinite(const Imported& r)
{
    for (int32_t i = 1; i <= r.count; ++i) {
        for (const zPoint& p : test::Vertices(r[i])) {
            if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
        }
    }
    return true;
}

// One corpus file with its expected outcome. The count takes in everything the reader appended,
// even a shape of a single point.
struct CorpusCase {
    const char* name;
    Kind kind;
    const char* file;
    ImportStatus status;
    int32_t shapes; // exact count of shapes appended
};

// Has no state of its own; it only ties the parameter type to the test body that the three format
// tables below share.
class CorpusImport : public testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusImport, ReadsWithTheExpectedOutcome)
{
    const CorpusCase& c = GetParam();
    QX_REQUIRE_CORPUS(c.file);
    const Imported r = ReadCorpus(c.kind, c.file);
    // Joins the reader's messages so that a failed check prints the reasons the reader gave.
    std::string messages;
    for (const std::string& m : r.result.messages) messages += m + "\n";
    EXPECT_EQ(r.result.status, c.status) << messages;
    EXPECT_EQ(r.count, c.shapes) << messages;
    EXPECT_TRUE(AllFinite(r));
}

// The lambda names each test after its table row, so a name may hold only letters and digits here
// and must not occur twice in one table.
INSTANTIATE_TEST_SUITE_P(
    Dxf, CorpusImport,
    testing::Values(CorpusCase{"CirclesEllipsesArcs", Kind::Dxf, "dxf/npmdxf_circlesellipsesarcs.dxf", ImportStatus::Complete, 5},
                    CorpusCase{"LwPolylines", Kind::Dxf, "dxf/npmdxf_lwpolylines.dxf", ImportStatus::Complete, 2},
                    CorpusCase{"Splines", Kind::Dxf, "dxf/npmdxf_splines.dxf", ImportStatus::Complete, 2},
                    CorpusCase{"R12Polylines", Kind::Dxf, "dxf/dxfparser_polylines.dxf", ImportStatus::Complete, 12},
                    CorpusCase{"LargeUnalignedR12", Kind::Dxf, "dxf/lemb_geometric_objects.dxf", ImportStatus::Complete, 8266},
                    CorpusCase{"OldMixedAlignment", Kind::Dxf, "dxf/ezdxf_AC1003_LINE_Example.dxf", ImportStatus::Complete, 22},
                    CorpusCase{"BinaryRefused", Kind::Dxf, "dxf/ezdxf_bin_dxf_r12.dxf", ImportStatus::Refused, 0},
                    CorpusCase{"TrashBeyondEof", Kind::Dxf, "dxf/ezdxf_R12_with_trash_beyond_EOF.dxf", ImportStatus::Complete, 1},
                    CorpusCase{"ThreeLayers", Kind::Dxf, "dxf/cadquery_three_layers.dxf", ImportStatus::Complete, 3},
                    CorpusCase{"HostileVertexCount", Kind::Dxf, "dxf/kicad_issue26011_lwpolyline.dxf", ImportStatus::Complete, 1}),
    [](const testing::TestParamInfo<CorpusCase>& row) { return std::string(row.param.name); });

// Complete with 0 shapes is a valid outcome: the last file is read to its end without giving a
// shape. The 2 shapes of the rectangle file are a lone point and the square.
INSTANTIATE_TEST_SUITE_P(
    Plt, CorpusImport,
    testing::Values(CorpusCase{"Rectangle", Kind::Plt, "plt/rustemb_rectangle.plt", ImportStatus::Complete, 2},
                    CorpusCase{"GeometricObjects", Kind::Plt, "plt/lemb_geometric_objects.plt", ImportStatus::Complete, 9},
                    CorpusCase{"ConcentricSquares", Kind::Plt, "plt/hp2xx_colors.plt", ImportStatus::Complete, 7},
                    CorpusCase{"EncodedPolylinesOnly", Kind::Plt, "plt/ezdxf_PLOTFILE.plt", ImportStatus::Complete, 0}),
    [](const testing::TestParamInfo<CorpusCase>& row) { return std::string(row.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Dst, CorpusImport,
    testing::Values(CorpusCase{"Star", Kind::Dst, "dst/emm_Star.DST", ImportStatus::Complete, 2},
                    CorpusCase{"GeometricObjects", Kind::Dst, "dst/lemb_geometric_objects.dst", ImportStatus::Complete, 12},
                    CorpusCase{"Rectangle", Kind::Dst, "dst/rustemb_rectangle.dst", ImportStatus::Complete, 1}),
    [](const testing::TestParamInfo<CorpusCase>& row) { return std::string(row.param.name); });

TEST(CorpusDst, RectangleIsTheFourMillimetreSquare)
{
    QX_REQUIRE_CORPUS("dst/rustemb_rectangle.dst");
    const Imported r = ReadCorpus(Kind::Dst, "dst/rustemb_rectangle.dst");
    ASSERT_EQ(r.count, 1);
    // The members are ordered maxx, minx, maxy, miny. The box starts inside out, so the first
    // vertex replaces all four values.
    zSize box{-1e9, 1e9, -1e9, 1e9};
    for (const zPoint& p : test::Vertices(r[1])) {
        box.maxx = std::max(box.maxx, p.X);
        box.minx = std::min(box.minx, p.X);
        box.maxy = std::max(box.maxy, p.Y);
        box.miny = std::min(box.miny, p.Y);
    }
    EXPECT_NEAR(box.maxx - box.minx, 4.0, 1e-9);
    EXPECT_NEAR(box.maxy - box.miny, 4.0, 1e-9);
}

TEST(CorpusDst, ColourChangesMoveRunsToTheNextLayers)
{
    QX_REQUIRE_CORPUS("dst/lemb_geometric_objects.dst");
    const Imported r = ReadCorpus(Kind::Dst, "dst/lemb_geometric_objects.dst");
    int highest = 0;
    // The explicit int is needed because highest and Layer have different types, and std::max
    // cannot deduce one from both. Only the highest layer is checked, not which run is on it.
    for (int32_t i = 1; i <= r.count; ++i) highest = std::max<int>(highest, r[i].Layer);
    EXPECT_EQ(highest, 3);
}

TEST(CorpusPlt, ConcentricSquaresAreClosedOnPensOneToSeven)
{
    QX_REQUIRE_CORPUS("plt/hp2xx_colors.plt");
    const Imported r = ReadCorpus(Kind::Plt, "plt/hp2xx_colors.plt");
    ASSERT_EQ(r.count, 7);
    for (int32_t i = 1; i <= 7; ++i) {
        SCOPED_TRACE(i);
        // Pens count from 1 and layers from 0, so pen 7 ends on layer 6.
        EXPECT_EQ(r[i].Layer, i - 1);
        EXPECT_EQ(r[i].PSW, psw::Closed);
        // Four corners and the first one repeated. It is an ASSERT because the next line reads
        // vertex 3.
        ASSERT_EQ(r[i].PointCount, 5);
        // The divisor is the number of plotter units in a millimetre, just under 40. Square i
        // reaches 100 × i units, so the first ends near 2.5 mm and the seventh near 17.5 mm.
        EXPECT_NEAR(r[i].PointXY[3].X, 100.0 * i / 39.9999984251969, 1e-9);
    }
}

TEST(CorpusPlt, RectangleIsThe4mmSquare)
{
    QX_REQUIRE_CORPUS("plt/rustemb_rectangle.plt");
    const Imported r = ReadCorpus(Kind::Plt, "plt/rustemb_rectangle.plt");
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r[1].PointCount, 1); // "PU0,0" alone: dropped later by normalisation
    double lo = 1e9;
    double hi = -1e9;
    // Only shape 2 is measured, as shape 1 is a single point.
    for (const zPoint& p : test::Vertices(r[2])) {
        lo = std::min(lo, p.X);
        hi = std::max(hi, p.X);
    }
    // The tolerance is wider than for the DST square because the units per millimetre are not
    // exactly 40: a side of 160 units comes out as about 4.00000016 mm, which 1e-9 would reject.
    EXPECT_NEAR(hi - lo, 4.0, 1e-6);
}

TEST(CorpusDxf, CirclesEllipsesArcsHaveTheirKinds)
{
    QX_REQUIRE_CORPUS("dxf/npmdxf_circlesellipsesarcs.dxf");
    const Imported r = ReadCorpus(Kind::Dxf, "dxf/npmdxf_circlesellipsesarcs.dxf");
    // The three counts add up to 5, the total the table above expects for this file, so no shape
    // can have another kind.
    EXPECT_EQ(CountSuit(r, "Circle"), 1);
    EXPECT_EQ(CountSuit(r, "Arc"), 2);
    EXPECT_EQ(CountSuit(r, "Ellipse"), 2);
}

TEST(CorpusDxf, LayerColoursOneTwoThreeBecomeCutLayers)
{
    QX_REQUIRE_CORPUS("dxf/cadquery_three_layers.dxf");
    const Imported r = ReadCorpus(Kind::Dxf, "dxf/cadquery_three_layers.dxf");
    ASSERT_EQ(r.count, 3);
    std::vector<int> layers;
    for (int32_t i = 1; i <= r.count; ++i) layers.push_back(r[i].Layer);
    // Sorted first, so the test does not depend on the order in which the file lists its shapes.
    std::sort(layers.begin(), layers.end());
    EXPECT_EQ(layers, (std::vector<int>{1, 2, 3}));
}

TEST(CorpusDxf, HostileVertexCountReadsTheTwoVertices)
{
    QX_REQUIRE_CORPUS("dxf/kicad_issue26011_lwpolyline.dxf");
    const Imported r = ReadCorpus(Kind::Dxf, "dxf/kicad_issue26011_lwpolyline.dxf");
    ASSERT_EQ(r.count, 1);
    // The count must match the vertices really present in the file. PointXY[2] is the second of
    // them, because slot 0 is not a vertex.
    EXPECT_EQ(r[1].PointCount, 2);
    EXPECT_EQ(r[1].PointXY[2].X, 1.0);
}

TEST(CorpusDxf, BinaryDxfIsRefusedWithAReason)
{
    QX_REQUIRE_CORPUS("dxf/ezdxf_bin_dxf_r12.dxf");
    const Imported r = ReadCorpus(Kind::Dxf, "dxf/ezdxf_bin_dxf_r12.dxf");
    // The table above already checks the refusal itself; this one checks that a message names the
    // cause. A part of the text is enough.
    EXPECT_TRUE(r.HasMessage("binary DXF"));
}

TEST(CorpusDxf, SplinesAreCurvesThroughTheirEnds)
{
    QX_REQUIRE_CORPUS("dxf/npmdxf_splines.dxf");
    const Imported r = ReadCorpus(Kind::Dxf, "dxf/npmdxf_splines.dxf");
    ASSERT_EQ(r.count, 2);
    for (int32_t i = 1; i <= r.count; ++i) {
        EXPECT_EQ(r[i].Suit, "Spline");
        // More than 10 points shows that the curve was divided into short steps and not reduced to
        // a few straight lines.
        EXPECT_GT(r[i].PointCount, 10);
    }
}

} // namespace
} // namespace qx
