// Scan lines of a vector engraving object: horizontal lines spaced by the engraving density,
// cut by the object's closed outlines and kept inside by the even-odd rule.
//
// Line i lies at Y = (f + i) × s, f = ⌈miny ÷ s⌉. A segment from (xb, yb) up to (xt, yt) crosses
// the lines with yb < Y ≤ yt (a vertex exactly on a line counts for the segment below it only),
// so a shape's lowest vertex row burns nothing and each line gets an even number of crossings.
// Sorted crossings pair up into burning segments; pairs closer than PulseWidth (a grazed vertex,
// a sliver) are dropped.
#include "dqk_laser.h"

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

// More lines than this come from a nonsense spacing, not from a drawing.
constexpr double MaxLines = 50'000'000.0;

// y nudged up when it lies exactly on a line, so the line counts for the segment below.
double Nudge(double y, double s)
{
    const double q = y / s;
    return q == std::trunc(q) ? y + 1e-9 : y;
}

} // namespace

GeomStatus dqkLaser::CreateEngraving(std::vector<EngravingLine>& Engravingdata, int32_t& eLineCount,
                                     EngravingTag& Engravingobject, std::vector<zPolyLine>& qkPolyLine,
                                     double space) const
{
    EngravingTag& T = Engravingobject;
    if (T.Count < 1) return GeomStatus::Ok;
    if (qkPolyLine.empty()) qkPolyLine.resize(1);
    qkPolyLine[0].PSW = 1;

    // The outlines named by the tag that exist in the collection.
    std::vector<zPolyLine*> outlines;
    for (int32_t i = 1; i <= T.Count && static_cast<size_t>(i) < T.Index.size(); ++i) {
        const int32_t n = T.Index[static_cast<size_t>(i)];
        if (n >= 1 && static_cast<size_t>(n) < qkPolyLine.size()) outlines.push_back(&qkPolyLine[static_cast<size_t>(n)]);
    }

    double maxx = -1e300;
    double minx = 1e300;
    double maxy = -1e300;
    double miny = 1e300;
    for (const zPolyLine* p : outlines) {
        if (p->PSW & psw::Deleted) continue;
        maxx = std::max(maxx, p->pRECT.maxx);
        minx = std::min(minx, p->pRECT.minx);
        maxy = std::max(maxy, p->pRECT.maxy);
        miny = std::min(miny, p->pRECT.miny);
    }
    Engravingdata.clear();
    if (maxx < minx || maxy < miny) return GeomStatus::Ok;

    const double s = space;
    if (s == 0.0) return GeomStatus::DivisionByZero;
    if (!std::isfinite(s) || !std::isfinite(miny / s) || !std::isfinite(maxy / s)) return GeomStatus::Overflow;
    const double fReal = std::ceil(miny / s);
    const double gReal = std::ceil(maxy / s);
    if (gReal - fReal > MaxLines || std::fabs(fReal) > 1e15 || std::fabs(gReal) > 1e15) return GeomStatus::Overflow;
    const auto f = static_cast<int64_t>(fReal);
    const auto g = static_cast<int64_t>(gReal);
    eLineCount = static_cast<int32_t>(g - f);
    if (eLineCount <= 0) return GeomStatus::Ok;

    T.miny = s * static_cast<double>(f);
    T.maxy = s * static_cast<double>(g);
    Engravingdata.assign(static_cast<size_t>(eLineCount) + 1, EngravingLine{});

    for (zPolyLine* p : outlines) {
        if (p->PSW & (psw::Deleted | psw::PickMark)) continue;
        p->PSW |= psw::Outline;
        p->Layer = static_cast<uint8_t>(p->Layer | ((T.Layer - 7) * 16));
        const int32_t count = std::min<int32_t>(p->PointCount, static_cast<int32_t>(p->PointXY.size()) - 1);
        for (int32_t j = 1; j < count; ++j) {
            zPoint a = p->PointXY[static_cast<size_t>(j)];
            zPoint b = p->PointXY[static_cast<size_t>(j) + 1];
            if (a.Y == b.Y) continue;
            if (a.Y > b.Y) std::swap(a, b); // a is the lower end
            const double lbReal = std::ceil(Nudge(a.Y, s) / s);
            const double ltReal = std::ceil(Nudge(b.Y, s) / s);
            if (!std::isfinite(lbReal) || !std::isfinite(ltReal) || lbReal == ltReal || lbReal < fReal) continue;
            // Lines beyond the object's extents only come from a stale box; they are not ours.
            const double firstIdx = lbReal - fReal;
            const double lastIdx = std::min(ltReal - fReal - 1.0, static_cast<double>(eLineCount));
            if (firstIdx > lastIdx) continue;
            const double x0 = a.X + (lbReal * s - a.Y) * (b.X - a.X) / (b.Y - a.Y);
            const double x1 = a.X + (ltReal * s - a.Y) * (b.X - a.X) / (b.Y - a.Y);
            const double dx = (x1 - x0) / (ltReal - lbReal);
            const auto first = static_cast<int64_t>(firstIdx);
            const auto last = static_cast<int64_t>(lastIdx);
            for (int64_t i = first; i <= last; ++i)
                Engravingdata[static_cast<size_t>(i)].pX.push_back(x0 + static_cast<double>(i - first) * dx);
        }
    }

    const double pw = PulseWidth;
    int32_t lastWithSegments = 0;
    for (int32_t i = 0; i <= eLineCount; ++i) {
        EngravingLine& line = Engravingdata[static_cast<size_t>(i)];
        std::vector<double>& c = line.pX;
        const size_t n = c.size();
        if (n < 2) {
            line.pCount = 0;
            c.assign(1, 0.0);
        } else {
            std::sort(c.begin(), c.end());
            std::vector<double> kept;
            size_t k = 0;
            while (k + 1 < n) {
                if (c[k + 1] - c[k] <= pw) {
                    k += 2; // a sliver: both ends go
                } else {
                    kept.push_back(c[k]);
                    k += 1;
                }
            }
            if (!kept.empty()) {
                if (c[n - 1] - kept.back() <= pw) {
                    kept.pop_back();
                } else {
                    kept.push_back(c[n - 1]);
                }
            }
            if (kept.size() % 2 == 1) kept.pop_back();
            line.pCount = static_cast<int32_t>(kept.size()) - 1;
            c = std::move(kept);
        }
        line.LineY = lastWithSegments;
        if (line.pCount >= 1) lastWithSegments = i;
    }

    const EngravingLine& last = Engravingdata[static_cast<size_t>(eLineCount)];
    if (last.pCount < 1) {
        eLineCount = lastWithSegments;
        Engravingdata.resize(static_cast<size_t>(eLineCount) + 1);
    }
    return GeomStatus::Ok;
}

} // namespace qx
