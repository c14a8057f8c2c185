// Machine control commands and the status poll.
#include "machine_control.h"

#include <cstdio>

namespace qx {

namespace {

constexpr uint8_t AxisX = 1, AxisY = 2, AxisBoth = 3;
constexpr uint8_t StepPlus = 0x20, StepMinus = 0x21, RunPlus = 0x22, RunMinus = 0x23, JogHalt = 0x26;
constexpr uint8_t LaserOn = 3, LaserOff = 131;

struct JogCode {
    uint8_t axis;
    bool plus;
};

JogCode CodeOf(JogButton b)
{
    switch (b) {
    case JogButton::Left: return {AxisX, false};
    case JogButton::Right: return {AxisX, true};
    case JogButton::Up: return {AxisY, true};
    case JogButton::Down: return {AxisY, false};
    }
    return {AxisX, true};
}

} // namespace

int16_t MachineControl::Send(std::vector<uint8_t> packet)
{
    link_.SendBuf = std::move(packet);
    return link_.Exchange(ModeAnswer);
}

int16_t MachineControl::Start() { return Send({0xFF, 0x87, 0x00}); }
int16_t MachineControl::Pause() { return Send({0xFF, 0x47, 0x00}); }
int16_t MachineControl::Stop() { return Send({0xFF, 0x27, 0x00}); }
int16_t MachineControl::Origin() { return Send({0xFF, 0x17, 0x00}); }
int16_t MachineControl::Frame() { return Send({0xFF, 0x0D, 0x00}); }

// Press-and-hold: a release that runs while the press's exchange still waits finds the link busy
// (result 4); the press then sends the stop itself, so neither laser nor jog stays on.
void MachineControl::LaserPress()
{
    ReleaseResult = 0;
    Send({0xFF, 0x0E, LaserOn, 0x00});
    if (ReleaseResult == xr::Busy) ReleaseResult = Send({0xFF, 0x0E, LaserOff, 0x00});
}

void MachineControl::LaserRelease() { ReleaseResult = Send({0xFF, 0x0E, LaserOff, 0x00}); }

void MachineControl::JogPress(JogButton b)
{
    const JogCode c = CodeOf(b);
    if (StepMode) {
        Send({0xFF, 0x0F, c.axis, c.plus ? StepPlus : StepMinus, 0x00});
        return;
    }
    ReleaseResult = 0;
    Send({0xFF, 0x0A, c.axis, c.plus ? RunPlus : RunMinus, 0x00});
    if (ReleaseResult == xr::Busy) JogStop();
}

void MachineControl::JogRelease(JogButton)
{
    if (!StepMode) JogStop();
}

void MachineControl::JogStop() { ReleaseResult = Send({0xFF, 0x0A, AxisBoth, JogHalt, 0x00}); }

std::string MachineControl::FormatJobTime(int hours, int minutes, float seconds)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d：%02d：%04.1f", hours, minutes, static_cast<double>(seconds));
    return buf;
}

void MachineControl::PollTick()
{
    if (!link_.PollEnabled || polling_) return;
    polling_ = true;
    SerialPort& port = link_.Port();
    if (!port.Dsr()) {
        idleMark_ = true;
        DataOutEnabled = true;
        if (!link_.DevOnline && port.IsOpen()) link_.DevOnline = link_.ConnectDevice();
        StatusLine = link_.DevOnline ? "设备就绪！" : "无设备！";
        Panel1 = link_.DevOnline ? "设备就绪" : "无设备";
    } else {
        const int64_t now = link_.Clk().NowMs();
        if (idleMark_) {
            Panel5 = "上次加工时间：" + FormatJobTime(jobHours_, jobMinutes_, jobSeconds_);
            lastTick_ = now;
            jobSeconds_ = 0;
            jobMinutes_ = 0;
            jobHours_ = 0;
            Panel4 = "当前加工时间：" + FormatJobTime(0, 0, 0);
        }
        if (now - lastTick_ >= 100) {
            jobSeconds_ += static_cast<float>(now - lastTick_) / 1000.0f;
            lastTick_ = now;
            if (jobSeconds_ >= 60) {
                ++jobMinutes_;
                jobSeconds_ -= 60;
            }
            if (jobMinutes_ >= 60) {
                ++jobHours_;
                jobMinutes_ = 0;
            }
        }
        Panel4 = "当前加工时间：" + FormatJobTime(jobHours_, jobMinutes_, jobSeconds_);
        StatusLine = "设备正在运行！";
        DataOutEnabled = false;
        Panel1 = "设备正在运行";
        idleMark_ = false;
    }
    polling_ = false;
}

} // namespace qx
