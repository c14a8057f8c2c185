// Building small drawings in tests: a polyline from its vertices, entered in its layer's list
// (or the mixed layer's) and cleaned as an import would be.
#pragma once

#include "drawing.h"
#include "extents.h"

#include <vector>

namespace qx::test {

inline int32_t AddShape(Drawing& d, const std::vector<zPoint>& pts, uint8_t layer, bool mixed = false)
{
    zPolyLine p;
    p.PointXY.insert(p.PointXY.end(), pts.begin(), pts.end());
    p.PointCount = static_cast<int32_t>(pts.size());
    p.Layer = p.Color = layer;
    p.Suit = "Polyline";
    if (mixed) p.PSW = psw::Mixed;
    const int32_t n = AppendPolyLine(d, p);
    AddToLayer(d, mixed ? MixedLayer : (layer & 7), n);
    zSize box;
    NormalizePolyLines(d, n, box);
    d.NewLayerIndex = Drawing::EmptyLists();
    return n;
}

} // namespace qx::test
