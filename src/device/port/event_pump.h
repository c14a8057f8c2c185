// Time and event processing for code that waits on the controller: the GUI, the CLI and the
// tests each supply their own, so the same link logic runs on a real or a virtual clock.
#pragma once

#include <cstdint>

namespace qx {

// A millisecond tick counter.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t NowMs() = 0;
};

// Processes pending events (port events, timers, user input). When none is pending it waits up to
// maxWaitMs for one; 0 only processes what is already due. Waits never poll more coarsely than
// the pump allows, so a wait loop calls it with the time left to its deadline.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void ProcessEvents(int64_t maxWaitMs) = 0;
};

} // namespace qx
