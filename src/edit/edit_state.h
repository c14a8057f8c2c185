// The editor's state beside the drawing: the running command and its prompt step, the running
// operation, the selection's extents and current shape, and the typed command line.
#pragma once

#include "drawing.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qx {

// EditCommand codes.
namespace cmd {
inline constexpr uint8_t None = 0;
inline constexpr uint8_t Move = 1;
inline constexpr uint8_t Copy = 2;
inline constexpr uint8_t MirrorLeftRight = 3; // "垂直翻转"
inline constexpr uint8_t MirrorTopBottom = 4; // "水平翻转"
inline constexpr uint8_t Rotate = 5;
inline constexpr uint8_t Scale = 6;
inline constexpr uint8_t Array = 7;
inline constexpr uint8_t Delete = 8;          // undo records only
inline constexpr uint8_t PlaceImported = 9;
inline constexpr uint8_t FirstDrawingTool = 10;
inline constexpr uint8_t Line = 10;
inline constexpr uint8_t Rectangle = 11;
inline constexpr uint8_t Arc = 12;     // three-point arc
inline constexpr uint8_t Circle = 13;  // centre and radius
inline constexpr uint8_t Ellipse = 14; // centre, semi-axes and angles
} // namespace cmd

// Prompt steps of the drawing tools (EditStep).
namespace step {
inline constexpr uint8_t LineStart = 16;
inline constexpr uint8_t LineNext = 17;
inline constexpr uint8_t RectFirst = 18;
inline constexpr uint8_t RectSecond = 19;
inline constexpr uint8_t ArcStart = 20;
inline constexpr uint8_t ArcEnd = 21;
inline constexpr uint8_t ArcPoint = 22;
inline constexpr uint8_t CircleCentre = 23;
inline constexpr uint8_t EllipseCentre = 24;
inline constexpr uint8_t EllipseAxes = 25;
inline constexpr uint8_t CircleRadius = 26;
inline constexpr uint8_t EllipseStart = 27;
inline constexpr uint8_t EllipseEnd = 28;
} // namespace step

// Construction state of the running drawing tool (world mm, radians).
struct DrawState {
    uint8_t Layer = 0;          // cut layer of the new shapes
    float MinLine = 0.0064f;    // chord tolerance of the flattening, mm²
    zPoint S, E, M;             // line/rectangle/arc points; C = the centre
    zPoint C;
    double A = 0.0, B = 0.0;    // ellipse semi-axes
    double StartE = 0.0;        // ellipse start (parametric angle)
    zPoint Pointer;             // last pointer position (after snapping)
    bool PointerSeen = false;
    std::vector<zPoint> SnapPoints;
    bool Snapped = false;       // the pointer sits on SnapAt
    zPoint SnapAt;
};

struct EditState {
    uint8_t EditCommand = cmd::None;
    // The prompt step of the running command; with no command the view tool of the canvas.
    uint8_t EditStep = 0;
    zOperation Op;                // the running operation (ShapeList = the shapes it took)
    double PrevBaseX = 0.0;       // the last base point fixed since the program started, mm
    double PrevBaseY = 0.0;
    bool BaseFromEnter = false;   // the base point came from Enter on an empty line
    double PreviewAngle = 0.0;    // rotation step: direction from the base point to the pointer
    zSize SelectionExtents;       // selected polylines and bitmaps; zeros when none
    int32_t CurrentShape = 0;     // the shape whose start marker is shown
    std::string CommandLine;      // typed input of the prompt
    DrawState Draw;               // the running drawing tool

    bool CommandRunning() const { return EditCommand != cmd::None; }
    // A command or a view tool is active.
    bool Busy() const { return EditCommand != cmd::None || EditStep != 0; }
};

// What an editor entry point asks of the window after it ran.
struct EditEffect {
    std::string message;       // a modal message to show ("" = none)
    bool redraw = false;       // the canvas must be redrawn
    bool drawingChanged = false; // geometry or membership changed: extents done; refresh the layer list
    bool completed = false;    // a command finished and changed the drawing (recovery point)
    bool promptChanged = false; // the prompt panel must follow EditCommand/EditStep
    bool selectionChanged = false;
    bool popupMenu = false;    // the edit menu pops up
    bool scaleDialog = false;  // the scale dialog opens
    bool arrayDialog = false;  // the array dialog opens
    bool handled = true;       // the input was taken

    EditEffect& operator|=(const EditEffect& o);
};

} // namespace qx
