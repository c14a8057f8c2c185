// Backlash compensation of one axis.
#include "backlash.h"

#include "checked_round.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qx {

namespace {
int64_t Round(double v) { return RoundClamped<int64_t>(v, INT64_MIN, INT64_MAX, 0); }
// Square root of a value that rounding may have pushed a little below zero.
double SafeSqrt(double v) { return std::sqrt(std::max(0.0, v)); }
} // namespace

// k_ is chosen so that k_ times the range squared gives the whole backlash: a backlash of 8 over a
// range of 4 gives 0.5. A range of zero or less leaves k_ at 0, and Configured() then keeps Apply
// from dividing by it.
AxisBacklash::AxisBacklash(int32_t backlash, int32_t range, int32_t reverseOffset, bool yAxis)
    : bk_(backlash), rg_(range), ro_(reverseOffset), y_(yAxis),
      k_(range > 0 ? static_cast<double>(backlash) / (static_cast<double>(range) * range) : 0.0)
{
}

void AxisBacklash::Activate()
{
    if (active_ || !Configured()) return;
    active_ = true;
    if (y_) {
        applied_ = bk_;
        p_ = rg_;
        q_ = int64_t{rg_} + ro_;
    } else {
        applied_ = p_ = q_ = 0;
    }
}

void AxisBacklash::Deactivate()
{
    active_ = false;
    applied_ = p_ = q_ = 0;
}

int64_t AxisBacklash::Apply(int64_t d)
{
    if (!active_ || d == 0) return d;
    int64_t out = d;
    if (d > 0) {
        const int64_t p2 = std::min(p_ + d, int64_t{rg_});
        if (p_ < rg_) {
            const double gap = static_cast<double>(rg_ - p2);
            const int64_t k2 = Round(bk_ - k_ * gap * gap);
            // Only the change in compensation is added, so the deltas written sum to the position
            // plus applied_. With backlash 8, range 4, offset 0 and an X axis just activated, d =
            // 2 gives k2 = 8 - 0.5 * 4 = 6 and writes 8.
            out = d + k2 - applied_;
            applied_ = k2;
            q_ = Round(SafeSqrt(static_cast<double>(k2) / k_) + ro_);
        }
        p_ = p2;
    } else {
        const int64_t q2 = std::max(q_ + d, int64_t{ro_});
        if (ro_ < q_) {
            const double run = static_cast<double>(q2 - ro_);
            const int64_t k2 = Round(k_ * run * run);
            out = d + k2 - applied_;
            applied_ = k2;
            // p_ is recomputed from the compensation now in force, so a later reversal continues
            // from that value without a jump.
            p_ = Round(rg_ - SafeSqrt(static_cast<double>(bk_ - k2) / k_));
        }
        q_ = q2;
    }
    return out;
}

} // namespace qx
