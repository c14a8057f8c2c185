// The layer parameter record and the layer numbering shared by the whole program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qx {

inline constexpr int LayerCount = 12;      // 0-7 cut, 8-10 engraving, 11 mixed
inline constexpr int CutLayerCount = 8;
inline constexpr int FirstEngravingLayer = 8;
inline constexpr int LastEngravingLayer = 10;
inline constexpr int MixedLayer = 11;
inline constexpr int SelectionColor = 11;  // pen of selected shapes

inline constexpr bool IsCutLayer(int layer) { return layer >= 0 && layer < CutLayerCount; }
inline constexpr bool IsEngravingLayer(int layer)
{
    return layer >= FirstEngravingLayer && layer <= LastEngravingLayer;
}

// Machining parameters and display colour of one layer; 28 bytes in files.
struct zLayer {
    float Accel = 0.0f;        // mm/s²
    float StartSpeed = 0.0f;   // mm/s
    float TopSpeed = 0.0f;     // mm/s
    int32_t LayerColor = 0;    // RGB as 0x00BBGGRR
    int32_t PauseOrDensity = 0; // cut/mixed: bit 0 pause after; engraving: line spacing in Y steps
    uint8_t LeadOrPause = 0;   // cut: laser-on lead; engraving: bit 0 pause when done
    uint8_t LaserOffDelay = 0; // cut: ms the laser stays off before the next move (dwell byte)
    uint8_t Power1 = 0;        // 0-255 = 0-100 %
    uint8_t Power2 = 0;
    uint8_t Ramp1 = 0;         // power change rate 1: 0-255 = 0-100 %
    uint8_t Ramp2 = 0;         // power change rate 2: 0-255 = 0-100 %
    uint8_t EngraveMode = 0;   // engraving: bit 0 set = unidirectional
    uint8_t NoOutput = 0;      // non-zero: layer skipped on output

    bool operator==(const zLayer&) const = default;
};

inline constexpr int LayerRecordBytes = 28;

using LayerParams = std::array<zLayer, LayerCount>;

// The record used for every layer when the layer defaults file cannot be read.
inline zLayer DefaultLayerRecord(int layer)
{
    zLayer r;
    r.Accel = 3.5f;
    r.StartSpeed = 8.0f;
    r.TopSpeed = 250.0f;
    r.LayerColor = layer * 65025;
    r.Power1 = 100;
    r.Power2 = 150;
    return r;
}

inline LayerParams DefaultLayerParams()
{
    LayerParams p;
    for (int i = 0; i < LayerCount; ++i) p[static_cast<std::size_t>(i)] = DefaultLayerRecord(i);
    return p;
}

} // namespace qx
