// The controller's system and device parameters on the wire, the head position, and the
// factory settings: snapshot save and restore, and the factory login password.
#pragma once

#include "device_link.h"
#include "layer.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qx {

// Device speed on the wire: value ÷ SpeedFactor × PulsePerMmX ÷ 10, rounded and held within
// 0 … 65535; a multiple of 8001 (0 included) is sent as 1.
uint16_t DevSpeedToWire(double value, double speedFactor, double pulsePerMmX);
// value = wire × 10 ÷ PulsePerMmX × SpeedFactor, rounded to 2 decimals.
double DevSpeedFromWire(uint16_t wire, double speedFactor, double pulsePerMmX);
// A typed backlash gap clamped to ±1.27 mm.
float ClampGap(double mm);

std::vector<uint8_t> SysParamPacket(const SystemSettings& s);
std::vector<uint8_t> DevParamPacket(const zDevParam& p, double speedFactor, double pulsePerMmX);

// 0 on success, 5 for a malformed or refused answer, else the Exchange result.
int16_t GetSysParam(DeviceLink& link, bool show);
// 0 on success, else the Exchange result or the status byte.
int16_t PutSysParam(DeviceLink& link, bool show);
// 0 on success, 5 for a malformed answer, else the Exchange result | DevStatus.
int16_t GetDevParam(DeviceLink& link, zDevParam& record, bool show);
int16_t PutDevParam(DeviceLink& link, const zDevParam& record, bool show);

// "读取当前坐标": the head position in mm, or nullopt ("读取坐标失败").
struct HeadPosition {
    double xMm = 0;
    double yMm = 0;
};
std::optional<HeadPosition> ReadHeadPosition(DeviceLink& link);

// ---- factory settings ----------------------------------------------------------------

inline constexpr const char* FactoryPasswordFileName = "factory.key";
// True when typed equals the factory password exactly (case counts). The password is kept only
// as a salted hash in the data folder; without a file the default applies.
bool CheckFactoryPassword(const std::filesystem::path& dataDir, std::string_view typed);
// Stores a new factory password (hashed); "" or what went wrong.
std::string SetFactoryPassword(const std::filesystem::path& dataDir, std::string_view password);
// Hex SHA-256 of bytes (exposed for tests).
std::string Sha256Hex(std::string_view bytes);

enum class ParamSet { System, Device };
// "提交系统参数失败，错误号：" / "提交设备参数失败，错误号：" with the result: what a dialog shows
// when its silent write failed.
std::string PutFailureText(ParamSet set, int16_t result);
// Error number of a settings file that could not be written.
inline constexpr int16_t FileErrorNo = 75;

// "保存" of the factory dialog: snapshot, device parameters, limits, system parameters.
// Reports through the link's messages; true when everything was done. A failed step does not
// stop the others, and the end message names the first failure.
bool SaveFactorySettings(DeviceLink& link, const std::filesystem::path& dataDir, const LayerParams& layers,
                         const SpeedLimits& limitsFromBoxes);
// "出厂参数恢复": asks, reads the snapshot into layers and the machine settings, sends the
// parameters to the controller and writes the layer defaults. True when the program should now
// close its main window.
bool RestoreFactory(DeviceLink& link, const std::filesystem::path& dataDir, LayerParams& layers);

} // namespace qx
