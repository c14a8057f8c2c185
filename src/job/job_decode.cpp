// Strict walk of a job stream with statistics and a time estimate.
#include "job_decode.h"

#include "byte_io.h"
#include "job_encoding.h"
#include "job_file.h"
#include "speed_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qx {

namespace {

double Sq(double v) { return v * v; }

// Time for d mm from speed v0 to speed v1 when accelerating at a up to vtop; both ends are run at
// their speeds as far as the length allows.
double TrapezoidTime(double v0, double v1, double d, double vtop, double a)
{
    // A zero-length move costs nothing, and without acceleration the distance is run at the faster
    // end speed, floored at 1e-9 so two zero speeds cannot divide by zero.
    if (d <= 0) return 0;
    if (a <= 0) return d / std::max(1e-9, std::max(v0, v1));
    // The end speed is first cut to what d allows, sqrt(v0² + 2ad), and the top is raised to at
    // least both end speeds, so a start speed above vtop still gives a consistent profile. The
    // last argument is 2a, the factor in v² = v0² + 2ad, not a itself.
    return BangBangTime(v0, std::min(v1, std::sqrt(Sq(v0) + 2 * a * d)), d, std::max({vtop, v0, v1}), 2 * a);
}

// Recursive reader over one stream: Run dispatches top-level commands and hands over to Path or
// Engraving, which consume everything up to their own end command. Speed and power records are
// members because they stay in force until overwritten. Results go straight into the caller's
// JobStats, so after a failure it keeps the sums gathered so far.
class Decoder {
public:
    Decoder(std::span<const uint8_t> stream, size_t base, const MachineSettings& m, JobStats& s)
        : r_(std::as_bytes(stream)), base_(base), s_(s), xs_(m.PulsePerMmX()), ys_(m.PulsePerMmY()),
          u_(m.System.SpeedDivisor > 0 ? m.System.SpeedDivisor : 10)
    {
    }
    void Run();

private:
    // Returning false lets callers fail and leave in one statement. Adding base_ makes the offset
    // count from the start of the data passed to DecodeJob, signature included.
    bool Fail(const std::string& what, size_t at)
    {
        char text[48];
        std::snprintf(text, sizeof text, " at offset 0x%zX", base_ + at);
        s_.ok = false;
        s_.error = what + text;
        return false;
    }
    bool Need(bool ok, const char* what, size_t at) { return ok || Fail(std::string("the data ends inside ") + what, at); }
    // A delta pair: its length in mm.
    bool Delta(double& mm)
    {
        // The axes may have different resolutions, so each is scaled before the length is taken:
        // 300 and 400 pulses at 100 pulses/mm on both give 3 and 4 mm, hence 5 mm.
        int32_t dx = 0, dy = 0;
        if (!ReadMove(r_, dx, dy)) return false;
        mm = std::hypot(dx / xs_, dy / ys_);
        return true;
    }
    // With a divisor of 10 and 100 pulses/mm, 100 units are 1000 pulses/s, or 10 mm/s.
    double Speed(int32_t units) const { return units * u_ / xs_; } // speed units → mm/s
    bool Header(size_t at);
    bool Path(size_t at);
    bool Engraving(size_t at);

    ByteReader r_;
    size_t base_;
    JobStats& s_;
    double xs_, ys_, u_;
    // Records in force.
    int32_t start_ = 0, accel_ = 0, top_ = 0;
    uint8_t power1_ = 0, ramp1_ = 0, power2_ = 0, ramp2_ = 0;
    // Idle travel of the job header, mm/s and mm/s².
    double idleStart_ = 0, idleTop_ = 0, idleAccel_ = 0;
};

bool Decoder::Header(size_t at)
{
    int32_t st = 0, ac = 0, t1 = 0, t2 = 0, p = 0, q = 0, rr = 0;
    // The && chain fixes the read order; values not used below must still be read to keep the
    // position right for the next command.
    if (!Need(ReadW16(r_, st) && ReadW16(r_, ac) && r_.I32(t1) && r_.I32(t2) && ReadW16(r_, p) && ReadW16(r_, q) &&
                  ReadW16(r_, rr),
              "the job header", at))
        return false;
    // t1 divides the idle top speed below, so zero or a negative value has to stop here.
    if (t1 <= 0) return Fail("the job header has a timer value of " + std::to_string(t1), at);
    idleStart_ = Speed(st);
    idleAccel_ = 125 * Speed(ac);
    idleTop_ = rr * 8000000.0 / t1 / xs_;
    return true;
}

bool Decoder::Path(size_t at)
{
    // The set is a snapshot taken at laser-on, in the member order of CutParameterSet. A top speed
    // changed inside the path therefore does not alter this set, but it stays in top_ for the next
    // path.
    CutParameterSet set{power1_, ramp1_, power2_, ramp2_, start_, accel_, top_, 0, 0, 0, 0};
    double v = Speed(start_);
    const double a = 125 * Speed(accel_);
    double top = Speed(top_);
    const double vs = Speed(start_);
    double length = 0;
    bool first = true;
    for (;;) {
        const size_t opAt = r_.Pos();
        uint8_t op = 0;
        if (!Need(r_.U8(op), "a cut path", at)) return false;
        switch (op) {
        // A dwell before the first cut part is the lead, a later one the lag; if several occur,
        // the last is recorded but all count as time.
        case jobop::Dwell: {
            uint8_t b = 0;
            if (!Need(r_.U8(b), "a dwell", opAt)) return false;
            (first ? set.lead : set.lag) = b;
            s_.dwellSeconds += b / 1000.0;
            break;
        }
        case jobop::Cut:
        case jobop::Brake: {
            first = false;
            double d = 0;
            if (!Need(Delta(d), "a cut part", opAt)) return false;
            ++s_.segmentParts;
            length += d;
            if (op == jobop::Cut) {
                // A top speed lowered within the path takes effect at once, without braking time.
                v = std::min(v, top);
                // From 10 mm/s at 500 mm/s² over 0.3 mm, v² grows from 100 to 400, so the part
                // ends at 20 mm/s, or at the top speed if that is lower.
                const double e = std::sqrt(std::min(Sq(v) + 2 * a * d, Sq(top)));
                s_.cutSeconds += TrapezoidTime(v, e, d, top, a) ;
                v = e;
            } else {
                const double e = std::sqrt(std::max(Sq(v) - 2 * a * d, Sq(vs)));
                // Braking may reach the start speed before the part ends; the rest runs at e. From
                // 20 down to 10 mm/s at 500 mm/s² over 0.5 mm, braking takes 0.3 mm and 0.02 s,
                // the other 0.2 mm another 0.02 s.
                const double brakeD = a > 0 ? std::min(d, (Sq(v) - Sq(e)) / (2 * a)) : 0;
                s_.cutSeconds += (a > 0 ? (v - e) / a : 0) + (d - brakeD) / std::max(e, 1e-9);
                v = e;
            }
            break;
        }
        case jobop::TopSpeed: {
            int32_t t = 0;
            if (!Need(ReadW16(r_, t), "a top speed", opAt)) return false;
            top_ = t;
            top = Speed(t);
            break;
        }
        case jobop::LaserOff: {
            // Path count and length are booked only here, so a path that breaks off adds its parts
            // and time but no cut length.
            ++s_.paths;
            s_.cutMm += length;
            // Equality ignores the paths and cutMm totals, so paths with the same settings share
            // one entry, listed in order of first use.
            auto it = std::find(s_.parameterSets.begin(), s_.parameterSets.end(), set);
            if (it == s_.parameterSets.end()) it = s_.parameterSets.insert(s_.parameterSets.end(), set);
            ++it->paths;
            it->cutMm += length;
            return true;
        }
        // Strict: even a command valid at top level, such as a pause or a move, is an error
        // between laser-on and laser-off.
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "command 0x%02X inside a cut path", op);
            return Fail(text, opAt);
        }
        }
    }
}

bool Decoder::Engraving(size_t at)
{
    int32_t timer = 0, idleTop = 0, st = 0, ac = 0, tp = 0;
    if (!Need(ReadNumber(r_, timer) && ReadW16(r_, idleTop) && ReadW16(r_, st) && ReadW16(r_, ac) && ReadW16(r_, tp),
              "an engraving speed block", at))
        return false;
    if (timer <= 0) return Fail("an engraving speed block has a timer value of " + std::to_string(timer), at);
    // Here start, acceleration and top all scale with this object's own timer, unlike cut paths,
    // which use Speed(). At timer 80000 and 100 pulses/mm one unit is 1 mm/s.
    const double unit = 8000000.0 / timer / xs_; // timer units → mm/s
    const double vIdle = idleTop * unit, vs = st * unit, a = 125 * ac * unit, vt = tp * unit;
    ++s_.engravingObjects;
    double sweepStart = 0; // steps, relative
    for (;;) {
        const size_t opAt = r_.Pos();
        uint8_t op = 0;
        if (!Need(r_.U8(op), "an engraving object", at)) return false;
        int32_t n = 0;
        switch (op) {
        case jobop::LineMove: {
            double d = 0;
            if (!Need(Delta(d), "a scan-line move", opAt)) return false;
            // The distance counts as idle travel but its time goes to engraving, so idleSeconds
            // covers top-level moves only.
            s_.idleMm += d;
            s_.engraveSeconds += TrapezoidTime(vs, vs, d, vIdle, a);
            break;
        }
        case jobop::SweepRight:
        case jobop::SweepLeft: {
            if (!Need(ReadNumber(r_, n), "a sweep", opAt)) return false;
            if (n < 0) return Fail("a sweep of negative length", opAt);
            const double d = n / xs_;
            ++s_.sweeps;
            s_.sweepMm += d;
            s_.engraveSeconds += TrapezoidTime(vs, vs, d, vt, a);
            // Offsets restart with each sweep; a laser-off with no laser-on before it is measured
            // from the sweep's beginning.
            sweepStart = 0;
            break;
        }
        case jobop::RightOn:
        case jobop::LeftOn:
            if (!Need(ReadNumber(r_, n), "a laser-on offset", opAt)) return false;
            sweepStart = n;
            break;
        case jobop::RightOff:
        case jobop::LeftOff:
            if (!Need(ReadNumber(r_, n), "a laser-off offset", opAt)) return false;
            // On at 100 and off at 350 with 100 pulses/mm burn 2.5 mm. No time is added, as the
            // sweep already counted its full length.
            s_.burnMm += std::fabs(n - sweepStart) / xs_;
            break;
        case jobop::EngraveEnd: return true;
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "command 0x%02X inside an engraving object", op);
            return Fail(text, opAt);
        }
        }
    }
}

void Decoder::Run()
{
    uint8_t op = 0;
    if (!r_.U8(op) || op != jobop::Begin) {
        Fail("the stream does not start with 0x87", 0);
        return;
    }
    if (!Header(0)) return;
    for (;;) {
        const size_t at = r_.Pos();
        if (!r_.U8(op)) {
            Fail("the stream ends without 0x27", at);
            return;
        }
        uint8_t b1 = 0, b2 = 0;
        int32_t v = 0;
        double d = 0;
        switch (op) {
        // The only successful exit; ok keeps its initial true.
        case jobop::End: return;
        case jobop::Pause: ++s_.pauses; break;
        case jobop::Move:
            if (!Need(Delta(d), "a move", at)) return;
            s_.idleMm += d;
            // Top-level moves use the job header's idle speeds, not the cutting records.
            s_.idleSeconds += TrapezoidTime(idleStart_, idleStart_, d, idleTop_, idleAccel_);
            break;
        case jobop::Power1:
        case jobop::Power2:
            if (!Need(r_.U8(b1) && r_.U8(b2), "a laser power", at)) return;
            (op == jobop::Power1 ? power1_ : power2_) = b1;
            (op == jobop::Power1 ? ramp1_ : ramp2_) = b2;
            break;
        case jobop::StartSpeed:
        case jobop::Accel:
        case jobop::TopSpeed:
            if (!Need(ReadW16(r_, v), "a speed", at)) return;
            (op == jobop::StartSpeed ? start_ : op == jobop::Accel ? accel_ : top_) = v;
            break;
        case jobop::LaserOn:
            if (!Path(at)) return;
            break;
        case jobop::EngraveSpeeds:
            if (!Engraving(at)) return;
            break;
        default: {
            char text[48];
            std::snprintf(text, sizeof text, "unknown command 0x%02X", op);
            Fail(text, at);
            return;
        }
        }
    }
}

} // namespace

JobStats DecodeJob(std::span<const uint8_t> data, const MachineSettings& m)
{
    JobStats s;
    size_t base = 0;
    // The signature is tested first; only without one must the data begin with 0x87 itself, and
    // the empty test guards the access to data[0].
    if (CheckSignature(data)) {
        s.signature = true;
        base = SignatureBytes;
    } else if (data.empty() || data[0] != jobop::Begin) {
        s.ok = false;
        s.error = "not a job: neither our signature nor the start command 0x87";
        return s;
    }
    Decoder(data.subspan(base), base, m, s).Run();
    return s;
}

} // namespace qx
