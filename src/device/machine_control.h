// The machine control panel's commands (start, pause, stop, origin, frame, laser and jog with
// press-and-hold) and the 350 ms status poll with the job timer.
#pragma once

#include "device_link.h"

#include <string>

namespace qx {

enum class JogButton { Left, Right, Up, Down };

inline constexpr int64_t StatusPollPeriodMs = 350;

class MachineControl {
public:
    explicit MachineControl(DeviceLink& link) : link_(link) {}

    int16_t ReleaseResult = 0; // of the last jog-stop or laser-off exchange; 4 = link was busy
    bool StepMode = false;     // "步进" pressed

    // What the poll shows.
    std::string StatusLine;  // device-status frame
    std::string Panel1;      // status bar panel 1
    std::string Panel4;      // "当前加工时间：…"
    std::string Panel5;      // "上次加工时间：…"
    bool DataOutEnabled = true;

    int16_t Start();  // FF 87 00
    int16_t Pause();  // FF 47 00
    int16_t Stop();   // FF 27 00
    int16_t Origin(); // FF 17 00
    int16_t Frame();  // FF 0D 00

    void LaserPress();
    void LaserRelease();
    void JogPress(JogButton b);
    void JogRelease(JogButton b);
    void JogStop();

    // One tick of the status poll; does nothing while the link has polling switched off.
    void PollTick();

    // "hh：mm：ss.s" with full-width colons.
    static std::string FormatJobTime(int hours, int minutes, float seconds);

private:
    int16_t Send(std::vector<uint8_t> packet);

    DeviceLink& link_;
    bool idleMark_ = true;
    float jobSeconds_ = 0;
    int16_t jobMinutes_ = 0;
    int16_t jobHours_ = 0;
    int64_t lastTick_ = 0;
    bool polling_ = false;
};

} // namespace qx
