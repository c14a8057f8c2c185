// The run-time estimate the output dialog shows, against a hand calculation.
#include "../job/job_test_util.h"

#include "job_download.h"
#include "run_estimate.h"

#include <gtest/gtest.h>

namespace qx::test {

namespace {

// A W × H rectangle from (0, 0), cut at v mm/s, with the idle travel at idle mm/s. The controller
// takes an acceleration record × 125 (20 → 2500 mm/s²), so the ramps are a few millimetres long
// and the hand calculation leaves them out.
struct RectangleCase {
    const char* name;
    double w, h;   // mm
    double v;      // cut top speed, mm/s
    double idle;   // idle-travel top speed, mm/s
};

TEST(RunEstimate, RectangleWithinTwoPercentOfTheHandCalculation)
{
    const RectangleCase cases[] = {
        {"400 x 300 at 100", 400, 300, 100, 200},
        {"100 x 50 at 20", 100, 50, 20, 150},
        {"1000 x 800 at 250", 1000, 800, 250, 400},
    };
    const MachineSettings m = Machine();
    for (const RectangleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        AddPath(d, 0, {{0, 0}, {c.w, 0}, {c.w, c.h}, {0, c.h}, {0, 0}});
        zLayer& cut = d.LayerPara[0];
        cut.StartSpeed = 5;
        cut.Accel = 20;
        cut.TopSpeed = static_cast<float>(c.v);
        zLayer& idle = d.LayerPara[MixedLayer];
        idle.StartSpeed = 5;
        idle.Accel = 10;
        idle.TopSpeed = static_cast<float>(c.idle);
        JobOptions opt;
        opt.start = {0, c.h}; // the drawing's top-left corner
        JobReport report;
        const std::vector<uint8_t> job = JobFileBytes(Generate(d, m, opt, {}, &report));
        ASSERT_TRUE(report.Ok()) << report.problems.front();

        // The travel down the left side to the first corner, then the perimeter.
        const double hand = c.h / c.idle + 2 * (c.w + c.h) / c.v;
        EXPECT_NEAR(EstimateRunSeconds(job), hand, 0.02 * hand);
    }
}

} // namespace

} // namespace qx::test
