// The boxes of the system, device and factory parameter dialogs as plain data: their labels and
// checks in tab order, the texts they open with and what confirming stores.
#pragma once

#include "box_rules.h"
#include "settings.h"

#include <array>
#include <optional>
#include <string>

namespace qx {

// One input box: control name, label, rule.
struct BoxSpec {
    const char* name;
    const char* label;
    BoxCheck check;
};

// ---- "系统参数" -------------------------------------------------------------------------

inline constexpr int SysBoxCount = 12;
// Tab order: travel, steps X/Y, table width/height, gaps, compensation ranges, reverse offsets,
// engraving buffer. Whole numbers must fit the 16 bits the packet carries; the ×25 values the
// signed 16 bits.
const std::array<BoxSpec, SysBoxCount>& SysBoxes();
std::array<std::string, SysBoxCount> SysTexts(const SystemSettings& s);
// The boxes' values into s (integers rounded, gaps clamped to ±1.27). Call when every box passed
// its check.
void StoreSysTexts(const std::array<std::string, SysBoxCount>& texts, SystemSettings& s);

// ---- "设备参数" -------------------------------------------------------------------------

inline constexpr int DevBoxCount = 8;
inline constexpr const char* AutoModeText = "自动模式";
inline constexpr const char* ManualModeText = "手动模式";
inline constexpr const char* LightModeLabel = "控光模式：";

// Tab order: jog step, start speed, acceleration, top speed, reset speed, reset X, reset Y,
// laser power; then the control-mode list.
const std::array<BoxSpec, DevBoxCount>& DevBoxes();
enum DevBox { DevJog, DevStart, DevAccel, DevTop, DevReset, DevResetX, DevResetY, DevPower };

struct DevForm {
    std::array<std::string, DevBoxCount> texts;
    int mode = 0; // 0 "自动模式", 1 "手动模式"
};
DevForm DevTexts(const zDevParam& p, double pulsePerMmX, double pulsePerMmY);
// The box's rule, and for the step counts also that box × steps per mm fits 32 bits.
std::optional<std::string> CheckDevBox(int box, std::string_view text, double pulsePerMmX, double pulsePerMmY);
// The record the boxes describe. Call when every box passed its check.
zDevParam StoreDevForm(const DevForm& f, double pulsePerMmX, double pulsePerMmY);

// ---- "出厂参数" -------------------------------------------------------------------------

inline constexpr int LimitBoxCount = 9;
// Three frames of start speed, acceleration and top speed: cutting, idle travel, engraving.
inline constexpr std::array<const char*, 3> LimitFrames{"切割速度最高限制", "空程速度最高限制", "雕刻速度最高限制"};
inline constexpr std::array<const char*, 3> LimitLabels{"初速度(mm/s)：", "加速度(mm/s^2)：", "最高速度(mm/s)："};
std::array<std::string, LimitBoxCount> LimitTexts(const SpeedLimits& l);
// Limits from the boxes (each already checked above 0); LimitsOn is left as it is.
SpeedLimits StoreLimitTexts(const std::array<std::string, LimitBoxCount>& texts, SpeedLimits l);

} // namespace qx
