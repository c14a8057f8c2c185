// Virtual and real-time scheduling for the emulator, the tests and the CLI.
#include "sim_loop.h"

#include <thread>

namespace qx {

// Runs queued callbacks and timed actions on one thread, against a clock that either jumps or
// really sleeps. Posted work goes first and does not wait for the clock; only when there is none
// does a step move time to the earliest action or to the caller's limit. The public pumping calls
// all work by repeating that step, and callbacks may schedule, post or cancel freely while it
// runs.
SimLoop::SimLoop(Mode mode) : mode_(mode), start_(std::chrono::steady_clock::now()) {}

int64_t SimLoop::NowNs() const
{
    if (mode_ == Mode::Virtual) return now_;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
}

uint64_t SimLoop::At(int64_t tNs, std::function<void()> fn)
{
    const uint64_t id = nextSeq_++;
    // The id is the second half of the key, so two actions at time 5 become (5, 1) and (5, 2) and
    // run in that order.
    timed_.emplace(std::make_pair(tNs, id), std::move(fn));
    timeOf_[id] = tNs;
    return id;
}

void SimLoop::Cancel(uint64_t id)
{
    // The time is needed to rebuild the key in timed_. An id that has run or been cancelled is no
    // longer here, so cancelling it does nothing.
    const auto it = timeOf_.find(id);
    if (it == timeOf_.end()) return;
    timed_.erase({it->second, id});
    timeOf_.erase(it);
}

void SimLoop::Post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }

std::shared_ptr<bool> SimLoop::Every(int64_t periodMs, std::function<void()> fn)
{
    auto alive = std::make_shared<bool>(true);
    auto tick = std::make_shared<std::function<void()>>();
    std::weak_ptr<bool> weak = alive;
    *tick = [this, weak, periodMs, fn, tick] {
        const auto a = weak.lock();
        if (!a || !*a) return;
        // Re-arming before fn runs keeps the time fn takes from being added to the period.
        After(periodMs * 1'000'000, *tick);
        fn();
    };
    After(periodMs * 1'000'000, *tick);
    return alive;
}

bool SimLoop::RunPosted()
{
    if (posted_.empty()) return false;
    std::deque<std::function<void()>> batch;
    // Work posted by these callbacks lands in the emptied queue and waits for the next pass, so
    // the loop below iterates over a fixed batch.
    batch.swap(posted_);
    for (auto& fn : batch) fn();
    return true;
}

void SimLoop::MoveTo(int64_t tNs)
{
    if (mode_ == Mode::Virtual) {
        // An action scheduled in the past runs now; the virtual clock never goes back.
        if (tNs > now_) now_ = tNs;
        return;
    }
    const auto target = start_ + std::chrono::nanoseconds(tNs);
    if (target > std::chrono::steady_clock::now()) std::this_thread::sleep_until(target);
}

void SimLoop::Step(int64_t limitNs)
{
    if (RunPosted()) return;
    if (!timed_.empty() && timed_.begin()->first.first <= limitNs) {
        MoveTo(timed_.begin()->first.first);
        // Everything now due, including what these actions schedule for the same moment.
        while (!timed_.empty() && timed_.begin()->first.first <= NowNs()) {
            // The action leaves both maps before it runs, so it can change the schedule or cancel
            // its own id harmlessly.
            auto node = timed_.extract(timed_.begin());
            timeOf_.erase(node.key().second);
            node.mapped()();
        }
        RunPosted();
        return;
    }
    MoveTo(limitNs);
}

void SimLoop::ProcessEvents(int64_t maxWaitMs)
{
    Step(NowNs() + std::max<int64_t>(maxWaitMs, 0) * 1'000'000);
}

void SimLoop::RunFor(int64_t ms)
{
    const int64_t end = NowNs() + ms * 1'000'000;
    while (NowNs() < end) Step(end);
    // Picks up work posted during the last step; with ms 0 this is all that runs.
    RunPosted();
}

bool SimLoop::RunUntil(const std::function<bool()>& pred, int64_t ms)
{
    const int64_t end = NowNs() + ms * 1'000'000;
    while (!pred()) {
        if (NowNs() >= end) return pred();
        Step(end);
    }
    return true;
}

} // namespace qx
