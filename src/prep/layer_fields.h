// The fields of the layer parameters dialog as plain data: how each parameter of a layer record
// is shown, checked and stored (percent <-> byte, engraving density <-> motor steps), and the
// table of its boxes (control name, label, rule) that drives the dialog's layout and checks.
#pragma once

#include "layer.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace qx {

inline constexpr const char* MustBePositiveText = "此值必须为大于0的有效数字";
inline constexpr const char* MustBePercentText = "此值必须为介于0到100之间的有效数字";
inline constexpr const char* ByteRangeTipText = "此值必须为介于0到255之间的有效数字";
// Caption label of the mixed layer, whose cut boxes are disabled.
inline constexpr const char* MixedLayerCaptionText = "混合层";

// A byte 0-255 as percent, rounded to one decimal (26 -> 10.2).
double PercentFromByte(uint8_t value);
// A typed percent as a byte: value × 2.55 rounded to nearest, halves to even (10 -> 26).
uint8_t ByteFromPercent(double percent);
// Engraving line spacing: motor steps shown as mm, and typed mm stored as steps. Lines are
// spaced along Y, so the Y steps per mm apply; a positive spacing is at least one step (a
// spacing that rounded to 0 would engrave every line on the same spot).
double DensityFromSteps(int32_t steps, double pulsePerMmY);
int32_t StepsFromDensity(double mm, double pulsePerMmY);

// Positive: > 0; Percent: 0 … 100; Byte: a whole byte 0 … 255 (lead and off delay).
enum class FieldRange { Positive, Percent, Byte };

// The message for a field's text, or nothing when the text is a valid value in range.
std::optional<std::string> CheckField(const std::string& text, FieldRange range);

struct FieldError {
    std::string field;   // control name, e.g. "Text1(3)"
    std::string message;
};

// Contents of the dialog for one layer. Text1(0)-(8) are the cut fields, Text1(9)-(11) the idle
// speeds (layer 11's record), Text2(0)-(5) the engraving fields.
struct LayerParamFields {
    int layer = 0;
    std::array<std::string, 12> text1;
    bool check1Output = true;
    bool check2Pause = false;
    std::array<std::string, 6> text2;
    int combo1Mode = 0; // 0 "双向雕刻", 1 "单向雕刻"
    bool check3Output = true;
    bool check4Pause = false;
};

// Caption of the layer: "切割层" + L or "雕刻层" + (L - 8).
std::string LayerCaption(int layer);
// Caption label of the layer parameters dialog: as LayerCaption, "混合层" for layer 11.
std::string LayerDialogCaption(int layer);

// One numeric box of the dialog. Cut boxes are Text1(0)-(8), idle speeds Text1(9)-(11) (shown on
// every layer), engraving boxes Text2(0)-(5).
enum class FieldPanel { Cut, Idle, Engraving };
struct LayerFieldSpec {
    const char* name;  // control name, e.g. "Text1(3)"
    const char* label; // label text
    FieldPanel panel;
    int index;         // position in text1 or text2
    FieldRange range;
};
// The boxes in their keyboard order: the cut panel, the engraving panel, then the idle speeds.
const std::vector<LayerFieldSpec>& LayerFieldTable();
// Whether the box is shown and editable for the layer (layer 11 shows the cut boxes disabled).
bool LayerFieldActive(const LayerFieldSpec& boxDef, int layer);
std::string& FieldText(LayerParamFields& f, const LayerFieldSpec& boxDef);
const std::string& FieldText(const LayerParamFields& f, const LayerFieldSpec& boxDef);

LayerParamFields LoadLayerFields(const LayerParams& params, int layer, double pulsePerMmY);

// Checks the active fields of the layer's panel, in table order (as on leaving each box).
std::vector<FieldError> ValidateLayerFields(const LayerParamFields& f);

// "确定": stores the fields of the layer's panel and the idle speeds. Call only when
// ValidateLayerFields found nothing.
void StoreLayerFields(const LayerParamFields& f, LayerParams& params, double pulsePerMmY);

} // namespace qx
