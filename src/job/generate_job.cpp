// The job generator: layer walk, cut paths, engraving sweeps, pauses and backlash.
#include "generate_job.h"

#include "backlash.h"
#include "dqk_laser.h"
#include "extents.h"
#include "job_encoding.h"
#include "smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace qx {

namespace {

// Saturating rounding to an integer: coordinates far outside any table are reported, not wrapped.
constexpr double StepLimit = 4.0e18;
// The comparisons are negated so that a NaN fails the first one and becomes the lower limit
// instead of reaching the cast. The limit of 4e18 also leaves room for the difference of two
// rounded values, at most 8e18, in an int64_t.
int64_t Round(double v)
{
    if (!(v > -StepLimit)) return static_cast<int64_t>(-StepLimit);
    if (!(v < StepLimit)) return static_cast<int64_t>(StepLimit);
    return static_cast<int64_t>(std::nearbyint(v));
}

double Dist2(const zPoint& a, const zPoint& b)
{
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    return dx * dx + dy * dy;
}

// Largest piece of a long move: far inside the compact range, so that backlash compensation
// added to a piece never pushes it out.
constexpr int64_t MovePieceSteps = int64_t{1} << 23;

// Acceleration, start and top speed of a layer after limits and the speed factor.
struct Motion {
    double accel = 0; // mm/s² in the controller's parameter scale
    double start = 0; // mm/s
    double top = 0;   // mm/s
};

// Where a split segment's braking part begins.
zPoint BrakePoint(const CutPath& path, size_t j, const SegmentPlan& seg)
{
    const zPoint& a = path.points[j];
    const zPoint& b = path.points[j + 1];
    const double s = path.lengths[j];
    // brakeAt is the distance from the segment's start: 4 mm into a 10 mm segment gives 0.4. A
    // segment of zero length brakes from its first point, which avoids dividing by zero.
    const double f = s > 0 ? seg.brakeAt / s : 0.0;
    return {a.X + (b.X - a.X) * f, a.Y + (b.Y - a.Y) * f};
}

// The part lengths as MoveTo writes them: every absolute position rounded to steps on its own.
class StepRounding : public PartLengths {
public:
    StepRounding(double xs, double ys) : xs_(xs), ys_(ys) {}
    void Written(size_t j, const CutPath& path, const SegmentPlan& seg, double& accelMm, double& brakeMm) const override
    {
        const zPoint& a = path.points[j];
        const zPoint& b = path.points[j + 1];
        // Both outputs are cleared first, so a segment with a single part reports 0 for the other
        // one.
        accelMm = brakeMm = 0;
        switch (seg.form) {
        case PartForm::Accelerate: accelMm = Length(a, b); break;
        case PartForm::Brake: brakeMm = Length(a, b); break;
        case PartForm::Split: {
            // The same BrakePoint call places the split in WritePath, so the lengths planned with
            // and the moves written agree.
            const zPoint p = BrakePoint(path, j, seg);
            accelMm = Length(a, p);
            brakeMm = Length(p, b);
            break;
        }
        }
    }

    // The axis with fewer steps per mm has the coarser step: 200 and 100 steps per mm give 0.01
    // mm.
    double Step() const override { return 1 / std::min(xs_, ys_); }

private:
    double Length(const zPoint& p, const zPoint& q) const
    {
        // Both ends are rounded before subtracting, as in MoveTo. Positions of 0.4 and 0.6 steps
        // lie one whole step apart here, although their distance would round to none.
        const double dx = static_cast<double>(Round(q.X * xs_) - Round(p.X * xs_)) / xs_;
        const double dy = static_cast<double>(Round(q.Y * ys_) - Round(p.Y * ys_)) / ys_;
        return std::hypot(dx, dy);
    }
    double xs_, ys_;
};

// Burn segments of a scan line, in mm, as (start, end) pairs flattened.
using Burns = std::vector<double>;

// What the direction decision of a bidirectional sweep looks at: the next line with burn
// segments, if there is one.
struct NextLine {
    bool exists = false;
    double start = 0, end = 0; // mm
    double gap = 0;            // mm below the current line
};

class Generator {
public:
    // A divisor or speed factor that is not positive falls back to 10 or 1. The backlash settings
    // are converted to steps with xs_ and ys_, which therefore have to stay declared ahead of bx_,
    // by_ and steps_.
    Generator(Drawing& d, const MachineSettings& m, const JobOptions& opt, const JobServices& svc, ByteWriter& w)
        : d_(d), m_(m), opt_(opt), svc_(svc), w_(w), xs_(m.PulsePerMmX()), ys_(m.PulsePerMmY()),
          u_(m.System.SpeedDivisor > 0 ? m.System.SpeedDivisor : 10),
          v_(opt.SpeedFactor > 0 ? static_cast<double>(opt.SpeedFactor) : 1.0),
          bx_(static_cast<int32_t>(Round(m.System.GapX * xs_)), static_cast<int32_t>(Round(m.System.CompRangeX * xs_)),
              static_cast<int32_t>(Round(m.System.ReverseOffsetX * xs_)), false),
          by_(static_cast<int32_t>(Round(m.System.GapY * ys_)), static_cast<int32_t>(Round(m.System.CompRangeY * ys_)),
              static_cast<int32_t>(Round(m.System.ReverseOffsetY * ys_)), true),
          steps_(xs_, ys_)
    {
    }

    JobReport Run();

private:
    // ---- stream primitives ------------------------------------------------------------
    void Op(uint8_t c) { w_.U8(c); }
    void Byte(uint8_t b) { w_.U8(b); }
    void Speed16(int64_t v, const char* what);
    void Compact(int64_t v, const char* what);
    void MoveTo(uint8_t op, const zPoint& target);
    int64_t StepsX(double x) const { return Round(x * xs_); }
    int64_t StepsY(double y) const { return Round(y * ys_); }
    // Turns mm/s into the units of the stream: 100 mm/s at 200 steps per mm with divisor 10 gives
    // 2000.
    int64_t SpeedUnits(double v) const { return Round(v * xs_ / u_); }
    void Problem(std::string text) { report_.problems.push_back(std::move(text)); }
    void Advance()
    {
        if (!svc_.progress) return;
        svc_.progress->Advance();
        // A cancel is only noted here. The loops poll Stopped() and leave, and Run still closes
        // and flushes the stream.
        if (svc_.progress->Cancelled()) report_.cancelled = true;
    }
    bool Stopped() const { return report_.cancelled; }

    // ---- parameters -------------------------------------------------------------------
    Motion Limited(const zLayer& rec, double accelMax, double startMax, double topMax) const;
    Motion CutMotion(int layer) const;
    Motion EngraveMotion(int layer) const;
    void IdleHeader();
    void TimerBlock(const Motion& eng);

    // ---- cut paths --------------------------------------------------------------------
    void UseCutLayer(int layer)
    {
        cutLayer_ = layer;
        // The layer's record and motion are kept with the buffered path, because a path may be
        // written after the walk has reached a shape of another layer. Pending paths have to be
        // written before this is called.
        cutRec_ = d_.LayerPara[static_cast<size_t>(layer)];
        cut_ = CutMotion(layer);
    }
    CutPath Clean() const;
    void WritePath();
    void CutLayerMembers(int layer);

    // ---- engraving --------------------------------------------------------------------
    bool Sweep(const Burns& burns, double y, bool rightward, bool bidirectional, const NextLine& next, bool keepX);
    void VectorObject(int32_t g, int layer);
    void BitmapObject(int32_t b, int layer);

    Drawing& d_;
    const MachineSettings& m_;
    const JobOptions& opt_;
    const JobServices& svc_;
    ByteWriter& w_;
    const double xs_, ys_; // steps per mm
    const double u_;       // speed divisor
    const double v_;       // speed factor
    AxisBacklash bx_, by_;
    StepRounding steps_;
    JobReport report_;

    // Holds the wanted position without backlash compensation, not rounded to steps.
    zPoint at_;                  // current position, mm
    // Holds at least one point from Run onwards. A single point is merely where the last path
    // ended, and a path exists only from two points up.
    std::vector<zPoint> buffer_; // path buffer V0 … Vn
    int cutLayer_ = 0;
    zLayer cutRec_;
    Motion cut_;
};

// ---- stream primitives --------------------------------------------------------------------

void Generator::Speed16(int64_t v, const char* what)
{
    // The problem text names the value asked for and the one written, so the report shows how far
    // it was off. After clamping, the cast below cannot lose anything.
    if (v < 0 || v > W16Max) {
        const int64_t c = std::clamp<int64_t>(v, 0, W16Max);
        Problem(std::string(what) + "为" + std::to_string(v) + "单位，超出0～65535，已按" + std::to_string(c) + "写入");
        v = c;
    }
    PutW16(w_, static_cast<int32_t>(v));
}

void Generator::Compact(int64_t v, const char* what)
{
    if (!FitsCompact(v)) {
        const int64_t c = std::clamp(v, CompactMin, CompactMax);
        Problem(std::string(what) + "为" + std::to_string(v) + "步，超出±2^24，已按" + std::to_string(c) + "步写入");
        v = c;
    }
    PutCompact(w_, static_cast<int32_t>(v));
}

// Writes op with the step deltas from the current position to target, every absolute position
// rounded on its own. A move longer than the compact range becomes several moves of the same kind
// along the same line.
void Generator::MoveTo(uint8_t op, const zPoint& target)
{
    // Subtracting rounded absolute positions keeps rounding errors from adding up over a long
    // path.
    int64_t dx = StepsX(target.X) - StepsX(at_.X);
    int64_t dy = StepsY(target.Y) - StepsY(at_.Y);
    constexpr int64_t MostPieces = 4096;
    constexpr int64_t Farthest = MostPieces * MovePieceSteps;
    if (std::llabs(dx) > Farthest || std::llabs(dy) > Farthest) {
        Problem("移动量(" + std::to_string(dx) + ", " + std::to_string(dy) + ")步超出任何台面，无法编码，已截短");
        dx = std::clamp(dx, -Farthest, Farthest);
        dy = std::clamp(dy, -Farthest, Farthest);
    }
    const int64_t longest = std::max(std::llabs(dx), std::llabs(dy));
    // Rounds up, so 2^23 steps stay one piece and 2^23 + 1 become two. The minimum of 1 means that
    // a move of no steps is still written with its operation byte.
    const int64_t pieces = std::max<int64_t>(1, (longest + MovePieceSteps - 1) / MovePieceSteps);
    // Position after i of the pieces, without overflow: pieces ≤ 4096.
    auto upTo = [pieces](int64_t v, int64_t i) { return v / pieces * i + (v % pieces) * i / pieces; };
    for (int64_t i = 1; i <= pieces; ++i) {
        // Apply remembers its state, so each delta must pass through it exactly once and in the
        // order written.
        int64_t wx = bx_.Apply(upTo(dx, i) - upTo(dx, i - 1));
        int64_t wy = by_.Apply(upTo(dy, i) - upTo(dy, i - 1));
        if (!FitsCompact(wx) || !FitsCompact(wy)) {
            Problem("位移(" + std::to_string(wx) + ", " + std::to_string(wy) + ")步无法编码，已截短");
            wx = std::clamp(wx, CompactMin, CompactMax);
            wy = std::clamp(wy, CompactMin, CompactMax);
        }
        Op(op);
        PutDeltaPair(w_, static_cast<int32_t>(wx), static_cast<int32_t>(wy));
    }
    // The exact target is kept rather than the rounded steps, so the next move rounds from the
    // true position.
    at_ = target;
}

// ---- parameters ---------------------------------------------------------------------------

Motion Generator::Limited(const zLayer& rec, double accelMax, double startMax, double topMax) const
{
    Motion mo{rec.Accel, rec.StartSpeed, rec.TopSpeed};
    // The limits act on the layer's own values, before the speed factor divides them: a top speed
    // of 300 with a limit of 200 and a factor of 2 gives 100.
    if (m_.Limits.LimitsOn) {
        mo.accel = std::min(mo.accel, accelMax);
        mo.start = std::min(mo.start, startMax);
        mo.top = std::min(mo.top, topMax);
    }
    mo.accel /= v_;
    mo.start /= v_;
    mo.top /= v_;
    return mo;
}

Motion Generator::CutMotion(int layer) const
{
    const SpeedLimits& l = m_.Limits;
    // For example, 0.02 mm/s at 200 steps per mm and divisor 10 is 0.4 units and would be written
    // as 0. It is raised to 10 / 200 = 0.05 mm/s, which is exactly 1 unit.
    Motion mo = Limited(d_.LayerPara[static_cast<size_t>(layer)], l.CutAccelMax, l.CutStartMax, l.CutTopMax);
    // A value the controller would read as 0 never finishes a move: raise it to one unit.
    for (double* v : {&mo.accel, &mo.start, &mo.top})
        if (SpeedUnits(*v) == 0) *v = 10 / xs_;
    return mo;
}

Motion Generator::EngraveMotion(int layer) const
{
    const SpeedLimits& l = m_.Limits;
    // Small values are not raised here, because TimerBlock works in other units and applies its
    // own minimum of 1.
    return Limited(d_.LayerPara[static_cast<size_t>(layer)], l.EngAccelMax, l.EngStartMax, l.EngTopMax);
}

// Prescaler of the controller's timer for a top speed: ⌊round(top·xs) ÷ 8000⌋ + 1.
int64_t Prescaler(double top, double xs)
{
    const int64_t steps = Round(top * xs);
    // The negative branch rounds down as well, since integer division alone would round towards
    // zero. Dividing the steps by the result keeps them below 8000: 7999 steps give 1, 8000 give
    // 2, and 20000 give 3, or about 6667 steps per prescaled unit.
    const int64_t q = (steps >= 0 ? steps / 8000 : -((-steps + 7999) / 8000)) + 1;
    return std::max<int64_t>(1, q);
}

void Generator::IdleHeader()
{
    const SpeedLimits& l = m_.Limits;
    // Idle moves take their speeds from the mixed layer's record, whichever layers the job uses.
    const Motion idle = Limited(d_.LayerPara[MixedLayer], l.MoveAccelMax, l.MoveStartMax, l.MoveTopMax);
    Speed16(SpeedUnits(idle.start), "空程初速度");
    Speed16(SpeedUnits(idle.accel), "空程加速度");
    const int64_t p = Prescaler(idle.top, xs_);
    // A top speed of 20000 steps per second has prescaler 3 and gives 2666667. The value after it
    // is the same one times the square root of 2.
    const int64_t t = Round(8000000.0 / static_cast<double>(p));
    PutI32(w_, static_cast<int32_t>(t));
    PutI32(w_, static_cast<int32_t>(Round(static_cast<double>(t) * 1.4142135623731)));
    const double pd = static_cast<double>(p);
    // The start speed and acceleration appear a second time, now divided by the prescaler instead
    // of the speed divisor. These fields have no operation bytes, so their order alone tells them
    // apart.
    Speed16(Round(idle.start * xs_ / pd), "空程初速度");
    Speed16(Round(idle.accel * xs_ / pd), "空程加速度");
    Speed16(Round(idle.top * xs_ / pd), "空程最高速度");
}

void Generator::TimerBlock(const Motion& eng)
{
    double idleTop = d_.LayerPara[MixedLayer].TopSpeed;
    // Repeats for the idle top speed what Limited does, limit first and factor second, so it
    // matches the one in IdleHeader.
    if (m_.Limits.LimitsOn) idleTop = std::min(idleTop, m_.Limits.MoveTopMax);
    idleTop /= v_;
    // The prescaler comes from the engraving top speed, and every value in this block is scaled by
    // it, the idle top speed included.
    const double q = static_cast<double>(Prescaler(eng.top, xs_));
    auto timerUnits = [&](double v) {
        const int64_t r = Round(v * xs_ / q);
        // A speed that rounds to 0 is written as 1.
        return r == 0 ? int64_t{1} : r;
    };
    Op(jobop::EngraveSpeeds);
    Compact(Round(8000000.0 / q), "雕刻定时值");
    Speed16(timerUnits(idleTop), "雕刻空程最高速度");
    Speed16(timerUnits(eng.start), "雕刻初速度");
    Speed16(timerUnits(eng.accel), "雕刻加速度");
    Speed16(timerUnits(eng.top), "雕刻最高速度");
}

// ---- cut paths ----------------------------------------------------------------------------

CutPath Generator::Clean() const
{
    CutPath p;
    // n counts segments, so the buffer must hold at least one point or the subtraction would wrap.
    const size_t n = buffer_.size() - 1;
    if (n == 1) {
        // A lone segment no longer than the node spacing leaves the path empty, and WritePath then
        // writes nothing. Both sides of the comparison are squared distances.
        if (static_cast<float>(Dist2(buffer_[0], buffer_[1])) > m_.System.NodeSpacingSq) p.points = buffer_;
    } else if (n >= 2) {
        p.points.reserve(n + 1);
        p.points.push_back(buffer_[0]);
        bool lastKept = false;
        for (size_t j = 1; j <= n; ++j) {
            // The distance is taken from the last point kept, not from the neighbour in the
            // buffer. A run of tiny steps therefore still yields a point once it has moved far
            // enough in total.
            lastKept = static_cast<float>(Dist2(buffer_[j], p.points.back())) > MinVertexSpacingSq;
            if (lastKept) p.points.push_back(buffer_[j]);
        }
        const zPoint& vn = buffer_[n];
        // The last vertex is kept even when it is too close to the one before, so that the path
        // ends where the drawing does. Only an exact duplicate is dropped.
        if (!lastKept && (vn.X != p.points.back().X || vn.Y != p.points.back().Y)) p.points.push_back(vn);
    }
    MeasurePath(p);
    return p;
}

// Writes the path in the buffer: clean, quantise, compensate closure, plan the speeds (the passes,
// the curvature caps and the lowered cruises are explained at the top of speed_plan.cpp), then the
// parameter records and one or two parts per segment.
void Generator::WritePath()
{
    CutPath path = Clean();
    // Done before the early return, so that a path too short to write still leaves its end point
    // for the next one. Clean has to run first, as it reads the whole buffer.
    buffer_.assign(1, buffer_.back());
    if (path.points.size() < 2) return;
    const CutKinematics k = QuantiseKinematics(cut_.start, cut_.top, cut_.accel, xs_, u_);
    if (m_.System.ClosureComp != 0) {
        CompensateClosure(path, m_.System.ClosureComp);
        MeasurePath(path); // from the final points: the last segment may have been shortened
    }
    // Passing steps_ lets the planner work with part lengths as the rounded moves will have them.
    const PathPlan plan = PlanCutPath(path, k, true, &steps_);
    if (svc_.cutPaths) svc_.cutPaths->Planned(path, k, plan);

    // The move comes ahead of LaserOn, so the head travels to the first point before the beam is
    // switched on. The settings in between apply to the cuts that follow.
    MoveTo(jobop::Move, path.points[0]);
    Op(jobop::Power1);
    Byte(cutRec_.Power1);
    Byte(cutRec_.Ramp1);
    Op(jobop::Power2);
    Byte(cutRec_.Power2);
    Byte(cutRec_.Ramp2);
    Op(jobop::StartSpeed);
    Speed16(SpeedUnits(cut_.start), "切割初速度");
    Op(jobop::Accel);
    Speed16(SpeedUnits(cut_.accel), "切割加速度");
    Op(jobop::TopSpeed);
    Speed16(SpeedUnits(cut_.top), "切割最高速度");
    Op(jobop::LaserOn);
    if (cutRec_.LeadOrPause != 0) {
        Op(jobop::Dwell);
        Byte(cutRec_.LeadOrPause);
    }
    const int64_t topUnits = SpeedUnits(k.vmax);
    // A lowered cruise stays in force over the segments that share it and is lifted again
    // before the next part that accelerates towards the top speed.
    int64_t cruiseUnits = -1; // -1: the path's top speed is in force
    for (size_t j = 0; j < plan.segments.size(); ++j) {
        const SegmentPlan& seg = plan.segments[j];
        const zPoint& b = path.points[j + 1];
        if (seg.form != PartForm::Brake) {
            // -1 stands for the full top speed, so a command is written only when the wanted
            // cruise changes. For segments with tops of 100, 60, 60 and 100 where vmax is 100,
            // this writes the speed for 60 once and then the full speed once.
            const int64_t want = seg.top < k.vmax ? SpeedUnits(seg.top) : -1;
            if (want != cruiseUnits) {
                Op(jobop::TopSpeed);
                Speed16(want < 0 ? topUnits : want, "切割最高速度");
                cruiseUnits = want;
            }
        }
        switch (seg.form) {
        case PartForm::Accelerate: MoveTo(jobop::Cut, b); break;
        case PartForm::Brake: MoveTo(jobop::Brake, b); break;
        case PartForm::Split:
            // A split segment becomes two moves that meet at the brake point. The second starts
            // from at_, which the first has just set.
            MoveTo(jobop::Cut, BrakePoint(path, j, seg));
            MoveTo(jobop::Brake, b);
            break;
        }
        if (seg.resendTop) {
            Op(jobop::TopSpeed);
            Speed16(topUnits, "切割最高速度");
            // The full top speed has just been written, so the next segment must not write it
            // again.
            cruiseUnits = -1;
        }
    }
    // The dwell stands ahead of LaserOff in the stream, so it passes with the beam still on at the
    // end of the path.
    if (cutRec_.LaserOffDelay != 0) {
        Op(jobop::Dwell);
        Byte(cutRec_.LaserOffDelay);
    }
    Op(jobop::LaserOff);
    ++report_.paths;
}

void Generator::CutLayerMembers(int layer)
{
    const LayerList& list = d_.List(layer);
    // Element 0 is the member count and the members start at 1. A count larger than the list is
    // cut to the entries present.
    const int32_t count = std::clamp<int32_t>(list.empty() ? 0 : list[0], 0, static_cast<int32_t>(list.size()) - 1);
    for (int32_t k = 1; k <= count && !Stopped(); ++k) {
        Advance();
        if (Stopped()) break;
        const int32_t s = list[static_cast<size_t>(k)];
        if (s < 1 || s > d_.PolyCount) continue;
        const zPolyLine& poly = d_.Poly(s);
        // Points are numbered from 1, so the vector needs more elements than PointCount.
        if (poly.PointCount < 1 || poly.PointXY.size() <= static_cast<size_t>(poly.PointCount)) continue;
        const int shapeLayer = poly.Layer & 7;
        // The pending path is written before the filter test and before UseCutLayer, so it gets
        // the parameters of its own layer. A shape of another layer thus ends the path even when
        // the filter then drops it.
        if (shapeLayer != cutLayer_ && buffer_.size() > 1) WritePath();
        if ((poly.PSW & opt_.filter.mask) != opt_.filter.match) continue;
        const zPoint& first = poly.PointXY[1];
        // A shape that begins within the node spacing of the buffered end is joined to it and cut
        // in the same path, without switching the laser off in between.
        if (buffer_.size() > 1 && static_cast<float>(Dist2(first, buffer_.back())) > m_.System.NodeSpacingSq) WritePath();
        UseCutLayer(shapeLayer);
        // The first point replaces the last one in the buffer, so a joint is held once. For a
        // buffer with a single point this overwrites the old end position. Points 2 to PointCount
        // follow, and a shape with one point adds none.
        buffer_.back() = first;
        buffer_.insert(buffer_.end(), poly.PointXY.begin() + 2, poly.PointXY.begin() + 1 + poly.PointCount);
    }
    // The loop writes a path only when the chain breaks, so the last chain is still waiting here.
    if (buffer_.size() > 1) WritePath();
}

// ---- engraving ----------------------------------------------------------------------------

// Writes one scan line and returns whether the next line goes rightwards.
bool Generator::Sweep(const Burns& burns, double y, bool rightward, bool bidirectional, const NextLine& next, bool keepX)
{
    const double start = burns.front();
    const double end = burns.back();
    double z = 0;
    bool nextRight = true;
    if (rightward) {
        // A line starts 30 mm before its first burn, or wherever the head stands when the caller
        // found it far enough out. Burns from 100 to 150 give a sweep from 70 to 180.
        const double sx = keepX ? at_.X : start - 30;
        MoveTo(jobop::LineMove, {sx, y});
        z = end + 30;
        if (bidirectional) {
            nextRight = false;
            if (next.exists) {
                // With z at 180, a next line starting at 220 lies more than 30 mm further on, so
                // it is swept rightwards too. Otherwise the next line runs back, and a close line
                // ending at 170 stretches this sweep to 200, where its own run-up begins.
                if (next.start - z > 30) nextRight = true;
                else if (next.gap < 10 && z < next.end + 30) z = next.end + 30;
            }
        }
        // All positions of a rightward line count from the start of its sweep.
        const int64_t s0 = StepsX(sx);
        Op(jobop::SweepRight);
        Compact(StepsX(z) - s0, "扫描行长度");
        for (size_t i = 0; i + 1 < burns.size(); i += 2) {
            Op(jobop::RightOn);
            Compact(StepsX(burns[i]) - s0, "出光位置");
            Op(jobop::RightOff);
            Compact(StepsX(burns[i + 1]) - s0, "关光位置");
        }
    } else {
        // Reached in bidirectional mode only, because a one-way sweep returns true every time.
        const double sx = keepX ? at_.X : end + 30;
        MoveTo(jobop::LineMove, {sx, y});
        z = start - 30;
        if (next.exists) {
            // The mirror of the rightward case: for burns from 100 to 150, z is 70, and a next
            // line that ends below 40 is swept leftwards again.
            if (next.end < z - 30) nextRight = false;
            else if (next.gap < 10 && z > next.start - 30) z = next.start - 30;
        }
        Op(jobop::SweepLeft);
        Compact(StepsX(sx) - StepsX(z), "扫描行长度");
        // Leftward positions count from EngraveBuffer beyond the start of the sweep, not from the
        // start itself. With a start of 180 and a buffer of 5, a burn edge at 150 is written as
        // -35 mm in steps.
        const int64_t ref = StepsX(sx + static_cast<double>(m_.System.EngraveBuffer));
        // The pairs are taken from the last to the first and each is turned round, since the head
        // meets the right edge of a burn first. An odd value at the end is left out.
        for (size_t i = burns.size() & ~size_t{1}; i >= 2; i -= 2) {
            Op(jobop::LeftOn);
            Compact(StepsX(burns[i - 1]) - ref, "出光位置");
            Op(jobop::LeftOff);
            Compact(StepsX(burns[i - 2]) - ref, "关光位置");
        }
    }
    // The sweep itself carries the head to z, so only the X position is updated and no move is
    // written. Sweep lengths do not pass through the backlash compensation, which Run has switched
    // off for engraving layers.
    at_.X = z;
    return nextRight;
}

void Generator::VectorObject(int32_t g, int layer)
{
    Advance();
    if (Stopped()) return;
    if (g < 1 || g > d_.EngTagCount || static_cast<size_t>(g) >= d_.EngTags.size()) return;
    EngravingTag& tag = d_.EngTags[static_cast<size_t>(g)];
    if (tag.PSW & 1) return;
    const zLayer& rec = d_.LayerPara[static_cast<size_t>(layer)];
    // On engraving layers PauseOrDensity is the line distance in Y pulses: 4 at 0.01 mm per pulse
    // gives 0.04 mm.
    const double spacing = rec.PauseOrDensity * m_.MmPerPulseY();
    if (!(spacing > 0)) {
        Problem("雕刻对象" + std::to_string(g) + "所在图层的雕刻密度为0，已跳过");
        return;
    }
    if (svc_.lib == nullptr) {
        Problem("雕刻对象" + std::to_string(g) + "无法生成扫描线，已跳过");
        return;
    }
    // Set beforehand, so a call that leaves the count alone is taken as having produced no lines.
    d_.EngLineCount = -1;
    svc_.lib->CreateEngraving(d_.EngLines, d_.EngLineCount, tag, d_.PolyLines, spacing);
    if (d_.EngLineCount < 0) return;

    const std::vector<EngravingLine>& lines = d_.EngLines;
    auto has = [&](int32_t i) {
        if (i < 0 || static_cast<size_t>(i) >= lines.size()) return false;
        const EngravingLine& l = lines[static_cast<size_t>(i)];
        // pCount is the index of the last value, so a usable line holds pCount + 1 of them.
        return l.pCount >= 1 && l.pX.size() > static_cast<size_t>(l.pCount);
    };
    auto burnsOf = [&](int32_t i) {
        const EngravingLine& l = lines[static_cast<size_t>(i)];
        // Rounds the number of values down to whole pairs: pCount 3 gives 4 values or two burns,
        // and pCount 2 gives one burn.
        const size_t n = static_cast<size_t>(l.pCount + 1) & ~size_t{1};
        return Burns(l.pX.begin(), l.pX.begin() + static_cast<std::ptrdiff_t>(n));
    };
    // The next lower line with segments as the scan lines name it; a line that names none (or
    // itself) ends the walk after it.
    auto nextOf = [&](int32_t i) {
        const int32_t j = lines[static_cast<size_t>(i)].LineY;
        // Requiring a smaller index makes the walk go strictly downwards, so it always ends.
        return j >= 0 && j < i ? j : -1;
    };
    int32_t top = std::min<int32_t>(d_.EngLineCount, static_cast<int32_t>(lines.size()) - 1);
    while (top >= 0 && !has(top)) --top;
    if (top < 0) return; // nothing to burn: nothing is written

    auto yOf = [&](int32_t i) { return tag.miny + i * spacing; };
    // Engraving starts at the highest line with burns, and the head goes there before the powers
    // and speeds are written.
    MoveTo(jobop::Move, {lines[static_cast<size_t>(top)].pX[0], yOf(top)});
    const Motion eng = EngraveMotion(layer);
    Op(jobop::Power1);
    Byte(rec.Power1);
    Byte(0);
    Op(jobop::Power2);
    Byte(rec.Power2);
    Byte(0);
    TimerBlock(eng);

    const bool bidirectional = (rec.EngraveMode & 1) == 0;
    bool rightward = true;
    for (int32_t i = top; i >= 0;) {
        const int32_t j = i > 0 ? nextOf(i) : -1;
        if (has(i)) {
            const Burns burns = burnsOf(i);
            const double gap = (i - std::max(j, 0)) * spacing;
            NextLine next;
            if (j >= 0 && has(j)) {
                next.exists = true;
                next.start = lines[static_cast<size_t>(j)].pX.front();
                next.end = lines[static_cast<size_t>(j)].pX[static_cast<size_t>(lines[static_cast<size_t>(j)].pCount)];
                next.gap = gap;
            }
            const bool keepX = rightward ? at_.X <= burns.front() - 30 && gap <= 10
                                         : at_.X >= burns.back() + 30 && gap <= 10;
            rightward = Sweep(burns, yOf(i), rightward, bidirectional, next, keepX);
        }
        // The walk goes on even from a line without burns, which is passed over without changing
        // the direction.
        i = j;
    }
    Op(jobop::EngraveEnd);
    ++report_.engravingObjects;
}

// Burn segments of one bitmap row in pixels: the runs of set bits for positive engraving
// (without an empty first or last run), the runs of clear bits for negative engraving.
std::vector<int32_t> BitmapBurns(const blEngraving& row, bool positive)
{
    std::vector<int32_t> out;
    const int32_t pc = row.pCount;
    if (pc < 1 || row.pX.size() <= static_cast<size_t>(pc)) return out;
    const auto& p = row.pX;
    // For the values 0, 10, 20, 30 (pCount 3), positive engraving takes 0 to 10 and 20 to 30, and
    // negative engraving takes the run between them, 10 to 20.
    const int32_t from = positive ? 0 : 1;
    const int32_t to = positive ? pc : pc - 1; // index of the last value taken
    if (!positive && pc <= 2) return out;
    for (int32_t k = from; k + 1 <= to; k += 2) {
        out.push_back(p[static_cast<size_t>(k)]);
        out.push_back(p[static_cast<size_t>(k + 1)]);
    }
    if (positive) {
        // The values 0, 0, 5, 9 begin with an empty run, and only 5 to 9 remains. The size is
        // tested again for the last run, because this may have removed the only pair. Empty runs
        // in the middle are kept.
        if (out.size() >= 2 && out[0] == out[1]) out.erase(out.begin(), out.begin() + 2);
        if (out.size() >= 2 && out[out.size() - 1] == out[out.size() - 2]) out.resize(out.size() - 2);
    }
    return out;
}

void Generator::BitmapObject(int32_t b, int layer)
{
    Advance();
    if (Stopped()) return;
    if (b < 1 || b > d_.BmpCount || static_cast<size_t>(b) >= d_.BmpList.size()) return;
    const bmpEngraving& bmp = d_.BmpList[static_cast<size_t>(b)];
    if (bmp.PSW & 1) return;
    const zLayer& rec = d_.LayerPara[static_cast<size_t>(layer)];

    // Everything up to TimerBlock is written before the dimensions are checked, so a bitmap
    // without usable rows still produces a complete, empty engraving section.
    MoveTo(jobop::Move, {bmp.spX, bmp.spY + bmp.beHeight});
    const Motion eng = EngraveMotion(layer);
    Op(jobop::Power1);
    Byte(rec.Power1);
    Byte(0);
    Op(jobop::Power2);
    Byte(rec.Power2);
    Byte(0);
    TimerBlock(eng);

    const double spacing = rec.PauseOrDensity * m_.MmPerPulseY();
    const int32_t maxRow = std::min<int32_t>(bmp.biHeight, static_cast<int32_t>(bmp.bmpData.size()) - 1);
    if (spacing > 0 && bmp.biWidth > 0 && bmp.biHeight > 0 && bmp.beWidth > 0 && bmp.beHeight > 0 && maxRow >= 0) {
        // The two factors run in opposite directions: gx is mm per pixel, gy is rows per mm. A
        // width of 50 mm over 500 pixels gives 0.1, and 300 rows over 30 mm give 10.
        const double gx = bmp.beWidth / bmp.biWidth;
        const double gy = bmp.biHeight / bmp.beHeight;
        const bool positive = (bmp.PSW & psw::Positive) != 0;
        const bool bidirectional = (rec.EngraveMode & 1) == 0;
        // Burn segments of every row, and for each row the nearest lower row that has some.
        std::vector<std::vector<int32_t>> rowBurns(static_cast<size_t>(maxRow) + 1);
        std::vector<int32_t> lowerBurning(static_cast<size_t>(maxRow) + 1, -1);
        int32_t lastBurning = -1;
        for (int32_t r = 0; r <= maxRow; ++r) {
            rowBurns[static_cast<size_t>(r)] = BitmapBurns(bmp.bmpData[static_cast<size_t>(r)], positive);
            // Stored before lastBurning is updated, so a row never names itself as its lower
            // neighbour. Rows without burns get an entry too.
            lowerBurning[static_cast<size_t>(r)] = lastBurning;
            if (!rowBurns[static_cast<size_t>(r)].empty()) lastBurning = r;
        }
        auto toMm = [&](const std::vector<int32_t>& px) {
            Burns mm(px.size());
            for (size_t i = 0; i < px.size(); ++i) mm[i] = bmp.spX + px[i] * gx;
            return mm;
        };
        bool rightward = true;
        for (int64_t k = 0;; ++k) {
            // The height is computed from k each time instead of being lowered step by step, so no
            // error builds up over many lines.
            const double h = bmp.beHeight - static_cast<double>(k) * spacing;
            if (h < 0) break;
            const int64_t r = Round(h * gy);
            // The scan lines follow the layer's spacing, not the bitmap's rows, so a row can be
            // used for several lines or for none. Blank rows write nothing and leave the direction
            // as it is.
            if (r < 0 || r > maxRow || rowBurns[static_cast<size_t>(r)].empty()) continue;
            const Burns burns = toMm(rowBurns[static_cast<size_t>(r)]);
            const double y = bmp.spY + h;
            NextLine next;
            if (const int32_t r2 = lowerBurning[static_cast<size_t>(r)]; r2 >= 0) {
                const std::vector<int32_t>& nb = rowBurns[static_cast<size_t>(r2)];
                next.exists = true;
                next.start = bmp.spX + nb.front() * gx;
                next.end = bmp.spX + nb.back() * gx;
                // Row numbers are turned back into mm: rows 12 and 7 at 10 rows per mm lie 0.5 mm
                // apart.
                next.gap = static_cast<double>(r - r2) / gy;
            }
            // at_ still holds the height of the previous line here, so this has to be read before
            // Sweep moves on.
            const bool near = at_.Y - y <= 10;
            const bool keepX = rightward ? at_.X <= burns.front() - 30 && near : at_.X >= burns.back() + 30 && near;
            rightward = Sweep(burns, y, rightward, bidirectional, next, keepX);
        }
    }
    Op(jobop::EngraveEnd);
    ++report_.engravingObjects;

    // The frame is cut after its bitmap has been engraved, with the parameters of the layer named
    // in CLayer.
    if (bmp.PSW & psw::FrameCut) {
        UseCutLayer(bmp.CLayer & 7);
        const double left = bmp.spX, right = bmp.spX + bmp.beWidth;
        const double bottom = bmp.spY, topY = bmp.spY + bmp.beHeight;
        // The outline starts at the bottom corner on the side nearer to the head and returns to
        // it, hence five points. Replacing the buffer loses no path, since CutLayerMembers writes
        // its last one before it returns.
        if (std::fabs(at_.X - right) > std::fabs(at_.X - left))
            buffer_ = {{left, bottom}, {right, bottom}, {right, topY}, {left, topY}, {left, bottom}};
        else
            buffer_ = {{right, bottom}, {left, bottom}, {left, topY}, {right, topY}, {right, bottom}};
        WritePath();
    }
}

// ---- the layer walk -----------------------------------------------------------------------

JobReport Generator::Run()
{
    Op(jobop::Begin);
    IdleHeader();
    // The start position is assumed and not written; every delta in the stream builds on it.
    at_ = opt_.start;
    buffer_.assign(1, at_);
    UseCutLayer(0);
    bx_.Deactivate();
    by_.Deactivate();

    const int count = std::min<int>(d_.LayerOrder[0], LayerCount);
    for (int idx = 1; idx <= count && !Stopped(); ++idx) {
        const int layer = d_.LayerOrder[static_cast<size_t>(idx)];
        if (layer >= LayerCount) continue;
        const zLayer& rec = d_.LayerPara[static_cast<size_t>(layer)];
        if (IsCutLayer(layer) || layer == MixedLayer) {
            // Activate does nothing while compensation is running, so consecutive cut layers keep
            // its state. A cut layer after an engraving layer starts afresh. This happens before
            // the output test, so a layer with its output off still switches the compensation.
            bx_.Activate();
            by_.Activate();
            if (rec.NoOutput != 0) continue;
            CutLayerMembers(layer);
            // The pause flag sits in bit 0 of PauseOrDensity for cut layers but of LeadOrPause for
            // engraving layers, because each kind uses the other field for a value of its own.
            if (rec.PauseOrDensity & 1) Op(jobop::Pause);
        } else {
            bx_.Deactivate();
            by_.Deactivate();
            if (rec.NoOutput != 0) continue;
            const LayerList& list = d_.List(layer);
            const int32_t n = std::clamp<int32_t>(list.empty() ? 0 : list[0], 0, static_cast<int32_t>(list.size()) - 1);
            for (int32_t k = 1; k <= n && !Stopped(); ++k) {
                // The sign tells the kind of object: positive numbers are engraving tags, negative
                // ones bitmaps, and 0 is skipped.
                const int32_t v = list[static_cast<size_t>(k)];
                if (v > 0) VectorObject(v, layer);
                else if (v < 0) BitmapObject(-v, layer);
            }
            if (rec.LeadOrPause & 1) Op(jobop::Pause);
        }
    }
    // Written after a cancel as well, so the caller has to look at the report's cancelled flag to
    // know that the job is incomplete.
    Op(jobop::End);
    if (!w_.Flush()) Problem("加工数据无法写入");
    return std::move(report_);
}

} // namespace

// The drawing is not const because engraving an object refills its EngLines and EngLineCount. Each
// call uses a new Generator, whose report is moved out at the end.
JobReport GenerateJob(Drawing& d, const MachineSettings& m, const JobOptions& options, const JobServices& services,
                      ByteWriter& out)
{
    return Generator(d, m, options, services, out).Run();
}

std::vector<uint8_t> GenerateJobBytes(Drawing& d, const MachineSettings& m, const JobOptions& options,
                                      const JobServices& services, JobReport* report)
{
    ByteWriter w;
    JobReport r = GenerateJob(d, m, options, services, w);
    if (report) *report = std::move(r);
    const std::span<const std::byte> bytes = w.Bytes();
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    // The bytes are copied out, as the view refers to the local writer.
    return std::vector<uint8_t>(p, p + bytes.size());
}

} // namespace qx
