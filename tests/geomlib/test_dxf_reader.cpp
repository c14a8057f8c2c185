// The DXF reader: sections and layer table, each entity kind, bulges and splines, damaged files.
#include "import_helpers.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>

namespace qx {
namespace {

using test::Bytes;
using test::Imported;
using test::Vertices;

using Pairs = std::vector<std::pair<int, std::string>>;

// How the group code is laid out on its line. Code 0 becomes "  0" as Right3, "0" as Left and " 0
// " as Padded; a three-digit code such as 100 fills the Right3 width, so it looks the same there
// as in Left.
enum class Align { Right3, Left, Padded };

// DXF text of the given pairs, with the group codes written in the chosen form.
std::string Dxf(const Pairs& pairs, Align align = Align::Right3, const char* eol = "\r\n")
{
    std::string out;
    char code[32];
    for (const auto& [c, v] : pairs) {
        switch (align) {
        case Align::Right3: std::snprintf(code, sizeof code, "%3d", c); break;
        case Align::Left: std::snprintf(code, sizeof code, "%d", c); break;
        case Align::Padded: std::snprintf(code, sizeof code, " %d  ", c); break;
        }
        out += code;
        out += eol;
        out += v;
        out += eol;
    }
    return out;
}

// Wraps entity pairs into a whole drawing. The layer table is written before ENTITIES, so layer
// colours are known by the time an entity names its layer. With no table pairs the TABLES section
// is left out altogether, which is how most tests reach the reader's defaults.
Pairs Entities(const Pairs& body, const Pairs& tables = {})
{
    Pairs p;
    if (!tables.empty()) {
        p.insert(p.end(), {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}});
        p.insert(p.end(), tables.begin(), tables.end());
        p.insert(p.end(), {{0, "ENDTAB"}, {0, "ENDSEC"}});
    }
    p.insert(p.end(), {{0, "SECTION"}, {2, "ENTITIES"}});
    p.insert(p.end(), body.begin(), body.end());
    p.insert(p.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    return p;
}

// One layer table entry. Group 2 is the name that entities refer to through group 8, and group 62
// is the colour. The colour keeps its sign, because DXF marks a layer that is switched off with a
// negative number.
Pairs LayerRecord(const std::string& name, int colour)
{
    return {{0, "LAYER"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"},
            {2, name},    {70, "0"},                      {62, std::to_string(colour)}};
}

// A horizontal line of length 1 from (x, 0) to (x + 1, 0). It carries no group 62, so its layer
// has to come from the layer table. It is six pairs long, or twelve lines of text; adding a pair
// here would shift the line numbers expected in DamagedEntityStopsTheReadAtItsLine.
Pairs LineOn(const std::string& layer, double x)
{
    return {{0, "LINE"}, {8, layer}, {10, std::to_string(x)}, {20, "0"}, {11, std::to_string(x + 1)}, {21, "0"}};
}

Imported Read(std::string_view text, int32_t startCount = 0)
{
    Imported r;
    // Shapes are numbered from 1, so slot 0 is a filler and the array needs one slot more than the
    // count, even when no shape has been read yet.
    r.polys.resize(static_cast<size_t>(startCount) + 1);
    r.count = startCount;
    r.result = test::TestLib().opendxf(Bytes(text), r.polys, r.count);
    return r;
}

Pairs Concat(std::initializer_list<Pairs> parts)
{
    Pairs out;
    for (const Pairs& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Compares coordinates exactly, without a tolerance, since both reads are meant to parse the same
// number texts and do the same arithmetic. The ASSERT lines guard the indexing below them, but on
// failure they leave just this helper: the calling test runs on.
void ExpectSameShapes(const Imported& a, const Imported& b)
{
    ASSERT_EQ(a.count, b.count);
    for (int32_t n = 1; n <= a.count; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(a[n].Suit, b[n].Suit);
        EXPECT_EQ(a[n].PSW, b[n].PSW);
        EXPECT_EQ(a[n].Layer, b[n].Layer);
        ASSERT_EQ(a[n].PointCount, b[n].PointCount);
        for (int32_t i = 1; i <= a[n].PointCount; ++i) {
            EXPECT_EQ(a[n].PointXY[static_cast<size_t>(i)].X, b[n].PointXY[static_cast<size_t>(i)].X);
            EXPECT_EQ(a[n].PointXY[static_cast<size_t>(i)].Y, b[n].PointXY[static_cast<size_t>(i)].Y);
        }
    }
}

// Covers three entity kinds plus a TEXT that yields no shape, so a sound read gives 3 shapes. The
// colours 3 and 30 exercise the layer table. The polyline is closed and its last vertex has a
// bulge of -0.3, so the closing segment is an arc as well.
const Pairs MixedDrawing = Entities(
    Concat({LineOn("A", 0),
            {{0, "CIRCLE"}, {8, "B"}, {10, "5"}, {20, "5"}, {30, "0"}, {40, "2"}},
            {{0, "LWPOLYLINE"}, {100, "AcDbPolyline"}, {90, "3"}, {70, "1"}, {10, "0"}, {20, "0"}, {42, "0.5"},
             {10, "10"}, {20, "0"}, {10, "10"}, {20, "10"}, {42, "-0.3"}},
            {{0, "TEXT"}, {8, "A"}, {1, "ignored"}}}),
    Concat({LayerRecord("A", 3), LayerRecord("B", 30)}));

TEST(DxfReader, LineFeedOnlyFileReadsLikeCarriageReturnLineFeed)
{
    const Imported crlf = Read(Dxf(MixedDrawing, Align::Right3, "\r\n"));
    const Imported lf = Read(Dxf(MixedDrawing, Align::Right3, "\n"));
    ASSERT_TRUE(crlf.result.Ok());
    // Two empty reads would also compare as equal, so the expected number of shapes is checked
    // before the comparison.
    EXPECT_EQ(crlf.count, 3);
    ExpectSameShapes(crlf, lf);
}

TEST(DxfReader, GroupCodesNotRightAlignedReadAlike)
{
    const Imported right = Read(Dxf(MixedDrawing, Align::Right3));
    ASSERT_EQ(right.count, 3);
    // Layers 3 and 7 come from the table colours 3 and 30. Checking them here shows that the table
    // was really read in the reference form; otherwise all forms could agree on the default layer.
    EXPECT_EQ(right[1].Layer, 3);
    EXPECT_EQ(right[2].Layer, 7);
    for (Align a : {Align::Left, Align::Padded}) {
        SCOPED_TRACE(static_cast<int>(a));
        const Imported other = Read(Dxf(MixedDrawing, a, "\n"));
        EXPECT_TRUE(other.result.Ok());
        ExpectSameShapes(right, other);
    }
}

TEST(DxfReader, LayerTableColoursMapToCutLayers)
{
    struct Row {
        const char* name;
        int colour;
        uint8_t layer;
    };
    // The sign is dropped first, so -3 lands on layer 3 just as 3 does. Colour 7 goes to layer 0,
    // not 7, while the larger colour 30 goes to layer 7.
    const Row rows[] = {{"c3", 3, 3}, {"c7", 7, 0}, {"c30", 30, 7}, {"c0", 0, 0}, {"off3", -3, 3},
                        {"off7", -7, 0}, {"off30", -30, 7}, {"c1", 1, 1}};
    Pairs table;
    Pairs body;
    // Row i gets its own layer and one line on it, added in the same order, so shape i + 1 shows
    // the result for row i.
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Pairs rec = LayerRecord(rows[i].name, rows[i].colour);
        table.insert(table.end(), rec.begin(), rec.end());
        const Pairs line = LineOn(rows[i].name, static_cast<double>(i));
        body.insert(body.end(), line.begin(), line.end());
    }
    const Imported r = Read(Dxf(Entities(body, table)));
    ASSERT_EQ(r.count, static_cast<int32_t>(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(r[static_cast<int32_t>(i) + 1].Layer, rows[i].layer);
        EXPECT_EQ(r[static_cast<int32_t>(i) + 1].Color, rows[i].layer);
    }
}

// A record's fields have to be collected until the record ends, as the colour may come before the
// name it belongs to. They must also start afresh for the next record: if colour 4 leaked from
// Cut4 into NoColour, the second line would be on layer 4 instead of 0.
TEST(DxfReader, LayerRecordIsReadByGroupCodeInAnyOrder)
{
    // Colour before name, an extra group between, and a record without colour (7 -> layer 0).
    const Pairs table = {{0, "LAYER"}, {100, "AcDbLayerTableRecord"}, {62, "4"}, {6, "CONTINUOUS"}, {2, "Cut4"},
                         {0, "LAYER"}, {100, "AcDbLayerTableRecord"}, {2, "NoColour"}, {70, "0"}};
    const Imported r = Read(Dxf(Entities(Concat({LineOn("Cut4", 0), LineOn("NoColour", 1), LineOn("Unknown", 2)}), table)));
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r[1].Layer, 4);
    EXPECT_EQ(r[2].Layer, 0);
    EXPECT_EQ(r[3].Layer, 0); // no table entry: layer unchanged from the entity's start
}

TEST(DxfReader, EntityColourOverridesLayerAndByLayerGivesSeven)
{
    // Layer A has colour 3, yet 256 (by layer) gives 7 and not 3, and an explicit 2 wins over the
    // table. A negative colour on an entity also differs from one in the table: -5 gives layer 0
    // here, where -3 in a layer record gives layer 3.
    const Pairs body = Concat({{{0, "LINE"}, {8, "A"}, {62, "256"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}},
                               {{0, "LINE"}, {8, "A"}, {62, "2"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}},
                               {{0, "LINE"}, {62, "7"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}},
                               {{0, "LINE"}, {62, "-5"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}}});
    const Imported r = Read(Dxf(Entities(body, LayerRecord("A", 3))));
    ASSERT_EQ(r.count, 4);
    EXPECT_EQ(r[1].Layer, 7);
    EXPECT_EQ(r[2].Layer, 2);
    EXPECT_EQ(r[3].Layer, 0);
    EXPECT_EQ(r[4].Layer, 0);
    EXPECT_EQ(r[1].Suit, "Line");
    EXPECT_EQ(r[1].PointCount, 2);
}

// Group 60 with value 1 makes an entity invisible. The shape still takes a slot and is counted, so
// code that walks the shapes must look at PSW to tell that it is deleted.
TEST(DxfReader, InvisibleEntityIsReadAsDeleted)
{
    const Imported r = Read(Dxf(Entities({{0, "LINE"}, {60, "1"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}})));
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[1].PSW, psw::Deleted);
}

TEST(DxfReader, CircleIsOneClosedPolyline)
{
    const Imported r = Read(Dxf(Entities({{0, "CIRCLE"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "5"}})));
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[1].Suit, "Circle");
    EXPECT_EQ(r[1].PSW, psw::Closed);
    // The exact count pins how finely the circle is flattened. The distance check below can't do
    // that, because a coarse polygon with its corners on the circle would pass it too.
    EXPECT_EQ(r[1].PointCount, 263);
    for (const zPoint& p : Vertices(r[1])) EXPECT_NEAR(std::hypot(p.X - 1, p.Y - 2), 5.0, 1e-9);
}

TEST(DxfReader, ArcWithNegativeExtrusionIsMirrored)
{
    // An extrusion of (0, 0, -1) mirrors X. The arc's start (11, 0) becomes (-11, 0) and its end
    // (10, 1) becomes (-10, 1). Mirroring also reverses the direction, so the ends are swapped to
    // keep the arc counter-clockwise: the angles 0 to 90 turn into 180 - 90 = 90 to 180 - 0 = 180.
    const Imported r = Read(Dxf(Entities({{0, "ARC"}, {10, "10"}, {20, "0"}, {30, "0"}, {40, "1"}, {50, "0"},
                                          {51, "90"}, {210, "0"}, {220, "0"}, {230, "-1"}})));
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[1].Suit, "Arc");
    const std::vector<zPoint> v = Vertices(r[1]);
    // Centre X -10, from 90° to 180°.
    EXPECT_NEAR(v.front().X, -10.0, 1e-12);
    EXPECT_NEAR(v.front().Y, 1.0, 1e-12);
    EXPECT_NEAR(v.back().X, -11.0, 1e-12);
    EXPECT_NEAR(v.back().Y, 0.0, 1e-12);
}

// A damaged file with angles of thousands of turns once flattened each arc round and round into
// millions of points (seconds per entity); the angles name the same directions as one turn does.
TEST(DxfReader, AnglesOfManyTurnsGiveTheOneTurnArc)
{
    const auto arc = [](const char* start, const char* end) {
        return Read(Dxf(Entities({{0, "ARC"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {50, start}, {51, end}})));
    };
    const Imported plain = arc("0", "90");
    // The end angle folds to -3599910 + 10,000 × 360 = 90, so both calls describe the same quarter
    // circle and must give the same number of points.
    const Imported turned = arc("3600000", "-3599910"); // 10,000 turns, then −9,999.75 turns
    ASSERT_EQ(plain.count, 1);
    ASSERT_EQ(turned.count, 1);
    ASSERT_EQ(turned[1].PointCount, plain[1].PointCount);
    EXPECT_NEAR(Vertices(turned[1]).front().X, 1.0, 1e-9);
    EXPECT_NEAR(Vertices(turned[1]).back().Y, 1.0, 1e-9);

    // Ellipse parameters are in radians: 62831.8 is just under 10,000 turns and folds to about
    // 6.13, nearly one full turn. The loose limit of 1000 points is enough to tell one turn from
    // thousands.
    const Imported ellipse = Read(Dxf(Entities({{0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "4"},
                                                {21, "0"}, {31, "0"}, {40, "0.5"}, {41, "0"}, {42, "62831.8"}})));
    ASSERT_EQ(ellipse.count, 1);
    EXPECT_LT(ellipse[1].PointCount, 1000);
}

TEST(DxfReader, EllipseArcRunsBetweenItsParameters)
{
    // Major axis (4, 0), ratio 0.5, parameters 0 … π: the upper half.
    const Imported r = Read(Dxf(Entities({{0, "ELLIPSE"}, {10, "1"}, {20, "1"}, {30, "0"}, {11, "4"}, {21, "0"},
                                          {31, "0"}, {40, "0.5"}, {41, "0"}, {42, "3.14159265358979"}, {60, "1"}})));
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[1].Suit, "Ellipse");
    EXPECT_EQ(r[1].PSW, 0); // group 60 is not read for ellipses
    const std::vector<zPoint> v = Vertices(r[1]);
    // The centre is (1, 1), so parameter 0 gives X = 1 + 4 = 5 and parameter π gives X = 1 - 4 =
    // -3. Y is 1 + 2 sin(t), which does not drop below 1 on this half.
    EXPECT_NEAR(v.front().X, 5.0, 1e-9);
    EXPECT_NEAR(v.back().X, -3.0, 1e-9);
    for (const zPoint& p : v) EXPECT_GE(p.Y, 1.0 - 1e-9);
}

TEST(DxfReader, ClosedLwPolylineGetsClosingPoint)
{
    const Imported r = Read(Dxf(Entities({{0, "LWPOLYLINE"}, {100, "AcDbPolyline"}, {90, "4"}, {70, "1"}, {10, "0"},
                                          {20, "0"}, {10, "10"}, {20, "0"}, {10, "10"}, {20, "10"}, {10, "0"}, {20, "10"}})));
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[1].Suit, "PolyLine");
    EXPECT_EQ(r[1].PSW, psw::Closed);
    // Four vertices plus a copy of the first one. The copy has to match exactly, hence no
    // tolerance in the two checks that follow.
    ASSERT_EQ(r[1].PointCount, 5);
    EXPECT_EQ(r[1].PointXY[5].X, 0.0);
    EXPECT_EQ(r[1].PointXY[5].Y, 0.0);
}

TEST(DxfReader, BulgeOneInsertsCounterClockwiseSemicircle)
{
    const Imported r = Read(Dxf(Entities({{0, "LWPOLYLINE"}, {90, "2"}, {70, "0"}, {10, "0"}, {20, "0"}, {42, "1"},
                                          {10, "10"}, {20, "0"}})));
    ASSERT_EQ(r.count, 1);
    const std::vector<zPoint> v = Vertices(r[1]);
    // S, then the arc points from π to 2π every 0.02 rad (the first repeats S), then E.
    const int arcPoints = static_cast<int>(std::floor(Pi / 0.02)) + 1;
    // The chord of 10 gives a centre of (5, 0) and a radius of 5. floor(π / 0.02) is 157, so there
    // are 158 samples and 160 points with S and E. The last sample lies at 3.14 rad, a little
    // short of the half turn, which is why E is added as a point of its own.
    ASSERT_EQ(v.size(), static_cast<size_t>(arcPoints + 2));
    EXPECT_EQ(v.front().X, 0.0);
    EXPECT_EQ(v.back().X, 10.0);
    EXPECT_EQ(v.back().Y, 0.0);
    for (int k = 0; k < arcPoints; ++k) {
        const double a = Pi + k * 0.02;
        EXPECT_NEAR(v[static_cast<size_t>(k) + 1].X, 5 + 5 * std::cos(a), 1e-9);
        EXPECT_NEAR(v[static_cast<size_t>(k) + 1].Y, 5 * std::sin(a), 1e-9);
    }
}

TEST(DxfReader, BulgeSignAndSizeChooseTheArcSide)
{
    // Chord (0,0) -> (10,0). Positive bulges run counter-clockwise (below the chord), negative ones
    // clockwise (above); |b| > 1 is more than a half turn.
    struct Row {
        double bulge;
        double extremeY; // lowest (b > 0) or highest (b < 0) arc point
    };
    // Half the chord is 5, so the arc reaches 2.5 from the chord for |b| = 0.5 and 10 for |b| = 2.
    // In the second case the radius is 6.25, and missing the extreme by half a step of 0.01 rad
    // costs about 0.0003, well within the tolerance of 0.01.
    const Row rows[] = {{0.5, -5 * 0.5}, {-0.5, 5 * 0.5}, {2.0, -5 * 2.0}, {-2.0, 5 * 2.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bulge);
        const Imported r = Read(Dxf(Entities({{0, "LWPOLYLINE"}, {10, "0"}, {20, "0"}, {42, std::to_string(row.bulge)},
                                              {10, "10"}, {20, "0"}})));
        ASSERT_EQ(r.count, 1);
        double lo = 1e9;
        double hi = -1e9;
        for (const zPoint& p : Vertices(r[1])) {
            lo = std::min(lo, p.Y);
            hi = std::max(hi, p.Y);
            EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
        }
        // The sagitta is |b| × half chord; sampling every 0.02 rad may miss the extreme slightly.
        EXPECT_NEAR(row.bulge > 0 ? lo : hi, row.extremeY, 0.01);
    }
}

TEST(DxfReader, ClosedPolylineWithPendingBulgeGetsClosingArc)
{
    // A bulge applies to the segment that leaves its vertex. Here it sits on the last vertex, so
    // it must be kept until SEQEND and then used for the segment back to (0, 0).
    const Pairs body = {{0, "POLYLINE"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "1"},
                        {0, "VERTEX"},   {10, "0"}, {20, "0"}, {30, "0"},
                        {0, "VERTEX"},   {10, "10"}, {20, "0"}, {30, "0"}, {42, "1"},
                        {0, "SEQEND"},   {8, "0"}};
    const Imported r = Read(Dxf(Entities(body)));
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[1].PSW, psw::Closed);
    const std::vector<zPoint> v = Vertices(r[1]);
    EXPECT_GT(v.size(), 150u); // the half circle back to the start
    EXPECT_EQ(v.back().X, 0.0);
    EXPECT_EQ(v.back().Y, 0.0);
    double hi = -1;
    for (const zPoint& p : v) hi = std::max(hi, p.Y);
    EXPECT_NEAR(hi, 5.0, 0.01); // counter-clockwise from (10,0) to (0,0) passes above
}

TEST(DxfReader, PolylineFlagsNineIsClosedAndHeaderPointIsNoVertex)
{
    // Flag value 9 is 1 (closed) plus 8 (3D polyline), so the closed flag must be tested as a bit
    // and not by comparing with 1. The header's (99, 99) must not become a vertex: three vertices
    // and the closing point make 4.
    const Pairs body = {{0, "POLYLINE"}, {10, "99"}, {20, "99"}, {70, "9"}, {0, "VERTEX"}, {10, "1"}, {20, "1"},
                        {0, "VERTEX"},   {10, "2"},  {20, "1"},  {0, "VERTEX"}, {10, "2"}, {20, "2"}, {0, "SEQEND"}};
    const Imported r = Read(Dxf(Entities(body)));
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[1].PSW, psw::Closed);
    ASSERT_EQ(r[1].PointCount, 4);
    EXPECT_EQ(r[1].PointXY[1].X, 1.0);
    EXPECT_EQ(r[1].PointXY[4].X, 1.0);
}

TEST(DxfReader, SplineWithFourKnotsIsItsControlPolygon)
{
    // A B-spline needs as many knots as control points plus degree plus 1, here 3 + 3 + 1 = 7.
    // With four knots no curve can be evaluated, so the control points themselves become the
    // polyline.
    const Imported r = Read(Dxf(Entities({{0, "SPLINE"}, {70, "8"}, {71, "3"}, {72, "4"}, {73, "3"}, {40, "0"},
                                          {40, "0"}, {40, "1"}, {40, "1"}, {10, "0"}, {20, "0"}, {30, "0"},
                                          {10, "1"}, {20, "2"}, {30, "0"}, {10, "3"}, {20, "0"}, {30, "0"}})));
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[1].Suit, "Spline");
    ASSERT_EQ(r[1].PointCount, 3);
    EXPECT_EQ(r[1].PointXY[2].Y, 2.0);
}

// A reference curve computed from the Bernstein weights, independent of the reader's knot-based
// evaluation. The four weights add up to 1 for any u.
zPoint Bezier(const zPoint P[4], double u)
{
    const double a = (1 - u) * (1 - u) * (1 - u);
    const double b = 3 * u * (1 - u) * (1 - u);
    const double c = 3 * u * u * (1 - u);
    const double d = u * u * u;
    return {a * P[0].X + b * P[1].X + c * P[2].X + d * P[3].X, a * P[0].Y + b * P[1].Y + c * P[2].Y + d * P[3].Y};
}

TEST(DxfReader, ClampedCubicSplineIsSampledOnTheCurve)
{
    // Knots 0,0,0,0,1,1,1,1: a Bézier. Scale 2, polygon length 1+1+1 -> N = 6 samples per span.
    const zPoint P[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Pairs body = {{0, "SPLINE"}, {71, "3"}, {72, "8"}};
    for (const char* k : {"0", "0", "0", "0", "1", "1", "1", "1"}) body.push_back({40, k});
    body.push_back({73, "4"});
    // std::to_string writes six decimals. That is exact for these 0 and 1 coordinates, so the
    // curve can be checked to 1e-12.
    for (const zPoint& p : P) body.insert(body.end(), {{10, std::to_string(p.X)}, {20, std::to_string(p.Y)}, {30, "0"}});
    const Imported r = Read(Dxf(Entities(body)));
    ASSERT_EQ(r.count, 1);
    const std::vector<zPoint> v = Vertices(r[1]);
    // P0, samples at u = 0, 1/6, …, (maybe 1), then the end point.
    ASSERT_GE(v.size(), 8u);
    // P0, six samples from u = 0 to 5/6 and the end point make 8. Rounding in the parameter steps
    // may let u = 1 through as well, which makes 9.
    ASSERT_LE(v.size(), 9u);
    EXPECT_EQ(v.front().X, 0.0);
    EXPECT_EQ(v.front().Y, 0.0);
    // The first sample repeats P0, so point i belongs to u = (i - 1) / 6. The end point is left
    // out of the loop as it is not a sample.
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        const zPoint b = Bezier(P, static_cast<double>(i - 1) / 6.0);
        EXPECT_NEAR(v[i].X, b.X, 1e-12);
        EXPECT_NEAR(v[i].Y, b.Y, 1e-12);
    }
    EXPECT_NEAR(v.back().X, 1.0, 1e-15);
    EXPECT_NEAR(v.back().Y, 0.0, 1e-15);
}

TEST(DxfReader, QuadraticSplineReadsAndTheFileGoesOn)
{
    // Evaluated as cubic a degree-2 spline divided 0 by 0 and lost the rest of the file.
    Pairs body = {{0, "SPLINE"}, {71, "2"}, {72, "7"}};
    for (const char* k : {"0", "0", "0", "1", "2", "2", "2"}) body.push_back({40, k});
    body.push_back({73, "4"});
    for (const char* xy : {"0", "4", "8", "12"}) body.insert(body.end(), {{10, xy}, {20, "0"}, {30, "0"}});
    // The line behind the spline shows that reading goes on at the next entity once the spline has
    // been evaluated.
    body = Concat({body, LineOn("0", 20)});
    const Imported r = Read(Dxf(Entities(body)));
    ASSERT_TRUE(r.result.Ok());
    ASSERT_EQ(r.count, 2);
    const std::vector<zPoint> v = Vertices(r[1]);
    EXPECT_EQ(v.front().X, 0.0);
    EXPECT_NEAR(v.back().X, 12.0, 1e-12);
    for (size_t i = 1; i < v.size(); ++i) EXPECT_GE(v[i].X, v[i - 1].X - 1e-12); // monotone along the line
    EXPECT_EQ(r[2].Suit, "Line");
}

TEST(DxfReader, RationalSplineCircleStaysRound)
{
    // A full circle of radius 10 as a closed degree-2 NURBS with 9 control points.
    const double w = std::sqrt(0.5);
    const double pts[9][2] = {{10, 0}, {10, 10}, {0, 10}, {-10, 10}, {-10, 0}, {-10, -10}, {0, -10}, {10, -10}, {10, 0}};
    // Flags 11 are 1 + 2 + 8 and lack the rational bit 4, so the weights have to be used because
    // group 41 is there. The knot count fits: 9 + 2 + 1 = 12.
    Pairs body = {{0, "SPLINE"}, {70, "11"}, {71, "2"}, {72, "12"}};
    for (const char* k : {"0", "0", "0", "0.25", "0.25", "0.5", "0.5", "0.75", "0.75", "1", "1", "1"})
        body.push_back({40, k});
    body.push_back({73, "9"});
    for (int i = 0; i < 9; ++i) {
        body.insert(body.end(), {{10, std::to_string(pts[i][0])}, {20, std::to_string(pts[i][1])}, {30, "0"}});
        // The corner points of the square, at odd indices, carry the weight √½. With equal weights
        // the middle of the first quarter would be (7.5, 7.5), at a distance of about 10.61
        // instead of 10. The weight is written as 0.707107, which is why the tolerance is 1e-5.
        body.push_back({41, i % 2 == 1 ? std::to_string(w) : "1"});
    }
    const Imported r = Read(Dxf(Entities(body)));
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r[1].PSW, psw::Closed);
    EXPECT_GT(r[1].PointCount, 20);
    for (const zPoint& p : Vertices(r[1])) EXPECT_NEAR(std::hypot(p.X, p.Y), 10.0, 1e-5);
}

TEST(DxfReader, ShapesAreAppendedAfterTheCallersCountWithProgress)
{
    test::CountingProgress progress;
    Imported r;
    // Slots 4 to 9 lie above the count of 3. New shapes must start at slot 4 and not at the end of
    // the array, so the final size is 3 + 3 shapes plus slot 0 = 7.
    r.polys.resize(10); // stale slots above the count are dropped
    r.count = 3;
    r.result = test::TestLib().opendxf(Bytes(Dxf(MixedDrawing)), r.polys, r.count, &progress);
    EXPECT_EQ(r.count, 6);
    EXPECT_EQ(r.polys.size(), 7u);
    EXPECT_EQ(r[4].Suit, "Line");
    EXPECT_EQ(r[6].Suit, "PolyLine");
    // Lines do not report; the circle and the polyline do.
    EXPECT_EQ(progress.seen, (std::vector<int32_t>{5, 6}));
}

// Damaged entities after a sound LINE: the read stops there, keeps the LINE and names what was
// wrong and where. Lines of the text: 0 SECTION (1-2), 2 ENTITIES (3-4), the LINE with its six
// pairs (5-16), then the damaged entity from line 17.
TEST(DxfReader, DamagedEntityStopsTheReadAtItsLine)
{
    struct Row {
        const char* name;
        std::string text;
        const char* message;
    };
    const Pairs circle = {{0, "CIRCLE"}, {10, "1"}, {20, "1"}};
    std::string truncated = Dxf(Entities(Concat({LineOn("0", 0), LineOn("0", 5)})), Align::Right3, "\n");
    truncated = truncated.substr(0, truncated.find("\n 11\n6"));
    const Row rows[] = {
        {"truncated entity", truncated,
         "partly read: the file ends inside a LINE at line 24; the shapes before it were kept"},
        {"malformed number",
         Dxf(Entities(Concat({LineOn("0", 0), circle, {{40, "5,5"}}, LineOn("0", 2)})), Align::Right3, "\n"),
         "partly read: malformed number \"5,5\" at line 24; the shapes before it were kept"},
        {"zero radius", Dxf(Entities(Concat({LineOn("0", 0), circle, {{40, "0"}}, LineOn("0", 2)}))),
         "partly read: a Circle that cannot be flattened (radius 0.000000) at line 17; the shapes before it were kept"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Imported r = Read(row.text);
        EXPECT_EQ(r.result.status, ImportStatus::Partial);
        EXPECT_EQ(r.count, 1);
        ASSERT_EQ(r.result.messages.size(), 1u);
        EXPECT_EQ(r.result.messages[0], row.message);
    }
}

TEST(DxfReader, FileWithoutEntitiesAddsNothing)
{
    // Having no ENTITIES section is not treated as damage: the status stays Complete and a message
    // tells the user why nothing was added.
    const Imported r = Read(Dxf({{0, "SECTION"}, {2, "HEADER"}, {0, "ENDSEC"}, {0, "EOF"}}));
    EXPECT_EQ(r.result.status, ImportStatus::Complete);
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(r.HasMessage("no ENTITIES"));
}

TEST(DxfReader, AbsurdCountsAllocateNothingUpFront)
{
    // The counts in groups 90, 72 and 73 are far beyond what follows. The shapes must be sized by
    // the pairs really present: two vertices for the polyline, and two control points for the
    // spline, whose single knot is too few for a curve.
    const Imported r = Read(Dxf(Entities({{0, "LWPOLYLINE"}, {90, "2147483647"}, {10, "0"}, {20, "0"}, {10, "1"},
                                          {20, "1"}, {0, "SPLINE"}, {72, "2000000000"}, {73, "2000000000"},
                                          {40, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "0"}, {30, "0"}})));
    ASSERT_TRUE(r.result.Ok());
    ASSERT_EQ(r.count, 2);
    EXPECT_EQ(r[1].PointCount, 2);
    EXPECT_EQ(r[2].PointCount, 2);
}

TEST(DxfReader, FixtureWithEveryEntityKindReadsAlikeInBothForms)
{
    const dqkLaser lib = test::TestLib();
    Imported a;
    a.result = lib.opendxf(test::Fixture("geomlib/dxf/entities.dxf"), a.polys, a.count);
    Imported b;
    b.result = lib.opendxf(test::Fixture("geomlib/dxf/entities_unaligned_lf.dxf"), b.polys, b.count);
    ASSERT_TRUE(a.result.Ok());
    // Must stay an ASSERT, as the loop below indexes two tables of eight entries with the shape
    // number minus 1.
    ASSERT_EQ(a.count, 8);
    const char* suits[] = {"Line", "Circle", "Arc", "Ellipse", "PolyLine", "PolyLine", "Spline", "Spline"};
    const uint8_t layers[] = {3, 0, 7, 0, 0, 0, 4, 0};
    for (int32_t n = 1; n <= a.count; ++n) {
        EXPECT_EQ(a[n].Suit, suits[n - 1]);
        EXPECT_EQ(a[n].Layer, layers[n - 1]);
    }
    // The text entity gives no shape, but the reader names it in a message so that the user learns
    // it was skipped.
    EXPECT_TRUE(a.HasMessage("TEXT"));
    ExpectSameShapes(a, b);
}

TEST(DxfReader, PathFormReadsOnlyDxfNames)
{
    test::TempDir dir;
    const std::string text = Dxf(Entities(LineOn("0", 0)));
    for (const char* name : {"a.dxf", "b.DxF", "c.txt"}) {
        // Binary mode keeps the \r\n endings as they are; text mode on Windows would write \r\r\n.
        FILE* f = std::fopen((dir / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    const dqkLaser lib = test::TestLib();
    for (const char* name : {"a.dxf", "b.DxF"}) {
        std::vector<zPolyLine> polys(1);
        int32_t count = 0;
        EXPECT_TRUE(lib.opendxf(dir / name, polys, count).Ok());
        EXPECT_EQ(count, 1) << name;
    }
    std::vector<zPolyLine> polys(1);
    int32_t count = 0;
    // c.txt holds the same valid drawing, so it is refused for its name alone. The second path has
    // an accepted name but no file behind it, so it gets as far as the open and gives a different
    // status. Neither call may change the count.
    EXPECT_EQ(lib.opendxf(dir / "c.txt", polys, count).status, ImportStatus::Refused);
    EXPECT_EQ(lib.opendxf(dir / "missing.dxf", polys, count).status, ImportStatus::CannotOpen);
    EXPECT_EQ(count, 0);
}

} // namespace
} // namespace qx
