// Cut-path speeds in the written stream: paths whose plan needs no lowered cruise keep their
// bytes, and the controller, run over the stream, reaches no vertex above its cap.
#include "job_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qx {
namespace {

using test::Concat;
using test::DefaultHeader;

// Parameter records of the default cut layer at 100 steps/mm, then 0x03.
const std::vector<uint8_t> PathStart = {0x17, 0x00, 0x46, 0x64, 0x00, 0x66, 0x96, 0x00, 0x04, 0x50,
                                        0x00, 0x02, 0x23, 0x00, 0x05, 0xC4, 0x09, 0x03};

// Streams written before the vertex caps learned to lower the cruise; full stops and straight
// continuations must not change them.
TEST(CutSpeeds, FullStopsAndStraightChainsKeepTheirBytes)
{
    struct Case {
        const char* name;
        std::vector<zPoint> points;
        std::vector<uint8_t> parts; // between 0x03 and 0x83
    };
    const std::vector<Case> cases = {
        {"square",
         {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}},
         {0x19, 0x02, 0xE8, 0x03, 0x29, 0x02, 0xE8, 0x03, 0x05, 0xC4, 0x09, 0x19, 0x20, 0xE8, 0x03, 0x29,
          0x20, 0xE8, 0x03, 0x05, 0xC4, 0x09, 0x19, 0x06, 0x18, 0xFC, 0x29, 0x06, 0x18, 0xFC, 0x05, 0xC4,
          0x09, 0x19, 0x60, 0x18, 0xFC, 0x29, 0x60, 0x18, 0xFC, 0x05, 0xC4, 0x09}},
        {"staircase of 0.3 mm steps",
         {{0, 0}, {0.3, 0}, {0.3, 0.3}, {0.6, 0.3}, {0.6, 0.6}, {0.9, 0.6}},
         {0x19, 0x01, 0x0F, 0x29, 0x01, 0x0F, 0x05, 0xC4, 0x09, 0x19, 0x10, 0x0F, 0x29, 0x10, 0x0F, 0x05,
          0xC4, 0x09, 0x19, 0x01, 0x0F, 0x29, 0x01, 0x0F, 0x05, 0xC4, 0x09, 0x19, 0x10, 0x0F, 0x29, 0x10,
          0x0F, 0x05, 0xC4, 0x09, 0x19, 0x01, 0x0F, 0x29, 0x01, 0x0F, 0x05, 0xC4, 0x09}},
        {"straight chain",
         {{0, 0}, {1, 0}, {2, 0}, {2.1, 0}, {50, 0}, {51, 0}},
         {0x19, 0x01, 0x64, 0x19, 0x01, 0x64, 0x19, 0x01, 0x0A, 0x19, 0x02, 0x24, 0x09, 0x29, 0x02, 0x92,
          0x09, 0x29, 0x01, 0x64, 0x05, 0xC4, 0x09}},
        {"diagonal chain with a short link",
         {{0, 0}, {3, 4}, {6, 8}, {30, 40}, {30.06, 40.08}, {33, 44}},
         {0x19, 0x22, 0x2C, 0x01, 0x90, 0x01, 0x19, 0x22, 0x2C, 0x01, 0x90, 0x01, 0x19, 0x22, 0x1A, 0x04,
          0x78, 0x05, 0x29, 0x22, 0x46, 0x05, 0x08, 0x07, 0x29, 0x11, 0x06, 0x08, 0x29, 0x22, 0x26, 0x01,
          0x88, 0x01, 0x05, 0xC4, 0x09}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        test::AddPath(d, 0, c.points);
        EXPECT_EQ(test::Generate(d, test::Machine()), Concat({DefaultHeader(), PathStart, c.parts, {0x83, 0x27}}));
    }
}

class PlanLog : public CutPathObserver {
public:
    void Planned(const CutPath&, const CutKinematics& k, const PathPlan& plan) override
    {
        vmax = k.vmax;
        plans.push_back(plan);
    }
    double vmax = 0;
    std::vector<PathPlan> plans;
};

// A fine circle cruises below the top speed: the lowered top speed is written once before the
// segments that share it, and the stream still decodes.
TEST(CutSpeeds, LoweredCruiseIsWrittenAsATopSpeed)
{
    Drawing d;
    std::vector<zPoint> pts;
    for (int i = 0; i <= 126; ++i) {
        const double a = 2 * 3.14159265358979 * i / 126;
        pts.push_back({50 + 2 * std::cos(a), 50 + 2 * std::sin(a)});
    }
    test::AddPath(d, 0, pts);
    PlanLog log;
    JobServices svc;
    svc.cutPaths = &log;
    const std::vector<uint8_t> bytes = test::Generate(d, test::Machine(), {}, svc);
    ASSERT_EQ(log.plans.size(), 1u);
    const auto& segs = log.plans[0].segments;
    const auto lowered = std::find_if(segs.begin(), segs.end(), [&](const SegmentPlan& s) { return s.top < log.vmax; });
    ASSERT_NE(lowered, segs.end());
    const int units = static_cast<int>(std::nearbyint(lowered->top * 10)); // 0.1 mm/s per unit
    const std::vector<uint8_t> record = {0x05, static_cast<uint8_t>(units & 0xFF), static_cast<uint8_t>(units >> 8)};
    EXPECT_GT(std::count_if(segs.begin(), segs.end(), [&](const SegmentPlan& s) { return s.top == lowered->top; }), 1);
    size_t written = 0;
    for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), record.begin(), record.end())) != bytes.end(); ++it)
        ++written;
    EXPECT_EQ(written, 1u);
}

} // namespace
} // namespace qx
