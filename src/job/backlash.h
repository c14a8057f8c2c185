// Backlash compensation of one axis, in motor steps: after a reversal the compensation builds up
// along a parabola over the first Rg steps and is added to the deltas written.
#pragma once

#include <cstdint>

namespace qx {

class AxisBacklash {
public:
    // backlash Bk, range Rg and reverse offset Ro in steps; yAxis selects the starting state.
    AxisBacklash(int32_t backlash, int32_t range, int32_t reverseOffset, bool yAxis);

    // Both the range and the backlash are non-zero (a negative range is treated as none).
    bool Configured() const { return bk_ != 0 && rg_ > 0; }
    bool Active() const { return active_; }
    // Starts compensating (when configured and not yet active) from the axis's starting state.
    void Activate();
    // Stops compensating and forgets the state.
    void Deactivate();
    // The delta to write for a delta d of the position; d itself while inactive.
    int64_t Apply(int64_t d);

private:
    int32_t bk_, rg_, ro_;
    bool y_;
    double k_;
    bool active_ = false;
    int64_t applied_ = 0; // K
    int64_t p_ = 0;       // positive-side position
    int64_t q_ = 0;       // negative-side position
};

} // namespace qx
