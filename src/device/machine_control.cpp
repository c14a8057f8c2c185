// Machine control commands and the status poll.
#include "machine_control.h"

#include "controller_codes.h"

#include <cstdio>

namespace qx {

namespace {

using namespace ctl::arg;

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
    return link_.Exchange(ExchangeMode::Answer);
}

int16_t MachineControl::Start() { return Send({ctl::Lead, ctl::cmd::Start, ctl::EndMark}); }
int16_t MachineControl::Pause() { return Send({ctl::Lead, ctl::cmd::Pause, ctl::EndMark}); }
int16_t MachineControl::Stop() { return Send({ctl::Lead, ctl::cmd::Stop, ctl::EndMark}); }
int16_t MachineControl::Origin() { return Send({ctl::Lead, ctl::cmd::Origin, ctl::EndMark}); }
int16_t MachineControl::Frame() { return Send({ctl::Lead, ctl::cmd::Frame, ctl::EndMark}); }

// Press-and-hold: a release that runs while the press's exchange still waits finds the link busy
// (result 4); the press then sends the stop itself, so neither laser nor jog stays on.
void MachineControl::LaserPress()
{
    ReleaseResult = 0;
    Send({ctl::Lead, ctl::cmd::Laser, LaserOn, ctl::EndMark});
    if (ReleaseResult == xr::Busy) ReleaseResult = Send({ctl::Lead, ctl::cmd::Laser, LaserOff, ctl::EndMark});
}

void MachineControl::LaserRelease() { ReleaseResult = Send({ctl::Lead, ctl::cmd::Laser, LaserOff, ctl::EndMark}); }

void MachineControl::JogPress(JogButton b)
{
    const JogCode c = CodeOf(b);
    if (StepMode) {
        Send({ctl::Lead, ctl::cmd::Step, c.axis, c.plus ? StepPlus : StepMinus, ctl::EndMark});
        return;
    }
    ReleaseResult = 0;
    Send({ctl::Lead, ctl::cmd::Jog, c.axis, c.plus ? RunPlus : RunMinus, ctl::EndMark});
    if (ReleaseResult == xr::Busy) JogStop();
}

void MachineControl::JogRelease(JogButton)
{
    if (!StepMode) JogStop();
}

void MachineControl::JogStop() { ReleaseResult = Send({ctl::Lead, ctl::cmd::Jog, AxisBoth, JogHalt, ctl::EndMark}); }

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
