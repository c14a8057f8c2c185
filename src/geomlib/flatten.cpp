// Arc and ellipse flattening and the ellipse and direction-angle helpers.
#include "dqk_laser.h"

#include <cmath>

namespace qx {

namespace {

// The flattening loops refuse to produce more points than this; a span that needs more comes
// from nonsense input and is reported as an overflow instead of exhausting memory.
constexpr double MaxFlattenPoints = 10'000'000.0;
// Angles beyond this many radians cannot be normalised by whole turns in reasonable time.
constexpr double MaxAngle = 1e6;

// One non-finite value is enough to reject the input, NaN included, before it can reach the
// sampling loops.
bool Finite(std::initializer_list<double> values)
{
    for (double v : values) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

} // namespace

// Computed from the arctangent. The cut-offs keep the root from reaching zero at ±1 and clamp
// arguments beyond that range, which ARCtoLINE produces when minLine exceeds the diameter.
double dqkLaser::ArcSin(double x)
{
    if (x > 0.999999999999999) return HalfPi;
    if (x < -0.999999999999999) return -HalfPi;
    return std::atan(x / std::sqrt(1.0 - x * x));
}

double dqkLaser::ArcCos(double x)
{
    if (x > 0.999999999999999) return 0.0;
    if (x < -0.999999999999999) return Pi;
    return std::atan(-x / std::sqrt(1.0 - x * x)) + HalfPi;
}

// Points are stored from index 1, with element 0 a placeholder, so pCount is also the index of the
// last point. A failed call leaves just the placeholder and a count of 0.
GeomStatus dqkLaser::ARCtoLINE(const zCircle& c, std::vector<zPoint>& PointXY, int32_t& pCount) const
{
    PointXY.assign(1, zPoint{});
    pCount = 0;
    if (c.R == 0.0) return GeomStatus::DivisionByZero;
    if (!Finite({c.X, c.Y, c.R, c.Start, c.End}) || std::fabs(c.Start) > MaxAngle || std::fabs(c.End) > MaxAngle)
        return GeomStatus::Overflow;

    const double start = c.Start;
    double end = c.End;
    // Arcs run counter-clockwise: 4.712 to 1.571 becomes 4.712 to 7.854, a half turn. Equal angles
    // give a full circle.
    if (start >= end) end += TwoPi;

    // The angle whose chord is minLine long. The floor limits a full circle to about 262 samples,
    // and also turns the negative step of a negative R into one that advances.
    double step = 2.0 * ArcSin(static_cast<double>(minLine) / (2.0 * c.R));
    if (step < 0.024) step = 0.024;
    if ((end - start) / step > MaxFlattenPoints) return GeomStatus::Overflow;

    for (double a = start; a <= end; a += step) {
        PointXY.push_back(zPoint{c.X + c.R * std::cos(a), c.Y + c.R * std::sin(a)});
        ++pCount;
    }

    const zPoint e{c.X + c.R * std::cos(end), c.Y + c.R * std::sin(end)};
    const zPoint& last = PointXY[static_cast<size_t>(pCount)];
    const double dx = e.X - last.X;
    const double dy = e.Y - last.Y;
    const float q = static_cast<float>(dx * dx + dy * dy);
    // Stepping seldom lands on the end angle, so the exact end is either appended or replaces the
    // last sample. When the start is the sole sample it must be appended, or the start would be
    // lost.
    if (q > minLine || pCount == 1) {
        PointXY.push_back(e);
        ++pCount;
    } else {
        PointXY[static_cast<size_t>(pCount)] = e;
    }
    return GeomStatus::Ok;
}

// Coner is the ellipse parameter, not the polar angle; the point is turned by RConer, then moved
// to the centre.
zPoint dqkLaser::EPXY(double xE, double yE, double aE, double bE, double RConer, double Coner)
{
    const double cp = std::cos(RConer);
    const double sp = std::sin(RConer);
    const double cu = std::cos(Coner);
    const double su = std::sin(Coner);
    return zPoint{xE + aE * cp * cu - bE * sp * su, yE + aE * sp * cu + bE * cp * su};
}

GeomStatus dqkLaser::EllipseTOLine(const zEllipse& el, std::vector<zPoint>& PointXY, int32_t& pCount) const
{
    PointXY.assign(1, zPoint{});
    pCount = 0;
    if (!Finite({el.xE, el.yE, el.aE, el.bE, el.StartE, el.EndE, el.conerE}) || std::fabs(el.StartE) > MaxAngle ||
        std::fabs(el.EndE) > MaxAngle)
        return GeomStatus::Overflow;

    constexpr double Step = 0.009;
    double e = el.EndE;
    while (e <= 0.0) e += TwoPi;
    // The start is shifted by whole turns until it lies below the end: 3 to 1 becomes -3.283 to 1.
    // Equal angles therefore give a full turn.
    double t = el.StartE;
    while (t < 0.0) t += TwoPi;
    while (t >= e - 0.00001) t -= TwoPi;

    const double span = (e - t) / Step;
    if (span > MaxFlattenPoints) return GeomStatus::Overflow;
    PointXY.reserve(static_cast<size_t>(std::trunc(span)) + 3); // the loop may add one point more

    while (t <= e) {
        PointXY.push_back(EPXY(el.xE, el.yE, el.aE, el.bE, el.conerE, t));
        ++pCount;
        t += Step;
    }
    PointXY.push_back(EPXY(el.xE, el.yE, el.aE, el.bE, el.conerE, el.EndE));
    ++pCount;
    return GeomStatus::Ok;
}

double dqkLaser::ECSlope(double afa, double RatioE)
{
    if (RatioE == 0.0) return 0.0;
    if (afa == 1.570796326794895 || afa == 4.712388980384685 || afa == 3.14159265358979 || afa == 0.0) return afa;
    const double u = std::atan(std::tan(afa) / RatioE);
    if (afa > 4.712388980384685) return u + TwoPi;
    if (afa > 1.570796326794895) return u + Pi;
    return u;
}

double dqkLaser::Slope(double x1, double Y1, double x2, double y2)
{
    // Coincident points also land here and yield 3π/2.
    if (x2 == x1) return y2 > Y1 ? Pi / 2.0 : 9.42477796076937 / 2.0;
    const double m = std::atan((y2 - Y1) / (x2 - x1));
    // The sign of m leaves two opposite directions, and the Y order picks one: (0, 0) to (-1, -1)
    // has m = π/4 and returns 5π/4.
    if (m > 0.0) return y2 > Y1 ? m : m + Pi;
    if (m < 0.0) return y2 > Y1 ? m + Pi : m + TwoPi;
    return x2 > x1 ? 0.0 : Pi;
}

} // namespace qx
