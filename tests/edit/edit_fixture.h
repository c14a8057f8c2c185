// Small drawings for the editor tests: a rectangle, a diagonal line and a mixed-layer triangle.
#pragma once

#include "edit_state.h"
#include "extents.h"
#include "test_shapes.h"

namespace qx::test {

struct EditFixture {
    Drawing d;
    EditState s;
    int32_t rect = 0, diag = 0, tri = 0;
    EditFixture()
    {
        rect = AddShape(d, {{0, 0}, {40, 0}, {40, 20}, {0, 20}, {0, 0}}, 3);
        diag = AddShape(d, {{100, 0}, {200, 100}}, 0);
        tri = AddShape(d, {{50, 50}, {60.3, 50.1}, {55.7, 61.9}, {50, 50}}, 5, true);
        CalcDrawSize(d);
    }
    // Deep copies of every polyline, for exact comparisons.
    std::vector<zPolyLine> Shapes() const { return {d.PolyLines.begin() + 1, d.PolyLines.begin() + 1 + d.PolyCount}; }
};

inline bool SameGeometry(const zPolyLine& a, const zPolyLine& b)
{
    if (a.PointCount != b.PointCount || a.PointXY.size() != b.PointXY.size()) return false;
    for (size_t i = 0; i < a.PointXY.size(); ++i) {
        if (a.PointXY[i].X != b.PointXY[i].X || a.PointXY[i].Y != b.PointXY[i].Y) return false;
    }
    return a.pRECT.minx == b.pRECT.minx && a.pRECT.maxx == b.pRECT.maxx && a.pRECT.miny == b.pRECT.miny &&
           a.pRECT.maxy == b.pRECT.maxy && a.PSW == b.PSW && a.Layer == b.Layer && a.Color == b.Color;
}

} // namespace qx::test
