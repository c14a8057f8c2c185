// Field conversions and checks of the layer parameters dialog.
#include "layer_fields.h"

#include "number_text.h"

#include <cmath>
#include <limits>

namespace qx {

namespace {

std::string Show(double v) { return FormatNumber(v); }
std::string Show(float v) { return FormatNumber(v); }

double Value(const std::string& text) { return ParseNumber(text).value_or(0.0); }

uint8_t WholeByte(double v)
{
    const double r = std::nearbyint(v);
    if (!(r >= 0)) return 0;
    return r > 255 ? 255 : static_cast<uint8_t>(r);
}

} // namespace

double PercentFromByte(uint8_t value) { return std::nearbyint(value / 2.55 * 10) / 10; }

uint8_t ByteFromPercent(double percent) { return WholeByte(percent * 2.55); }

double DensityFromSteps(int32_t steps, double pulsePerMmX) { return pulsePerMmX != 0 ? steps / pulsePerMmX : 0.0; }

int32_t StepsFromDensity(double mm, double pulsePerMmX)
{
    const double r = std::nearbyint(mm * pulsePerMmX);
    if (!(r > std::numeric_limits<int32_t>::min() && r < std::numeric_limits<int32_t>::max())) return 0;
    return static_cast<int32_t>(r);
}

std::optional<std::string> CheckField(const std::string& text, FieldRange range)
{
    const std::optional<double> v = ParseNumber(text);
    if (range == FieldRange::Positive) {
        if (!v || !(*v > 0)) return std::string(MustBePositiveText);
    } else if (!v || *v < 0 || *v > 100) {
        return std::string(MustBePercentText);
    }
    return std::nullopt;
}

std::string LayerCaption(int layer)
{
    return IsEngravingLayer(layer) ? "雕刻层" + std::to_string(layer - FirstEngravingLayer) : "切割层" + std::to_string(layer);
}

LayerParamFields LoadLayerFields(const LayerParams& params, int layer, double pulsePerMmX)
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
    if (!IsEngravingLayer(layer)) {
        f.check1Output = r.NoOutput == 0;
        f.check2Pause = (r.PauseOrDensity & 1) != 0;
    } else {
        f.text2[0] = Show(r.StartSpeed);
        f.text2[1] = Show(r.Accel);
        f.text2[2] = Show(r.TopSpeed);
        f.text2[3] = Show(PercentFromByte(r.Power1));
        f.text2[4] = Show(PercentFromByte(r.Power2));
        f.text2[5] = Show(DensityFromSteps(r.PauseOrDensity, pulsePerMmX));
        f.combo1Mode = r.EngraveMode & 1;
        f.check3Output = r.NoOutput == 0;
        f.check4Pause = (r.LeadOrPause & 1) != 0;
    }
    f.text1[9] = Show(idle.StartSpeed);
    f.text1[10] = Show(idle.Accel);
    f.text1[11] = Show(idle.TopSpeed);
    return f;
}

std::vector<FieldError> ValidateLayerFields(const LayerParamFields& f)
{
    std::vector<FieldError> errors;
    auto check = [&](const char* name, const std::string& text, FieldRange range) {
        if (auto message = CheckField(text, range)) errors.push_back(FieldError{name, *message});
    };
    if (f.layer < CutLayerCount) {
        check("Text1(0)", f.text1[0], FieldRange::Positive);
        check("Text1(1)", f.text1[1], FieldRange::Positive);
        check("Text1(2)", f.text1[2], FieldRange::Positive);
        check("Text1(3)", f.text1[3], FieldRange::Percent);
        check("Text1(4)", f.text1[4], FieldRange::Percent);
        check("Text1(5)", f.text1[5], FieldRange::Percent);
        check("Text1(6)", f.text1[6], FieldRange::Percent);
        check("Text1(7)", f.text1[7], FieldRange::Percent);
        check("Text1(8)", f.text1[8], FieldRange::Percent);
    } else if (IsEngravingLayer(f.layer)) {
        check("Text2(0)", f.text2[0], FieldRange::Positive);
        check("Text2(1)", f.text2[1], FieldRange::Positive);
        check("Text2(2)", f.text2[2], FieldRange::Positive);
        check("Text2(3)", f.text2[3], FieldRange::Percent);
        check("Text2(4)", f.text2[4], FieldRange::Percent);
        check("Text2(5)", f.text2[5], FieldRange::Positive);
    }
    check("Text1(9)", f.text1[9], FieldRange::Positive);
    check("Text1(10)", f.text1[10], FieldRange::Positive);
    check("Text1(11)", f.text1[11], FieldRange::Positive);
    return errors;
}

void StoreLayerFields(const LayerParamFields& f, LayerParams& params, double pulsePerMmX)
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
        r.StartSpeed = static_cast<float>(Value(f.text2[0]));
        r.Accel = static_cast<float>(Value(f.text2[1]));
        r.TopSpeed = static_cast<float>(Value(f.text2[2]));
        r.Power1 = ByteFromPercent(Value(f.text2[3]));
        r.Power2 = ByteFromPercent(Value(f.text2[4]));
        r.PauseOrDensity = StepsFromDensity(Value(f.text2[5]), pulsePerMmX);
        r.EngraveMode = static_cast<uint8_t>(f.combo1Mode & 1);
        r.NoOutput = f.check3Output ? 0 : 1;
        r.LeadOrPause = f.check4Pause ? 1 : 0;
    }
    zLayer& idle = params[MixedLayer];
    idle.StartSpeed = static_cast<float>(Value(f.text1[9]));
    idle.Accel = static_cast<float>(Value(f.text1[10]));
    idle.TopSpeed = static_cast<float>(Value(f.text1[11]));
}

} // namespace qx
