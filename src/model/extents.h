// Cleaning of newly added polylines and the drawing's extents.
#pragma once

#include "drawing.h"

namespace qx {

// Vertices closer than this (squared, mm²) to the last kept vertex are dropped.
inline constexpr float MinVertexSpacingSq = 0.0064f;

// Cleans polylines first .. PolyCount: drops vertices within 0.08 mm of the last kept one,
// deletes shapes that collapse to one vertex, marks closed ones, stores boxes and segment
// lengths, fills NewLayerIndex and writes their joint extents into target.
void NormalizePolyLines(Drawing& d, int32_t first, zSize& target);

// Extents over every live polyline and bitmap; four zeros when there is none.
void CalcDrawSize(const Drawing& d, zSize& target);
inline void CalcDrawSize(Drawing& d) { CalcDrawSize(d, d.DrawSize); }

// Raises DrawSize to cover r.
void WidenDrawSize(Drawing& d, const zSize& r);

} // namespace qx
