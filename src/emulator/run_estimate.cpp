// Run time of a job on the emulated controller: a walk over the motion stream.
#include "run_estimate.h"

#include "byte_io.h"
#include "job_encoding.h"
#include "job_file.h"

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

// Estimates a job's duration by decoding its opcodes in order and adding up steps divided by the
// rate in force. Speed opcodes change one of three rates and later moves and sweeps are timed with
// them, so stream order matters. Every known opcode must consume its exact operands, or the next
// byte would be misread as an opcode.
constexpr double TimerHz = 8e6; // the controller's timer: a rate is top × TimerHz ÷ timer value

// Steps of the longer axis of a delta pair.
double MoveSteps(int32_t dx, int32_t dy)
{
    // A move of (300, -400) counts 400 steps. Widening to double before fabs keeps the most
    // negative int32_t representable once its sign is dropped.
    return std::max(std::fabs(static_cast<double>(dx)), std::fabs(static_cast<double>(dy)));
}

} // namespace

double EstimateRunSeconds(std::span<const uint8_t> job)
{
    ByteReader r(std::as_bytes(job));
    // Data shorter than the signature is clamped to its end, so the loop reads nothing and the
    // result is 0.
    r.Seek(std::min(job.size(), SignatureBytes));
    double cutRate = 1000, travelRate = 4000, sweepRate = 4000; // steps/s
    double seconds = 0;
    uint8_t op = 0;
    while (r.U8(op)) {
        bool ok = true;
        switch (op) {
        case jobop::Begin: {
            uint16_t start = 0, accel = 0, p = 0, q = 0, top = 0;
            uint32_t timer = 0, timer2 = 0;
            ok = r.U16(start) && r.U16(accel) && r.U32(timer) && r.U32(timer2) && r.U16(p) && r.U16(q) && r.U16(top);
            // Top 500 with timer 1,000,000 gives 4000 steps/s. A zero in either field keeps the
            // earlier rate, which also prevents a zero divisor later.
            if (ok && timer > 0 && top > 0) travelRate = top * TimerHz / timer;
            break;
        }
        case jobop::End: return seconds;
        case jobop::Pause:
        case jobop::LaserOn:
        case jobop::LaserOff:
        case jobop::EngraveEnd: break;
        case jobop::Power1:
        case jobop::Power2:
        case jobop::StartSpeed:
        // These operands are passed over, so acceleration ramps do not enter the estimate.
        case jobop::Accel: ok = r.Skip(2); break;
        case jobop::TopSpeed: {
            uint16_t top = 0;
            ok = r.U16(top);
            if (ok && top > 0) cutRate = top * 10.0;
            break;
        }
        case jobop::Dwell: {
            uint8_t ms = 0;
            ok = r.U8(ms);
            seconds += 0.001 * ms;
            break;
        }
        case jobop::Move:
        case jobop::LineMove:
        case jobop::Cut:
        case jobop::Brake: {
            int32_t dx = 0, dy = 0;
            ok = ReadMove(r, dx, dy);
            // At the initial rates, 400 steps add 0.4 s as a cut but 0.1 s as travel.
            if (ok) seconds += MoveSteps(dx, dy) / (op == jobop::Cut || op == jobop::Brake ? cutRate : travelRate);
            break;
        }
        case jobop::EngraveSpeeds: {
            int32_t timer = 0;
            uint16_t idle = 0, start = 0, accel = 0, top = 0;
            ok = ReadNumber(r, timer) && r.U16(idle) && r.U16(start) && r.U16(accel) && r.U16(top);
            if (ok && timer > 0 && top > 0) sweepRate = top * TimerHz / timer;
            break;
        }
        case jobop::SweepRight:
        case jobop::SweepLeft: {
            int32_t steps = 0;
            ok = ReadNumber(r, steps);
            if (ok) seconds += std::fabs(static_cast<double>(steps)) / sweepRate;
            break;
        }
        case jobop::RightOn:
        case jobop::RightOff:
        case jobop::LeftOn:
        case jobop::LeftOff: {
            int32_t offset = 0;
            ok = ReadNumber(r, offset);
            break;
        }
        default: return seconds;
        }
        // Being outside the switch, this break leaves the loop: a truncated record ends the walk
        // and keeps the seconds already added.
        if (!ok) break;
    }
    return seconds;
}

} // namespace qx
