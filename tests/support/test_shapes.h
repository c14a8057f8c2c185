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

// An 8 × 2 pixel bitmap on engraving layer 8: the bottom row has pixels 2 .. 5 at bit 0, the
// top row is all bit 1.
inline bmpEngraving SmallBitmap()
{
    bmpEngraving b;
    b.Layer = b.Color = 8;
    b.biWidth = 8;
    b.biHeight = 2;
    b.beWidth = 8;
    b.beHeight = 2;
    b.bmpData.resize(3);
    b.bmpData[1].pX = {0, 2, 6, 8};
    b.bmpData[1].pCount = 3;
    b.bmpData[2].pX = {0, 8};
    b.bmpData[2].pCount = 1;
    b.bmpData[0] = b.bmpData[1];
    return b;
}

} // namespace qx::test
