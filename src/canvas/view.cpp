// View mapping, fitting, zooming and panning.
#include "view.h"

#include <algorithm>
#include <cmath>

namespace qx {

int32_t NearestPixel(double v)
{
    // NaN must leave first: the clamp would pass it on, and converting it to an integer is
    // undefined. The clamp likewise keeps huge values inside the range the cast can hold.
    if (!(v == v)) return 0; // NaN
    return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
}

PixelPoint ToPixel(const ViewState& v, double x, double y)
{
    // World y grows upwards and rows grow downwards, hence the minus. With ViewScale 2 and origin
    // (40, 240), the point (10, 50) lands on column 60, row 140.
    return {NearestPixel(v.ViewOriginX + v.ViewScale * x), NearestPixel(v.ViewOriginY - v.ViewScale * y)};
}

zPoint ToWorld(const ViewState& v, double col, double row)
{
    return {(col - v.ViewOriginX) / v.ViewScale, -(row - v.ViewOriginY) / v.ViewScale};
}

void FitView(ViewState& v, zSize s, int width, int height, double tableWidth, double tableHeight)
{
    if (s.maxx == s.minx && s.maxy == s.miny) {
        s.maxx = tableWidth;
        s.maxy = tableHeight;
    }
    // The + 1 keeps the divisor above zero for a flat drawing: 480 pixels of height and 99 mm give
    // 400 / 100 = 4 pixels per mm. The smaller scale wins so that both directions fit.
    const double s1 = (height - 80) / (s.maxy - s.miny + 1);
    const double s2 = (width - 80) / (s.maxx - s.minx + 1);
    double scale = std::min(s1, s2);
    if (!(scale > 0) || !std::isfinite(scale)) scale = std::max(std::max(s1, s2), 1e-6); // tiny canvas
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1e-6;
    v.ViewScale = scale;
    v.ViewOriginX = NearestPixel(40 - scale * s.minx);
    v.ViewOriginY = NearestPixel(40 + scale * s.maxy);
}

zSize TableExtents(const zSize& drawSize, double tableWidth, double tableHeight)
{
    zSize t = drawSize;
    t.maxx = t.minx + tableWidth;
    t.miny = t.maxy - tableHeight;
    return t;
}

StepRange VisibleSteps(double extent, double from, double to, double step)
{
    if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(extent)) return {};
    const double lo = std::max(0.0, std::min(from, to));
    const double hi = std::min(extent, std::max(from, to));
    if (!(step > 0) || !(lo <= hi)) return {};
    constexpr double Limit = 9e15; // well inside the exact range of doubles
    // Extent 100, from 12, to 47 and step 10 give ceil(1.2) = 2 and floor(4.7) = 4, the lines at
    // 20, 30 and 40.
    return {static_cast<int64_t>(std::ceil(std::min(lo / step, Limit))),
            static_cast<int64_t>(std::floor(std::min(hi / step, Limit)))};
}

bool Zoom(ViewState& v, double factor)
{
    if ((v.ViewScale < 0.001 && factor == ZoomOutFactor) || (v.ViewScale > 100000 && factor == ZoomInFactor)) return false;
    const double s = v.ViewScale * factor;
    // Pointer and anchor offsets are taken at the old scale, before ViewScale changes. Pointer
    // 100, origin 0, scale 1 and factor 1.25 give origin 100 - 125 = -25, and the pointer stays at
    // 100.
    const double wx = (v.PointerX - v.ViewOriginX) / v.ViewScale;
    const double wy = (v.PointerY - v.ViewOriginY) / v.ViewScale;
    const double ax = (v.AnchorX - v.ViewOriginX) / v.ViewScale;
    const double ay = (v.AnchorY - v.ViewOriginY) / v.ViewScale;
    v.ViewOriginX = NearestPixel(v.PointerX - s * wx);
    v.ViewOriginY = NearestPixel(v.PointerY - s * wy);
    v.ViewScale = s;
    v.PointerX = NearestPixel(v.ViewOriginX + s * wx);
    v.PointerY = NearestPixel(v.ViewOriginY + s * wy);
    v.AnchorX = NearestPixel(v.ViewOriginX + s * ax);
    v.AnchorY = NearestPixel(v.ViewOriginY + s * ay);
    return true;
}

void SceneMove(ViewState& v, double dx, double dy)
{
    v.ViewOriginX = NearestPixel(v.ViewOriginX + dx);
    v.ViewOriginY = NearestPixel(v.ViewOriginY + dy);
}

} // namespace qx
