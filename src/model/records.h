// Records shared by the program and the dqkLaser library: points, extents, polylines,
// arcs, ellipses, engraving objects and bitmaps. Units are millimetres unless noted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx {

// Integer screen point; kept for completeness of the exchanged record set.
struct POINTAPI {
    int32_t X = 0;
    int32_t Y = 0;
};

struct zPoint {
    double X = 0.0; // mm
    double Y = 0.0; // mm
};

// Axis-aligned extents in mm. Field order matches every file that stores it.
struct zSize {
    double maxx = 0.0;
    double minx = 0.0;
    double maxy = 0.0;
    double miny = 0.0;
};

// PSW bits of a polyline.
namespace psw {
inline constexpr uint8_t Deleted = 1;     // skipped by drawing, picking, saving and output
inline constexpr uint8_t PickMark = 2;    // only while a window pick is evaluated
inline constexpr uint8_t Selected = 4;    // listed in SelList
inline constexpr uint8_t Closed = 8;      // first and last vertex coincide
inline constexpr uint8_t Mixed = 32;      // member of the mixed layer (list 11)
inline constexpr uint8_t Outline = 64;    // outline of a vector engraving object
inline constexpr uint8_t Shielded = 128;  // excluded from cutting
// Bitmap engraving objects.
inline constexpr uint8_t Positive = 64;   // positive engraving; clear = negative (default)
inline constexpr uint8_t FrameCut = 128;  // cut the bitmap's outer frame with CLayer
} // namespace psw

// A vector shape held flattened. PointXY[0] is no vertex: after normalisation its X is the
// squared length of the first segment and its Y that of the last segment (mm²).
// Vertices are PointXY[1 .. PointCount].
struct zPolyLine {
    std::vector<zPoint> PointXY = std::vector<zPoint>(1);
    int32_t PointCount = 0;
    zSize pRECT;
    uint8_t PSW = 0;
    uint8_t Layer = 0; // bits 0-2 cut layer; bits 4-7 engraving layer - 7 for outlines
    uint8_t Color = 0; // pen number 0-11; 11 while selected
    std::string Suit;  // "Polyline", "Line", "Spline", "Circle", "Arc" or "Ellipse"
};

// Declared for the exchanged record set; no operation uses it.
struct polyArc {
    int16_t sP = 0;
    double R = 0.0;
    bool Veer = false;
};

// Circle or circular arc: centre, radius, angles in radians counter-clockwise from +X.
struct zCircle {
    double X = 0.0;
    double Y = 0.0;
    double R = 0.0;
    double Start = 0.0;
    double End = 0.0;
};

// Ellipse or elliptic arc: centre, semi-axes along its own axes, parametric angles and the
// rotation of its own X axis (all radians).
struct zEllipse {
    double xE = 0.0;
    double yE = 0.0;
    double aE = 0.0;
    double bE = 0.0;
    double StartE = 0.0;
    double EndE = 0.0;
    double conerE = 0.0;
};

// A B-spline as read from DXF.
struct zSpline {
    uint8_t PSW = 0;
    uint8_t Layer = 0;
    uint8_t Color = 0;
    std::vector<double> Node;       // knot vector
    uint8_t Factorial = 0;          // degree
    std::vector<zPoint> CtrlPoint;  // control points
    std::string Suit;
};

// Declared for the exchanged record set; no operation uses it.
struct zABCDEFGH {
    double A = 0, B = 0, C = 0, D = 0, E = 0, F = 0, G = 0, H = 0;
};

// A vector engraving object naming its outline polylines.
struct EngravingTag {
    uint8_t Layer = 0;  // engraving layer 8-10
    uint8_t Color = 0;  // same as Layer
    uint8_t PSW = 0;    // bit 0 deleted, bit 2 selected
    uint8_t KEYW = 0;
    double maxy = 0.0;  // highest scan line, mm
    double miny = 0.0;  // lowest scan line, mm
    std::vector<int32_t> Index = std::vector<int32_t>(1); // Index[1 .. Count] outline numbers
    int32_t Count = 0;
};

// One scan line: pairs (pX[2k], pX[2k+1]) are burning segments, positions in mm.
struct EngravingLine {
    int32_t LineY = 0;
    std::vector<double> pX;
    int32_t pCount = 0;
};

// Bitmap file header fields followed by the size of the information header.
struct BITMAPFILEHEADER {
    int16_t bfType = 0;
    int32_t bfSize = 0;
    int16_t bfReserved1 = 0;
    int16_t bfReserved2 = 0;
    int32_t bfOffBits = 0;
    int32_t biSize = 0;
};

// The information header after its size field.
struct BITMAPINFOHEADER {
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    int16_t biPlanes = 0;
    int16_t biBitCountas = 0;
    int32_t biCompression = 0;
    int32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    int32_t biClrUsed = 0;
    int32_t biClrImportant = 0;
};

// Information header of the older 12-byte bitmap form.
struct sBITMAPINFOHEADER {
    int16_t biWidth = 0;
    int16_t biHeight = 0;
    int16_t biPlanes = 0;
    int16_t biBitCountas = 0;
};

// One pixel row of a bitmap as runs of pixel positions.
struct blEngraving {
    int32_t LineY = 0;
    std::vector<int32_t> pX;
    int32_t pCount = 0;
};

// A bitmap engraving object. The picture shown on the canvas is held by the UI, not here.
struct bmpEngraving {
    uint8_t Layer = 0;   // engraving layer 8-10
    uint8_t Color = 0;   // same as Layer
    uint8_t PSW = 0;     // bit 0 deleted, bit 2 selected, bit 6 positive, bit 7 frame cut
    uint8_t CLayer = 0;  // cut layer of the frame, 0-7
    int32_t biWidth = 0;  // pixels
    int32_t biHeight = 0; // pixels
    double spX = 0.0;     // lower-left corner, mm
    double spY = 0.0;
    double beWidth = 0.0; // size, mm
    double beHeight = 0.0;
    std::vector<blEngraving> bmpData;
};

} // namespace qx
