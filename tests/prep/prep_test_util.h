// Small drawings built by hand for the preparation tests.
#pragma once

#include "drawing.h"
#include "extents.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace qx::test {

inline zPolyLine MakePoly(const std::vector<zPoint>& pts, uint8_t layer = 0)
{
    zPolyLine p;
    for (const zPoint& q : pts) p.PointXY.push_back(q);
    p.PointCount = static_cast<int32_t>(pts.size());
    p.Layer = p.Color = layer;
    p.Suit = "Polyline";
    return p;
}

// A drawing holding the shapes (all on cut layer `layer`), normalised as after an import so
// that NewLayerIndex stages them.
inline Drawing MakeDrawing(const std::vector<std::vector<zPoint>>& shapes, uint8_t layer = 0)
{
    Drawing d;
    for (const auto& s : shapes) AppendPolyLine(d, MakePoly(s, layer));
    zSize extents;
    NormalizePolyLines(d, 1, extents);
    d.DrawSize = extents;
    return d;
}

// Closed square polyline with its start at the top-left corner, clockwise.
inline std::vector<zPoint> Square(double minx, double miny, double side)
{
    return {{minx, miny + side}, {minx + side, miny + side}, {minx + side, miny}, {minx, miny}, {minx, miny + side}};
}

inline std::vector<int32_t> Members(const LayerList& list)
{
    return std::vector<int32_t>(list.begin() + 1, list.begin() + 1 + list[0]);
}

} // namespace qx::test
