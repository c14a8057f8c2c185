// The geometry and import library: foreign-format readers, the plot-file writer, arc and ellipse
// flattening, ellipse and direction-angle helpers and engraving scan lines. It keeps no drawing
// of its own; every method works on the caller's records.
#pragma once

#include "records.h"

#include <cstdint>
#include <string>
#include <vector>

#if defined(QX_DQKLASER_BUILD)
#define QX_DQK_API __attribute__((visibility("default")))
#else
#define QX_DQK_API
#endif

namespace qx {

// Outcome of the arithmetic methods: a failure leaves the out-parameters holding what was
// computed up to that point.
enum class GeomStatus {
    Ok,
    DivisionByZero, // e.g. a zero radius
    Overflow,       // a value or a point count beyond what the method can represent
};

// Progress of a reader: called with the running polyline count while a file is read.
class ReaderProgress {
public:
    virtual ~ReaderProgress() = default;
    virtual void PolylineCount(int32_t /*count*/) {}
};

// Angle constants as the library uses them (kept at this precision on purpose).
inline constexpr double TwoPi = 6.28318530717958;
inline constexpr double Pi = 3.14159265358979;
inline constexpr double HalfPi = 1.5707963267949;

class QX_DQK_API dqkLaser {
public:
    // Y travel per motor step in mm: the shortest burning segment kept by CreateEngraving.
    double PulseWidth = 0.0;
    // Chord length and squared end-point tolerance of ARCtoLINE, mm / mm².
    float minLine = 0.0f;

    // Replaces PointXY[1 .. pCount] by the flattened arc (counter-clockwise from Start to End;
    // equal angles give a full circle). PointXY[0] is (0, 0).
    GeomStatus ARCtoLINE(const zCircle& qkCircle, std::vector<zPoint>& PointXY, int32_t& pCount) const;

    // Replaces PointXY[1 .. pCount] by the flattened elliptic arc, 0.009 rad per step.
    GeomStatus EllipseTOLine(const zEllipse& qkEllipse, std::vector<zPoint>& PointXY, int32_t& pCount) const;

    // Point of parametric angle Coner on the ellipse (centre xE, yE; semi-axes aE, bE; rotation RConer).
    static zPoint EPXY(double xE, double yE, double aE, double bE, double RConer, double Coner);

    // Parametric angle of the ellipse point in polar direction afa, for semi-axis ratio RatioE = b / a.
    static double ECSlope(double afa, double RatioE);

    // Direction of the vector (x1, Y1) -> (x2, y2) in [0, 2π); 3π/2 for a vertical or null vector
    // pointing down.
    static double Slope(double x1, double Y1, double x2, double y2);

    static double ArcSin(double x);
    static double ArcCos(double x);
};

} // namespace qx
