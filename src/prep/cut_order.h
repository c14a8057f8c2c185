// Cut-order optimisation: in which order, from which end and in which direction the shapes of
// each layer are cut.
#pragma once

#include "drawing.h"
#include "progress.h"

namespace qx {

// Orders the staged members of every layer (NewLayerIndex) and appends them to LayerIndex,
// reversing shapes in place so that each is cut from vertex 1 to vertex PointCount. Empties the
// staging lists. nodeSpacingSq is the squared node minimum spacing, mm² (NodeSpacingSq).
// Engraving layers hold no polylines: their staged members are appended unchanged.
void OptimiseOrder(Drawing& d, float nodeSpacingSq, PrepProgress& progress);
void OptimiseOrder(Drawing& d, float nodeSpacingSq);

// The progress label text while layer i is ordered.
std::string OrderProgressText(int layer);

} // namespace qx
