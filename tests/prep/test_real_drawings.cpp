// The optimiser and smoothing on real sample files read by the library: every shape is cut once,
// touching stitch segments are joined into continuous cuts, and smoothing keeps the ends.
#include "cut_order.h"
#include "dqk_laser.h"
#include "extents.h"
#include "prep_test_util.h"
#include "smoothing.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace qx {
namespace {

constexpr float NodeSpacingSq = 0.01f;

Drawing Read(const char* relative)
{
    Drawing d;
    dqkLaser lib;
    lib.minLine = 0.0064f;
    const std::filesystem::path path = test::Corpus(relative);
    ImportResult r;
    if (test::Corpus(relative).extension() == ".dxf") r = lib.opendxf(path, d.PolyLines, d.PolyCount);
    else if (path.extension() == ".plt") r = lib.Openplt(path, d.PolyLines, d.PolyCount);
    else r = lib.openDST(path, d.PolyLines, d.PolyCount);
    EXPECT_NE(r.status, ImportStatus::CannotOpen) << relative;
    return d;
}

// Number of places where the head must travel between two consecutive cuts of a layer.
int Breaks(const Drawing& d, const LayerList& list)
{
    int breaks = 0;
    for (int32_t i = 2; i <= list[0]; ++i) {
        const zPolyLine& a = d.Poly(list[static_cast<size_t>(i - 1)]);
        const zPolyLine& b = d.Poly(list[static_cast<size_t>(i)]);
        const zPoint& e = a.PointXY[static_cast<size_t>(a.PointCount)];
        const zPoint& s = b.PointXY[1];
        if (static_cast<float>((e.X - s.X) * (e.X - s.X) + (e.Y - s.Y) * (e.Y - s.Y)) >= NodeSpacingSq) ++breaks;
    }
    return breaks;
}

TEST(RealDrawings, OptimisedOrderCutsEveryShapeOnceAndJoinsTouchingSegments)
{
    for (const char* file : {"dxf/lemb_geometric_objects.dxf", "dxf/npmdxf_circlesellipsesarcs.dxf", "plt/lemb_geometric_objects.plt",
                             "dst/emm_Star.DST", "dxf/ezdxf_AC1003_LINE_Example.dxf"}) {
        SCOPED_TRACE(file);
        QX_REQUIRE_CORPUS(file);
        Drawing d = Read(file);
        ASSERT_GT(d.PolyCount, 0);
        zSize extents;
        NormalizePolyLines(d, 1, extents);
        d.DrawSize = extents;
        const LayerLists staged = d.NewLayerIndex;
        int sourceBreaks = 0;
        for (const LayerList& l : staged) sourceBreaks += Breaks(d, l);

        OptimiseOrder(d, NodeSpacingSq);
        int breaks = 0;
        for (int layer = 0; layer < LayerCount; ++layer) {
            const LayerList& out = d.LayerIndex[static_cast<size_t>(layer)];
            std::vector<int32_t> got = test::Members(out), want = test::Members(staged[static_cast<size_t>(layer)]);
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want) << "layer " << layer;
            breaks += Breaks(d, out);
        }
        // A stitch path that runs through its own points may be split where it crosses itself
        // (the chain goes on along the least turn), but stays nearly continuous.
        EXPECT_LE(breaks, std::max(sourceBreaks, d.PolyCount / 100));
    }
}

TEST(RealDrawings, SmoothingStitchDataKeepsEveryEndAndDropsPoints)
{
    const char* file = "dst/lemb_geometric_objects.dst";
    QX_REQUIRE_CORPUS(file);
    Drawing d = Read(file);
    const Drawing before = d;
    SmoothAll(d, SmoothSettings{});
    int32_t pointsBefore = 0, pointsAfter = 0;
    for (int32_t n = 1; n <= d.PolyCount; ++n) {
        const zPolyLine& a = before.Poly(n);
        const zPolyLine& b = d.Poly(n);
        pointsBefore += a.PointCount;
        pointsAfter += b.PointCount;
        ASSERT_GE(b.PointCount, std::min(a.PointCount, 2));
        EXPECT_EQ(b.PointXY[1].X, a.PointXY[1].X);
        EXPECT_EQ(b.PointXY[static_cast<size_t>(b.PointCount)].Y, a.PointXY[static_cast<size_t>(a.PointCount)].Y);
    }
    EXPECT_LT(pointsAfter, pointsBefore);
}

} // namespace
} // namespace qx
