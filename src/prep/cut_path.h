// One cut path as the job generator prepares it, shared by the closure compensation and the
// speed planner.
#pragma once

#include "records.h"

#include <vector>

namespace qx {

// Points P0 .. PN, segment lengths S0 .. SN-1 and unit segment directions (dx, dy); a segment of
// length 0 has direction (0, 0).
struct CutPath {
    std::vector<zPoint> points;
    std::vector<double> lengths;    // mm
    std::vector<zPoint> directions;
};

} // namespace qx
