// Machining parameter records (device parameters, system settings, speed limits) and the
// settings files that keep them in the data folder.
#pragma once

#include "layer.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace qx {

class dqkLaser;
struct Drawing;

// Manual-move and homing parameters shared with the controller; 32 bytes in files.
struct zDevParam {
    int32_t JogStep = 0;        // X motor steps
    float DevStartSpeed = 0.0f; // mm/s
    float DevAccel = 0.0f;      // mm/s²
    float DevTopSpeed = 0.0f;   // mm/s
    float ResetSpeed = 0.0f;    // mm/s; 100 when the stored value is not positive
    int32_t ResetX = 0;         // X motor steps
    int32_t ResetY = 0;         // Y motor steps
    uint8_t LaserPower = 0;     // percent × 2.55
    uint8_t LightMode = 0;      // 0 automatic, 255 manual

    bool operator==(const zDevParam&) const = default;
};

inline constexpr size_t PortTextBytes = 16;

// Program-wide mechanics, table, communication and drawing-preparation settings.
struct SystemSettings {
    float TravelPerRev = 0.0f;   // mm per motor revolution
    int32_t StepsPerRevX = 0;    // X motor steps per revolution
    int32_t StepsPerRevY = 0;    // Y motor steps per revolution
    int32_t TableWidth = 0;      // mm
    int32_t TableHeight = 0;     // mm
    float EngraveBuffer = 0.0f;  // mm
    float GapX = 0.0f;           // backlash, mm
    float GapY = 0.0f;           // backlash, mm
    float CompRangeX = 0.0f;     // backlash compensation range, mm of travel after a reversal
    float CompRangeY = 0.0f;     // mm
    float ReverseOffsetX = 0.0f; // reverse offset, mm
    float ReverseOffsetY = 0.0f; // mm
    int32_t SpeedDivisor = 0;    // motor steps/s per speed unit of the motion data
    int32_t RecvDelay = 0;       // ms
    int32_t SendDelay = 0;       // ms
    std::string PortText = std::string(PortTextBytes, ' '); // last chosen port, space padded
    uint8_t OpenOrder = 0;       // 0 keep source order, 1 optimise
    std::array<uint8_t, 3> CodeBytes{1, 2, 3};
    float ClosureComp = 0.0f;    // mm
    float NodeSpacingSq = 0.0f;  // mm²
    float SmoothTolerance = 0.0f; // mm
    float SmoothAngle = 0.0f;    // degrees
    int16_t DstSmooth = 0;       // -1 yes, 0 no

    bool operator==(const SystemSettings&) const = default;
};

// Factory speed limits, applied while LimitsOn is set.
struct SpeedLimits {
    bool LimitsOn = false;
    double CutStartMax = 30;   // mm/s
    double CutTopMax = 300;    // mm/s
    double CutAccelMax = 30;   // mm/s²
    double EngStartMax = 100;  // mm/s
    double EngTopMax = 1500;   // mm/s
    double EngAccelMax = 150;  // mm/s²
    double MoveStartMax = 30;  // mm/s
    double MoveTopMax = 800;   // mm/s
    double MoveAccelMax = 50;  // mm/s²

    bool operator==(const SpeedLimits&) const = default;
};

// Everything the settings files hold besides the layer parameters.
struct MachineSettings {
    zDevParam DevParam;
    SystemSettings System;
    SpeedLimits Limits;

    double PulsePerMmX() const { return System.StepsPerRevX / static_cast<double>(System.TravelPerRev); }
    double PulsePerMmY() const { return System.StepsPerRevY / static_cast<double>(System.TravelPerRev); }
    // Y travel per motor step, mm.
    double MmPerPulseY() const { return static_cast<double>(System.TravelPerRev) / System.StepsPerRevY; }
};

// File names inside the data folder.
inline constexpr const char* LayerFileName = "zLayer.lyr";
inline constexpr const char* SettingsFileName = "QXsystem.sys";
inline constexpr const char* LimitsFileName = "qxMSTSD.sys";
inline constexpr const char* FactoryFileName = "QXSTS.qxs";

inline constexpr size_t FactorySnapshotBytes = 466;

// Reads the 12 layer defaults; on any failure every record is the default record.
void ReadLayerFile(const std::filesystem::path& dataDir, LayerParams& target);
// Writes the 12 layer defaults; returns "" or what went wrong.
std::string WriteLayerFile(const std::filesystem::path& dataDir, const LayerParams& source);

// Applies the loading defaults and the CodeBytes check to values just read.
void ApplySettingDefaults(MachineSettings& m);

// Resets the drawing, reads the settings file (missing values read as 0), applies the defaults,
// sets DrawSize to the table and the library's PulseWidth and minLine, then loads the limits.
void LoadSettings(const std::filesystem::path& dataDir, Drawing& d, MachineSettings& m, dqkLaser& lib);
std::string SaveSettings(const std::filesystem::path& dataDir, const MachineSettings& m);

// Limits from the speed-limit file; defaults with LimitsOn clear when it is missing or damaged.
void LoadLimits(const std::filesystem::path& dataDir, SpeedLimits& limits);
std::string SaveLimits(const std::filesystem::path& dataDir, const SpeedLimits& limits);

// The factory snapshot of layer records, device parameters and system settings.
std::string SaveFactory(const std::filesystem::path& dataDir, const LayerParams& layers, const MachineSettings& m);
// Reads the snapshot; false (nothing changed) when it is missing or short. The caller sends the
// parameters to the controller and writes the layer file.
bool ReadFactory(const std::filesystem::path& dataDir, LayerParams& layers, MachineSettings& m);

} // namespace qx
