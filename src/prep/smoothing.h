// Polyline smoothing (collinear vertices out, corners kept, gentle bends rounded, small steps
// replaced by their midpoints) and the closure compensation of closed cut paths.
#pragma once

#include "cut_path.h"
#include "drawing.h"
#include "settings.h"

#include <vector>

namespace qx {

struct SmoothSettings {
    float SmoothAngle = 135.0f;      // degrees: angles at least this wide are gentle bends
    float SmoothTolerance = 0.02f;   // mm: how far an inserted or moved point may leave the outline

    static SmoothSettings From(const SystemSettings& s) { return {s.SmoothAngle, s.SmoothTolerance}; }
};

// Vertex lists below are 1-based like PointXY: element 0 is not a vertex.
using VertexList = std::vector<zPoint>;

// One smoothing pass over P[1 .. n]; returns Q[1 .. pos] (Q[0] unused).
VertexList SmoothPass(const VertexList& p, int32_t n, const SmoothSettings& settings);

// Smooths one run U[1 .. m] (m > 3) with segment lengths L[k] = |U[k] U[k+1]|, appending to q
// after position pos (q[pos] already holds U[1]). U and L are changed where steps collapse.
void SmoothRun(VertexList& u, std::vector<double>& l, int32_t m, VertexList& q, int32_t& pos, const SmoothSettings& settings);

enum class LineRelation { Cross, Same, Parallel };

// Relation of the lines AB and CD; x receives the crossing point when they cross.
LineRelation IntersectLines(const zPoint& a, const zPoint& b, const zPoint& c, const zPoint& d, zPoint& x);

// Five smoothing passes over the vertices of p (only when it has more than 3 vertices).
void SmoothPolyLine(zPolyLine& p, const SmoothSettings& settings);

// Smooths the selected polylines (more than 3 vertices) and cleans each with NormalizeOne. The
// selection is first put in layer-list order. No undo record, no redraw.
void SmoothSelection(Drawing& d, const SmoothSettings& settings);

// Smooths every polyline with more than 3 vertices; cleaning is left to NormalizePolyLines.
void SmoothAll(Drawing& d, const SmoothSettings& settings);

// Lets a closed path run on past its start along its beginning for compensation mm (within
// 0.01 mm). Open paths and a compensation of 0 leave it unchanged.
void CompensateClosure(CutPath& path, float compensation);

} // namespace qx
