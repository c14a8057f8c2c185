// Direction and start-point changes of single polylines, used by the cut-order optimiser and by
// the order editing of a layer.
#pragma once

#include "records.h"

namespace qx {

// Reverses the vertex order and swaps the squared first/last segment lengths kept in element 0.
void ReverseShape(zPolyLine& p);

// Closed shapes only: the start moves to vertex 2 (vertices 2 .. k become 1 .. k-1 and the last
// vertex repeats the new first). Open shapes are left alone.
void ShiftStartPoint(zPolyLine& p);

// Turns closed shape m so that leaving E it turns least away from the incoming direction P -> E.
void ChooseLoopDirection(const zPoint& P, const zPoint& E, zPolyLine& m);

// Single-polyline cleaning: drops vertices within 0.08 mm of the last kept one, deletes a shape
// that collapses to one vertex, refreshes the box, the closed bit and element 0. Unlike the
// drawing-wide cleaning it does not put back a dropped last vertex.
void NormalizeOne(zPolyLine& p);

} // namespace qx
