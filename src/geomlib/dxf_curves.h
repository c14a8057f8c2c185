// Curves of the DXF reader: bulge arcs of polyline segments and B-spline evaluation. Internal.
#pragma once

#include "records.h"

#include <cstdint>
#include <vector>

namespace qx::detail {

// Writes the arc of bulge b (tan of a quarter of its sweep; negative = clockwise) from
// pts[sP] to E at pts[sP + 1 ...], 0.02 rad per point, then E itself; pts is cut to end at E
// and sP becomes E's index. The first arc point repeats pts[sP].
void BulgeArc(std::vector<zPoint>& pts, int32_t& sP, double b, zPoint E);

// Appends the evaluated curve of the B-spline (NURBS when weights are given) to pts:
// the start point, then per non-empty knot span N + 1 samples, N = the span's control-polygon
// length × scale rounded and kept within 5 … 180, then the end point. False when the knots,
// degree and control points do not make a curve (the caller then uses the control polygon).
bool EvalSpline(const std::vector<double>& knots, const std::vector<zPoint>& ctrl, const std::vector<double>& weights,
                int degree, double scale, std::vector<zPoint>& pts);

} // namespace qx::detail
