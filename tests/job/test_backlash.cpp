// Backlash compensation: the parabola after a reversal, the Y axis's starting state, and the
// compensation in the written stream.
#include "backlash.h"
#include "job_test_util.h"

#include "byte_io.h"
#include "job_encoding.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(Backlash, BuildsUpAlongAParabolaAfterEachReversal)
{
    // Backlash 10 steps over a range of 100 steps, no reverse offset: k = 0.001.
    AxisBacklash x(10, 100, 0, false);
    EXPECT_EQ(x.Apply(50), 50); // inactive: unchanged
    x.Activate();
    struct Step {
        int64_t d, written;
    };
    const std::vector<Step> steps = {
        {50, 58},   // K = round(10 - 0.001·50²) = round(7.5) = 8
        {100, 102}, // the range is reached: K = 10
        {10, 10},   // beyond the range nothing more is added
        {-30, -35}, // reversal: q = 100 → 70, K = round(0.001·70²) = 5
        {-100, -105}, // q reaches the offset: K = 0
        {-5, -5},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(x.Apply(steps[i].d), steps[i].written);
    }
    x.Deactivate();
    EXPECT_EQ(x.Apply(7), 7);
}

TEST(Backlash, YStartsFullyCompensatedAndUnconfiguredAxesStayOff)
{
    AxisBacklash y(10, 100, 5, true);
    y.Activate();
    EXPECT_EQ(y.Apply(20), 20);  // p starts at the range: nothing to add going up
    EXPECT_EQ(y.Apply(-50), -58); // q = 105 → 55, K = round(0.001·50²) = round(2.5) = 2 (from 10)
    AxisBacklash none(0, 100, 0, false);
    none.Activate();
    EXPECT_FALSE(none.Active());
    EXPECT_EQ(none.Apply(-40), -40);
}

TEST(Backlash, CutLayersCompensateTheWrittenDeltas)
{
    Drawing d;
    MachineSettings m = test::Machine();
    m.System.GapX = 0.1f;       // 10 steps
    m.System.CompRangeX = 1.0f; // 100 steps
    test::AddPath(d, 0, {{3, 0}, {13, 0}});
    const auto bytes = test::Generate(d, m);
    // The move to the path's start (300 steps right) carries the full 10 steps of backlash.
    const size_t at = test::DefaultHeader().size();
    ASSERT_EQ(bytes[at], jobop::Move);
    EXPECT_EQ(bytes[at + 1], 0x02);
    EXPECT_EQ(bytes[at + 2] | (bytes[at + 3] << 8), 310);
}

} // namespace
} // namespace qx
