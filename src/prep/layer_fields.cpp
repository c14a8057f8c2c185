// Field conversions and checks of the layer parameters dialog.
#include "layer_fields.h"

#include "number_text.h"

#include <cmath>
#include <limits>

namespace qx {

namespace {

std::string Show(double v) { return FormatNumber(v); }
std::string Show(float v) { return FormatNumber(v); }

// Text that does not parse counts as 0, so StoreLayerFields depends on ValidateLayerFields having
// passed first; otherwise an unreadable speed would be stored as 0.
double Value(const std::string& text) { return ParseNumber(text).value_or(0.0); }

// Saturates instead of wrapping: 300 gives 255 and -3 gives 0. The range is settled before the
// cast because converting an out-of-range double to uint8_t is undefined.
uint8_t WholeByte(double v)
{
    const double r = std::nearbyint(v);
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(r >= 0)) return 0;
    return r > 255 ? 255 : static_cast<uint8_t>(r);
}

} // namespace

// Multiplying by 10 before rounding keeps one decimal: 128 / 2.55 is 50.196, 501.96 rounds to 502,
// and the result is 50.2. The rounding error of at most 0.05 percent is about 0.13 of a byte step,
// so ByteFromPercent gets the same byte back and an unedited field is stored unchanged.
double PercentFromByte(uint8_t value) { return std::nearbyint(value / 2.55 * 10) / 10; }

uint8_t ByteFromPercent(double percent) { return WholeByte(percent * 2.55); }

// With 200 steps per mm, 20 steps give 0.1 mm. A scale of 0 yields 0 instead of a division by
// zero.
double DensityFromSteps(int32_t steps, double pulsePerMmY) { return pulsePerMmY != 0 ? steps / pulsePerMmY : 0.0; }

int32_t StepsFromDensity(double mm, double pulsePerMmY)
{
    const double r = std::nearbyint(mm * pulsePerMmY);
    // NaN and results at or beyond the int32_t limits fail this test and become 0, because casting
    // them would be undefined.
    if (!(r > std::numeric_limits<int32_t>::min() && r < std::numeric_limits<int32_t>::max())) return 0;
    // At 200 steps per mm, 0.002 mm is 0.4 steps and rounds to 0, so it is raised to 1. The
    // unrounded product is tested so that a typed 0 or a negative value is not raised.
    if (r == 0 && mm * pulsePerMmY > 0) return 1;
    return static_cast<int32_t>(r);
}

// Text that is not a number gets the same message as a number out of range, so the caller needs no
// separate case for unreadable input.
std::optional<std::string> CheckField(const std::string& text, FieldRange range)
{
    const std::optional<double> v = ParseNumber(text);
    if (range == FieldRange::Positive) {
        // The test is negated so that NaN is refused along with 0 and negative values.
        if (!v || !(*v > 0)) return std::string(MustBePositiveText);
    } else if (range == FieldRange::Byte) {
        // Stored rounded half to even, so 255.4 is still a byte and 255.5 is not.
        if (!v || !(std::nearbyint(*v) >= 0 && std::nearbyint(*v) <= 255)) return std::string(ByteRangeTipText);
    } else if (!v || *v < 0 || *v > 100) {
        // Percent is the remaining case after Positive and Byte. Both ends are accepted, so 0 and
        // 100 pass.
        return std::string(MustBePercentText);
    }
    return std::nullopt;
}

// Engraving layers are numbered from 0 again, so layer 9 is captioned with 1, while other layers
// keep their own number.
std::string LayerCaption(int layer)
{
    return IsEngravingLayer(layer) ? "雕刻层" + std::to_string(layer - FirstEngravingLayer) : "切割层" + std::to_string(layer);
}

// The mixed layer is tested first because LayerCaption would label it as a cut layer with the
// number 11.
std::string LayerDialogCaption(int layer) { return layer == MixedLayer ? MixedLayerCaptionText : LayerCaption(layer); }

const std::vector<LayerFieldSpec>& LayerFieldTable()
{
    using enum FieldRange;
    // Built once on the first call and shared afterwards, so the returned reference stays valid.
    // Each index must fit the array that FieldText picks for its panel (12 entries in text1, 6 in
    // text2), since nothing checks it there. The row order is also the order in which
    // ValidateLayerFields reports errors.
    static const std::vector<LayerFieldSpec> table{
        {"Text1(0)", "初 速 度(mm/s)：", FieldPanel::Cut, 0, Positive},
        {"Text1(1)", "加速度(mm/s^2)：", FieldPanel::Cut, 1, Positive},
        {"Text1(2)", "最高速度(mm/s)：", FieldPanel::Cut, 2, Positive},
        {"Text1(3)", "激 光 功 率 1：", FieldPanel::Cut, 3, Percent},
        {"Text1(4)", "激光变化率 1：", FieldPanel::Cut, 4, Percent},
        {"Text1(5)", "激 光 功 率 2：", FieldPanel::Cut, 5, Percent},
        {"Text1(6)", "激光变化率 2：", FieldPanel::Cut, 6, Percent},
        {"Text1(7)", "出 光 提 前：", FieldPanel::Cut, 7, Byte},
        {"Text1(8)", "关 光 延 时：", FieldPanel::Cut, 8, Byte},
        {"Text2(0)", "初 速 度(mm/s)：", FieldPanel::Engraving, 0, Positive},
        {"Text2(1)", "加速度(mm/s^2)：", FieldPanel::Engraving, 1, Positive},
        {"Text2(2)", "最高速度(mm/s)：", FieldPanel::Engraving, 2, Positive},
        {"Text2(3)", "激 光 功 率 1：", FieldPanel::Engraving, 3, Percent},
        {"Text2(4)", "激 光 功 率 2：", FieldPanel::Engraving, 4, Percent},
        {"Text2(5)", "雕 刻 密 度：", FieldPanel::Engraving, 5, Positive},
        {"Text1(9)", "初 速 度(mm/s)：", FieldPanel::Idle, 9, Positive},
        {"Text1(10)", "加速度(mm/s^2)：", FieldPanel::Idle, 10, Positive},
        {"Text1(11)", "最高速度(mm/s)：", FieldPanel::Idle, 11, Positive},
    };
    return table;
}

bool LayerFieldActive(const LayerFieldSpec& boxDef, int layer)
{
    switch (boxDef.panel) {
    case FieldPanel::Cut: return layer < CutLayerCount;
    case FieldPanel::Engraving: return IsEngravingLayer(layer);
    case FieldPanel::Idle: return true;
    }
    // Reached only when panel holds a value outside the enumerators.
    return false;
}

// Cut and idle boxes share text1, so only the engraving panel needs a different array. The result
// refers into f and lives no longer than it does.
std::string& FieldText(LayerParamFields& f, const LayerFieldSpec& boxDef)
{
    return boxDef.panel == FieldPanel::Engraving ? f.text2[static_cast<size_t>(boxDef.index)] : f.text1[static_cast<size_t>(boxDef.index)];
}

const std::string& FieldText(const LayerParamFields& f, const LayerFieldSpec& boxDef)
{
    return boxDef.panel == FieldPanel::Engraving ? f.text2[static_cast<size_t>(boxDef.index)] : f.text1[static_cast<size_t>(boxDef.index)];
}

// The layer is used directly as an index and must be a valid record number. Boxes of panels that
// do not belong to the layer keep their default, empty text.
LayerParamFields LoadLayerFields(const LayerParams& params, int layer, double pulsePerMmY)
{
    LayerParamFields f;
    f.layer = layer;
    const zLayer& r = params[static_cast<size_t>(layer)];
    const zLayer& idle = params[MixedLayer];
    if (layer < CutLayerCount) {
        f.text1[0] = Show(r.StartSpeed);
        f.text1[1] = Show(r.Accel);
        f.text1[2] = Show(r.TopSpeed);
        f.text1[3] = Show(PercentFromByte(r.Power1));
        f.text1[4] = Show(PercentFromByte(r.Ramp1));
        f.text1[5] = Show(PercentFromByte(r.Power2));
        f.text1[6] = Show(PercentFromByte(r.Ramp2));
        f.text1[7] = std::to_string(r.LeadOrPause);
        f.text1[8] = std::to_string(r.LaserOffDelay);
    }
    // The same record members change meaning here. PauseOrDensity is a pause flag on cut and mixed
    // layers but a step count on engraving layers, and LeadOrPause is the lead value on cut layers
    // but the pause flag on engraving layers. The mixed layer takes this branch without having
    // filled any cut box.
    if (!IsEngravingLayer(layer)) {
        // The record stores the opposite of the check box: NoOutput 0 means checked.
        f.check1Output = r.NoOutput == 0;
        f.check2Pause = (r.PauseOrDensity & 1) != 0;
    } else {
        f.text2[0] = Show(r.StartSpeed);
        f.text2[1] = Show(r.Accel);
        f.text2[2] = Show(r.TopSpeed);
        f.text2[3] = Show(PercentFromByte(r.Power1));
        f.text2[4] = Show(PercentFromByte(r.Power2));
        f.text2[5] = Show(DensityFromSteps(r.PauseOrDensity, pulsePerMmY));
        f.combo1Mode = r.EngraveMode & 1;
        f.check3Output = r.NoOutput == 0;
        f.check4Pause = (r.LeadOrPause & 1) != 0;
    }
    // The idle speeds come from the mixed layer's record whichever layer is open, so editing them
    // in one layer's dialog changes them for all layers.
    f.text1[9] = Show(idle.StartSpeed);
    f.text1[10] = Show(idle.Accel);
    f.text1[11] = Show(idle.TopSpeed);
    return f;
}

std::vector<FieldError> ValidateLayerFields(const LayerParamFields& f)
{
    std::vector<FieldError> errors;
    for (const LayerFieldSpec& boxDef : LayerFieldTable()) {
        // Boxes of other panels must be skipped, because LoadLayerFields leaves them empty and
        // CheckField would refuse them.
        if (!LayerFieldActive(boxDef, f.layer)) continue;
        if (auto message = CheckField(FieldText(f, boxDef), boxDef.range)) errors.push_back(FieldError{boxDef.name, *message});
    }
    return errors;
}

// Mirrors LoadLayerFields and must keep the same layer branches; a member read under one meaning
// and written under another would corrupt the record.
void StoreLayerFields(const LayerParamFields& f, LayerParams& params, double pulsePerMmY)
{
    zLayer& r = params[static_cast<size_t>(f.layer)];
    if (f.layer < CutLayerCount) {
        r.StartSpeed = static_cast<float>(Value(f.text1[0]));
        r.Accel = static_cast<float>(Value(f.text1[1]));
        r.TopSpeed = static_cast<float>(Value(f.text1[2]));
        r.Power1 = ByteFromPercent(Value(f.text1[3]));
        r.Ramp1 = ByteFromPercent(Value(f.text1[4]));
        r.Power2 = ByteFromPercent(Value(f.text1[5]));
        r.Ramp2 = ByteFromPercent(Value(f.text1[6]));
        r.LeadOrPause = WholeByte(Value(f.text1[7]));
        r.LaserOffDelay = WholeByte(Value(f.text1[8]));
    }
    if (!IsEngravingLayer(f.layer)) {
        r.NoOutput = f.check1Output ? 0 : 1;
        r.PauseOrDensity = f.check2Pause ? 1 : 0;
    } else {
        // Ramp1, Ramp2 and LaserOffDelay have no engraving box, so they keep their previous values
        // in the record.
        r.StartSpeed = static_cast<float>(Value(f.text2[0]));
        r.Accel = static_cast<float>(Value(f.text2[1]));
        r.TopSpeed = static_cast<float>(Value(f.text2[2]));
        r.Power1 = ByteFromPercent(Value(f.text2[3]));
        r.Power2 = ByteFromPercent(Value(f.text2[4]));
        r.PauseOrDensity = StepsFromDensity(Value(f.text2[5]), pulsePerMmY);
        r.EngraveMode = static_cast<uint8_t>(f.combo1Mode & 1);
        r.NoOutput = f.check3Output ? 0 : 1;
        r.LeadOrPause = f.check4Pause ? 1 : 0;
    }
    // For the mixed layer this is the same record as r. Nothing is overwritten twice, since the
    // branches above set only its output and pause members.
    zLayer& idle = params[MixedLayer];
    idle.StartSpeed = static_cast<float>(Value(f.text1[9]));
    idle.Accel = static_cast<float>(Value(f.text1[10]));
    idle.TopSpeed = static_cast<float>(Value(f.text1[11]));
}

} // namespace qx
