// A clock with a scheduler that also serves as the event pump: on a virtual clock it jumps from
// one scheduled action to the next (tests run deterministically and fast), on the real clock it
// sleeps until the next one (the CLI and the benchmark).
#pragma once

#include "event_pump.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace qx {

class SimLoop : public Clock, public EventPump {
public:
    enum class Mode { Virtual, RealTime };
    explicit SimLoop(Mode mode = Mode::Virtual);

    int64_t NowNs() const;
    int64_t NowMs() override { return NowNs() / 1'000'000; }

    // Runs posted work, else the next scheduled actions due within maxWaitMs (moving the clock
    // there), else lets maxWaitMs pass.
    void ProcessEvents(int64_t maxWaitMs) override;

    // Schedules fn at time tNs; actions at equal times run in the order scheduled. Returns an id
    // for Cancel.
    uint64_t At(int64_t tNs, std::function<void()> fn);
    uint64_t After(int64_t dtNs, std::function<void()> fn) { return At(NowNs() + dtNs, std::move(fn)); }
    void Cancel(uint64_t id);
    // Work to run at the next ProcessEvents, like a queued window event.
    void Post(std::function<void()> fn);
    // A repeating timer (the status poll); returns a handle that stops it when reset.
    std::shared_ptr<bool> Every(int64_t periodMs, std::function<void()> fn);

    // Processes events until the clock has advanced by ms.
    void RunFor(int64_t ms);
    // Processes events until pred() or ms have passed; returns pred().
    bool RunUntil(const std::function<bool()>& pred, int64_t ms);

    bool Idle() const { return posted_.empty() && timed_.empty(); }

private:
    void Step(int64_t limitNs);
    bool RunPosted();
    void MoveTo(int64_t tNs);

    Mode mode_;
    int64_t now_ = 0; // virtual clock, ns
    std::chrono::steady_clock::time_point start_;
    uint64_t nextSeq_ = 1;
    std::map<std::pair<int64_t, uint64_t>, std::function<void()>> timed_;
    std::map<uint64_t, int64_t> timeOf_;
    std::deque<std::function<void()>> posted_;
};

} // namespace qx
