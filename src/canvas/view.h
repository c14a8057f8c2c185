// The mapping between world millimetres (Y up) and canvas pixels (Y down), and the ways the view
// is fitted, zoomed and panned. Plain state; the canvas widget owns one and redraws after changes.
#pragma once

#include "records.h"

#include <cstdint>

namespace qx {

struct PixelPoint {
    int32_t col = 0;
    int32_t row = 0;
    bool operator==(const PixelPoint&) const = default;
};

struct ViewState {
    double ViewScale = 1.0;   // pixels per mm
    int32_t ViewOriginX = 0;  // pixel column of world x = 0
    int32_t ViewOriginY = 0;  // pixel row of world y = 0
    int32_t PointerX = 0;     // last pointer position over the canvas, pixels
    int32_t PointerY = 0;
    int32_t AnchorX = 0;      // anchor of rubber-band figures, pixels
    int32_t AnchorY = 0;
};

inline constexpr double ZoomInFactor = 1.25;
inline constexpr double ZoomOutFactor = 0.8;

// Nearest integer, halves to even, saturated to the 32-bit range.
int32_t NearestPixel(double v);

PixelPoint ToPixel(const ViewState& v, double x, double y);
zPoint ToWorld(const ViewState& v, double col, double row);

// Fits extents into a canvas of width × height pixels with 40-pixel margins. Empty or
// single-point extents are widened to the table first.
void FitView(ViewState& v, zSize extents, int width, int height, double tableWidth, double tableHeight);

// Extents that show the table hanging from the drawing's top-left corner.
zSize TableExtents(const zSize& drawSize, double tableWidth, double tableHeight);

// Grid steps k = 0, step, 2·step, … up to extent (mm from the table edge) whose lines fall
// between from and to (mm from the same edge). first > last when none does. Only visible lines
// are drawn, so a huge table or a deep zoom costs no more than the canvas shows.
struct StepRange {
    int64_t first = 0;
    int64_t last = -1;
};
StepRange VisibleSteps(double extent, double from, double to, double step);

// Zooms about the pointer; false (nothing changed) beyond the zoom limits.
bool Zoom(ViewState& v, double factor);

// Shifts the view by dx, dy pixels.
void SceneMove(ViewState& v, double dx, double dy);

} // namespace qx
