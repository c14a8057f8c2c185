// The drawing tools: line segments, rectangles, three-point arcs, circles and elliptic arcs,
// built step by step from clicks and typed values and added as ordinary polylines of the
// drawing layer, each with its own undo record. Also the snap points and the rubber figures.
#pragma once

#include "edit_state.h"

#include <optional>
#include <string>
#include <vector>

namespace qx {

// Points closer than this (squared, mm²) make no line segment or rectangle.
inline constexpr float MinShapeSpanSq = 0.0064f;
// A three-point arc whose start and end lie closer than this (squared, mm²) is a full circle.
inline constexpr float FullCircleSpanSq = 0.05f;
// A click snaps to a snap point within this many pixels.
inline constexpr double SnapRadiusPx = 30.0;

// The circle through S, M and E, run counter-clockwise from Start to End. When M lies on the
// other way round, the ends are swapped and reversed is set (the points must then be reversed
// to run from S to E). When S and E (almost) coincide the result is a full circle starting and
// ending at S: through S, M and E when they fix one, else with S-M as its diameter.
// No arc (nullopt) for collinear or coincident points.
struct ThreePointArc {
    zCircle circle;
    bool reversed = false;
    bool fullCircle = false;
};
std::optional<ThreePointArc> ArcThroughPoints(zPoint S, zPoint M, zPoint E);

// Starts a drawing tool (cmd::Line .. cmd::Ellipse) when no command and no view tool is active;
// otherwise nothing happens. New shapes go to cut layer drawLayer; minLine is the library's
// chord tolerance for the flattening of arcs.
EditEffect StartDrawingTool(const Drawing& d, EditState& s, uint8_t command, uint8_t drawLayer, float minLine);

// Every point of each selected shape with fewer than 9 points, else its first and last point.
std::vector<zPoint> BuildSnapPoints(const Drawing& d);

// The pointer moved to or was pressed at world (mm) while a drawing tool runs: returns the snap
// point nearest to it within SnapRadiusPx (first of equal distances), or world itself. Records
// whether it snapped, for the marker.
zPoint SnapPointer(EditState& s, zPoint world, double viewScale);

// A left press of a drawing tool at world (already snapped): the value the step takes.
EditEffect DrawingPress(Drawing& d, EditState& s, zPoint world);

// Feeds one value to the running tool: a point (a, b), a radius a, the semi-axes (a, b) or a
// parametric ellipse angle a.
EditEffect DrawingStep(Drawing& d, EditState& s, double a, double b);

// Enter in the command line while a drawing tool runs: the step's default on an empty line,
// otherwise the typed point, radius or angle in degrees.
EditEffect DrawingCommandLine(Drawing& d, EditState& s);

// The prompt of a drawing step ("" for other steps).
std::string DrawingPrompt(uint8_t editStep);

// Parametric ellipse angle for a typed angle in degrees and semi-axis ratio B / A; whole
// quarter turns land exactly on the ends of the axes.
double EllipseAngleFromDegrees(double degrees, double ratio);

// The rubber figures of the running step for the pointer at s.Draw.Pointer, each a world
// polyline (mm). Empty before the pointer has been seen or when the step has none.
std::vector<std::vector<zPoint>> RubberFigures(const EditState& s);

} // namespace qx
