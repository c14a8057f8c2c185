// ParseReData: the signature check, paths and their layers, opcode-41 merging, skipped top-speed
// re-sends, cut-off data, and the round trip drawing → job → drawing.
#include "job_test_util.h"

#include "extents.h"
#include "parse_redata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace qx {
namespace {

ReadResult Parse(const std::vector<uint8_t>& stream, Drawing& d, const MachineSettings& m)
{
    const std::vector<uint8_t> file = test::JobFile(stream);
    return ParseReData(std::as_bytes(std::span(file)), d, m);
}

const std::vector<uint8_t> Header = test::DefaultHeader();

TEST(ParseReData, ForeignSignatureImportsNothing)
{
    Drawing d;
    test::AddPath(d, 0, {{0, 0}, {1, 1}});
    std::vector<uint8_t> file = test::JobFile(test::Concat({Header, {0x27}}));
    file[3] ^= 0x40;
    const ReadResult r = ParseReData(std::as_bytes(std::span(file)), d, test::Machine());
    EXPECT_EQ(r.status, ReadStatus::NotThisFormat);
    EXPECT_EQ(d.PolyCount, 1);
}

TEST(ParseReData, PathsWithLeadAndOnePointAreKeptOrDropped)
{
    const MachineSettings m = test::Machine();
    // 3, 134, lead, one move, 131: two points; 3, 134, lead, 131: dropped; 3 then a byte that is
    // neither a lead nor a move: dropped, its moves still followed.
    const std::vector<uint8_t> stream = test::Concat({Header,
                                                      {0x03, 0x86, 0x05, 0x19, 0x01, 0x64, 0x83},
                                                      {0x03, 0x86, 0x05, 0x83},
                                                      {0x03, 0x02, 0x19, 0x01, 0x64, 0x83},
                                                      {0x03, 0x29, 0x10, 0x64, 0x83},
                                                      {0x27}});
    Drawing d;
    const ReadResult r = Parse(stream, d, m);
    EXPECT_TRUE(r.Ok());
    ASSERT_EQ(d.PolyCount, 2);
    EXPECT_EQ(d.Poly(1).PointCount, 2);
    EXPECT_DOUBLE_EQ(d.Poly(1).PointXY[2].X, 1.0);
    EXPECT_EQ(d.LayerPara[0].LeadOrPause, 5);
    // The second kept path starts where the dropped one's move left X (1 + 1 mm).
    EXPECT_DOUBLE_EQ(d.Poly(2).PointXY[1].X, 2.0);
    EXPECT_DOUBLE_EQ(d.Poly(2).PointXY[2].Y, 1.0);
}

TEST(ParseReData, Opcode41MergesEverySecondCollinearPoint)
{
    const MachineSettings m = test::Machine();
    // Start (0,0), then (1,0), (2,0), (3,0) with opcode 41: the second replaces the first, the
    // third is not tested and is appended.
    const std::vector<uint8_t> stream =
        test::Concat({Header, {0x03, 0x29, 0x01, 0x64, 0x29, 0x01, 0x64, 0x29, 0x01, 0x64, 0x83, 0x27}});
    Drawing d;
    Parse(stream, d, m);
    ASSERT_EQ(d.PolyCount, 1);
    ASSERT_EQ(d.Poly(1).PointCount, 3);
    EXPECT_DOUBLE_EQ(d.Poly(1).PointXY[2].X, 2.0);
    EXPECT_DOUBLE_EQ(d.Poly(1).PointXY[3].X, 3.0);
}

TEST(ParseReData, ResentTopSpeedInsideAPathIsSkipped)
{
    // Symptom: the two value bytes of 0x05 (here 0x83 0x09) read as opcodes ended the path early.
    const MachineSettings m = test::Machine();
    const std::vector<uint8_t> stream = test::Concat(
        {Header, {0x03, 0x19, 0x01, 0x64, 0x05, 0x83, 0x09, 0x19, 0x10, 0x64, 0x83, 0x27}});
    Drawing d;
    Parse(stream, d, m);
    ASSERT_EQ(d.PolyCount, 1);
    EXPECT_EQ(d.Poly(1).PointCount, 3);
}

TEST(ParseReData, ParameterSetsOpenLayersAndIdleSpeedsFillRecordEleven)
{
    const MachineSettings m = test::Machine();
    const std::vector<uint8_t> path = {0x03, 0x19, 0x01, 0x64, 0x83};
    const std::vector<uint8_t> stream = test::Concat({Header, {0x46, 0x64, 0x00, 0x04, 0x50, 0x00}, path, path,
                                                      {0x46, 0xC8, 0x00}, path, {0x27}});
    Drawing d;
    Parse(stream, d, m);
    ASSERT_EQ(d.PolyCount, 3);
    EXPECT_EQ(d.Poly(1).Layer, 0);
    EXPECT_EQ(d.Poly(2).Layer, 0);
    EXPECT_EQ(d.Poly(3).Layer, 1);
    EXPECT_EQ(d.LayerPara[1].Power1, 200);
    EXPECT_FLOAT_EQ(d.LayerPara[0].StartSpeed, 8);
    EXPECT_FLOAT_EQ(d.LayerPara[MixedLayer].TopSpeed, 250);
    EXPECT_FLOAT_EQ(d.LayerPara[MixedLayer].StartSpeed, 8);
}

TEST(ParseReData, CutOffDataKeepsFinishedPaths)
{
    const MachineSettings m = test::Machine();
    const std::vector<uint8_t> stream =
        test::Concat({Header, {0x03, 0x19, 0x01, 0x64, 0x83}, {0x03, 0x19, 0x01, 0x64, 0x19, 0x02}});
    Drawing d;
    const ReadResult r = Parse(stream, d, m);
    EXPECT_EQ(r.status, ReadStatus::Partial);
    EXPECT_EQ(d.PolyCount, 1);
}

// Every parsed vertex lies within one motor step of the original path, and every original
// vertex has a parsed vertex within one step, in order.
void ExpectSamePath(const zPolyLine& original, const zPolyLine& parsed, double step)
{
    const double tol = step * 1.5;
    auto distToSegment = [](const zPoint& p, const zPoint& a, const zPoint& b) {
        const double dx = b.X - a.X, dy = b.Y - a.Y, l2 = dx * dx + dy * dy;
        const double t = l2 > 0 ? std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / l2, 0.0, 1.0) : 0.0;
        return std::hypot(p.X - a.X - t * dx, p.Y - a.Y - t * dy);
    };
    int32_t k = 1; // next original vertex to find
    for (int32_t i = 1; i <= parsed.PointCount; ++i) {
        const zPoint& p = parsed.PointXY[static_cast<size_t>(i)];
        const zPoint& want = original.PointXY[static_cast<size_t>(std::min(k, original.PointCount))];
        if (k <= original.PointCount && std::hypot(p.X - want.X, p.Y - want.Y) <= tol) {
            ++k;
            continue;
        }
        ASSERT_GE(k, 2) << "parsed point " << i << " before the first vertex";
        ASSERT_LE(k, original.PointCount) << "parsed point " << i << " beyond the last vertex";
        EXPECT_LE(distToSegment(p, original.PointXY[static_cast<size_t>(k - 1)], want), tol) << "point " << i;
    }
    EXPECT_EQ(k, original.PointCount + 1) << "original vertices found";
}

TEST(ParseReData, RoundTripKeepsEveryVertexWithinOneStep)
{
    const unsigned seed = 99;
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(0, 300), step(-15, 15);
    MachineSettings m = test::Machine();
    m.System.TravelPerRev = 24; // 266.67 steps per mm: positions do not fall on steps
    m.System.StepsPerRevX = 6400;
    m.System.StepsPerRevY = 6400;
    Drawing d;
    for (int s = 0; s < 60; ++s) {
        const int layer = s % 3;
        zPoint at{pos(rng), pos(rng)};
        std::vector<zPoint> pts{at};
        const int n = 2 + s % 9;
        for (int i = 1; i < n; ++i) {
            at = {at.X + step(rng), at.Y + step(rng)};
            pts.push_back(at);
        }
        if (s % 5 == 0) pts.push_back(pts.front()); // some closed
        zPolyLine p;
        p.PointXY.insert(p.PointXY.end(), pts.begin(), pts.end());
        p.PointCount = static_cast<int32_t>(pts.size());
        p.Layer = p.Color = static_cast<uint8_t>(layer);
        AddToLayer(d, layer, AppendPolyLine(d, std::move(p)));
    }
    d.LayerPara[1].Power1 = 40;
    d.LayerPara[2].TopSpeed = 120;
    zSize box;
    NormalizePolyLines(d, 1, box);
    d.LayerIndex = d.NewLayerIndex;
    RebuildLayerOrder(d);
    const Drawing original = d;

    const std::vector<uint8_t> stream = test::Generate(d, m, {WholeDrawing, {0, 0}, 1.0f}); // positions read back from 0
    Drawing back;
    const ReadResult r = Parse(stream, back, m);
    ASSERT_TRUE(r.Ok());
    // Shapes come back in layer order, one path each (none touch within the node spacing).
    std::vector<int32_t> order;
    for (int i = 1; i <= original.LayerOrder[0]; ++i) {
        const LayerList& l = original.List(original.LayerOrder[static_cast<size_t>(i)]);
        for (int32_t k = 1; k <= l[0]; ++k)
            if (original.Poly(l[static_cast<size_t>(k)]).PSW == 0 || original.Poly(l[static_cast<size_t>(k)]).PSW == psw::Closed)
                order.push_back(l[static_cast<size_t>(k)]);
    }
    ASSERT_EQ(back.PolyCount, static_cast<int32_t>(order.size()));
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSamePath(original.Poly(order[i]), back.Poly(static_cast<int32_t>(i) + 1), 1 / m.PulsePerMmX());
        EXPECT_EQ(back.Poly(static_cast<int32_t>(i) + 1).Layer, original.Poly(order[i]).Layer);
    }
    EXPECT_EQ(back.LayerPara[1].Power1, 40);
    EXPECT_NEAR(back.LayerPara[2].TopSpeed, 120, 0.05);
}

} // namespace
} // namespace qx
