// Work of the emulated controller that takes time on the clock: formatting the store, running a
// job, tracing the frame and jogging.
#include "controller_emulator.h"

#include "byte_io.h"
#include "checked_round.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace qx {

namespace {

// Delays longer than this (about 30 years) are held at it, so no clock sum can overflow.
constexpr int64_t MaxDelayNs = 1'000'000'000'000'000'000;

int64_t DelayNs(double seconds) { return RoundClamped<int64_t>(seconds * 1e9, 0, MaxDelayNs, 0); }

// A head coordinate moved by d steps, held within the range of the position answer.
int32_t Moved(int32_t at, int64_t d)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(at + d, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

void ControllerEmulator::StartFormat()
{
    // Holds CTS, announces the capacity, marks each formatted block with a DSR change.
    const auto cap = static_cast<uint32_t>(config_.capacityBlocks);
    std::vector<uint8_t> message{ctl::cmd::Format};
    PutU24(message, cap);
    Transmit(std::move(message), true, [] {}); // answer faults apply: tests drop it
    const int64_t blockNs = 1'000'000'000 / config_.formatBlocksPerSecond;
    auto step = std::make_shared<std::function<void(int32_t)>>();
    *step = [this, blockNs, step](int32_t left) {
        if (left > 0) {
            SetDsr(!dsr_);
            loop_.After(blockNs, [step, left] { (*step)(left - 1); });
            return;
        }
        files_.clear();
        currentNo_ = 0;
        storeValid_ = true;
        dl_ = Download{};
        expectBlock_ = false;
        Save();
        SetDsr(running_ || holding_);
        EndExchange();
        *step = nullptr; // break the self-reference
    };
    loop_.After(blockNs, [step, cap] { (*step)(static_cast<int32_t>(cap)); });
}

void ControllerEmulator::StartJob()
{
    const auto current = CurrentFile();
    if (current == files_.end()) return;
    const double seconds = std::max(0.05, EstimateRunSeconds(current->data) * config_.runTimeScale);
    running_ = true;
    paused_ = false;
    runRemainingNs_ = DelayNs(seconds);
    runStartedNs_ = loop_.NowNs();
    if (config_.runTimeScale > 0) runTimer_ = loop_.After(runRemainingNs_, [this] { FinishJob(); });
    SetDsr(true);
}

void ControllerEmulator::FinishJob()
{
    running_ = false;
    paused_ = false;
    SetDsr(holding_);
}

void ControllerEmulator::Hold(double seconds)
{
    holding_ = true;
    SetDsr(true);
    loop_.After(DelayNs(seconds), [this] {
        holding_ = false;
        if (!running_) SetDsr(false);
    });
}

void ControllerEmulator::SettleJog()
{
    if (jogAxis_ == 0) return;
    // Top speed of manual moves: wire units of 10 steps/s.
    const double stepsPerS = GetU16(dev_, 4) * 10.0 * (config_.model == 2 ? 1.5 : 1.0);
    const double seconds = static_cast<double>(loop_.NowNs() - jogStartNs_) / 1e9;
    const int64_t d = RoundClamped<int64_t>(stepsPerS * seconds, INT32_MIN, INT32_MAX, 0) * jogDir_;
    if (jogAxis_ == ctl::arg::AxisX) headX_ = Moved(headX_, d);
    if (jogAxis_ == ctl::arg::AxisY) headY_ = Moved(headY_, d);
    jogStartNs_ = loop_.NowNs();
}

void ControllerEmulator::StopJog()
{
    SettleJog();
    jogAxis_ = 0;
    jogDir_ = 0;
}

} // namespace qx
