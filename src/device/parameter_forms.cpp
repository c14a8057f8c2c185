// The boxes of the system, device and factory parameter dialogs.
#include "parameter_forms.h"

#include "number_text.h"
#include "parameters.h"

#include <cmath>
#include <limits>

namespace qx {

namespace {

constexpr double Wire16 = 65535;
// A ×25 value in a signed 16-bit field: 32767 / 25, kept to a round figure.
constexpr double Scaled25Max = 1310;

std::string Num(float v) { return FormatNumber(v); }
double Val(const std::string& text) { return ParseNumber(text).value_or(0.0); }
int32_t Whole(const std::string& text) { return static_cast<int32_t>(std::nearbyint(Val(text))); }

// The largest box value (mm, two decimals) whose step count still fits a signed 32-bit field.
double MaxMmForSteps(double pulsePerMm)
{
    return std::floor(std::numeric_limits<int32_t>::max() / pulsePerMm * 100.0) / 100.0;
}

} // namespace

const std::array<BoxSpec, SysBoxCount>& SysBoxes()
{
    static const std::array<BoxSpec, SysBoxCount> boxes{{
        {"Text1(0)", "转距：", {BoxRule::Positive}},
        {"Text1(1)", "X轴细分步：", {BoxRule::WholeRange, 1, Wire16}},
        {"Text1(2)", "Y轴细分步：", {BoxRule::WholeRange, 1, Wire16}},
        {"Text1(3)", "台面宽度(mm)：", {BoxRule::WholeRange, 0, Wire16}},
        {"Text1(4)", "台面高度(mm)：", {BoxRule::WholeRange, 0, Wire16}},
        {"Text1(5)", "X轴间隙(mm)：", {BoxRule::Any}},
        {"Text1(6)", "Y轴间隙(mm)：", {BoxRule::Any}},
        {"Text1(7)", "X轴补偿范围：", {BoxRule::Range, -Scaled25Max, Scaled25Max}},
        {"Text1(8)", "Y轴补偿范围：", {BoxRule::Range, -Scaled25Max, Scaled25Max}},
        {"Text1(9)", "X轴反向偏移：", {BoxRule::Range, -Scaled25Max, Scaled25Max}},
        {"Text1(10)", "Y轴反向偏移：", {BoxRule::Range, -Scaled25Max, Scaled25Max}},
        {"Text1(11)", "雕刻缓冲(mm)：", {BoxRule::Any}},
    }};
    return boxes;
}

std::array<std::string, SysBoxCount> SysTexts(const SystemSettings& s)
{
    return {Num(s.TravelPerRev), std::to_string(s.StepsPerRevX), std::to_string(s.StepsPerRevY),
            std::to_string(s.TableWidth), std::to_string(s.TableHeight), Num(s.GapX), Num(s.GapY),
            Num(s.CompRangeX), Num(s.CompRangeY), Num(s.ReverseOffsetX), Num(s.ReverseOffsetY),
            Num(s.EngraveBuffer)};
}

void StoreSysTexts(const std::array<std::string, SysBoxCount>& t, SystemSettings& s)
{
    s.TravelPerRev = static_cast<float>(Val(t[0]));
    s.StepsPerRevX = Whole(t[1]);
    s.StepsPerRevY = Whole(t[2]);
    s.TableWidth = Whole(t[3]);
    s.TableHeight = Whole(t[4]);
    s.GapX = ClampGap(Val(t[5]));
    s.GapY = ClampGap(Val(t[6]));
    s.CompRangeX = static_cast<float>(Val(t[7]));
    s.CompRangeY = static_cast<float>(Val(t[8]));
    s.ReverseOffsetX = static_cast<float>(Val(t[9]));
    s.ReverseOffsetY = static_cast<float>(Val(t[10]));
    s.EngraveBuffer = static_cast<float>(Val(t[11]));
}

const std::array<BoxSpec, DevBoxCount>& DevBoxes()
{
    static const std::array<BoxSpec, DevBoxCount> boxes{{
        {"Text1(0)", "点动步距：", {BoxRule::Positive}},
        {"Text1(1)", "初 速 度：", {BoxRule::Positive}},
        {"Text1(2)", "加 速 度：", {BoxRule::Positive}},
        {"Text1(3)", "最高速度：", {BoxRule::Positive}},
        {"Text1(4)", "复位速度：", {BoxRule::Positive}},
        {"Text1(5)", "复位坐标X：", {BoxRule::Any}},
        {"Text1(6)", "复位坐标Y：", {BoxRule::Any}},
        {"Text1(7)", "激光功率：", {BoxRule::Percent}},
    }};
    return boxes;
}

DevForm DevTexts(const zDevParam& p, double ppx, double ppy)
{
    DevForm f;
    f.texts = {BoxNumber(p.JogStep / ppx, 2), Num(p.DevStartSpeed), Num(p.DevAccel), Num(p.DevTopSpeed),
               Num(p.ResetSpeed), BoxNumber(p.ResetX / ppx, 2), BoxNumber(p.ResetY / ppy, 2),
               BoxNumber(p.LaserPower / 2.55, 1)};
    f.mode = p.LightMode != 0 ? 1 : 0;
    return f;
}

std::optional<std::string> CheckDevBox(int box, std::string_view text, double ppx, double ppy)
{
    if (auto message = CheckBoxText(DevBoxes()[static_cast<size_t>(box)].check, text)) return message;
    // Step counts travel as signed 32-bit values: a box whose steps would not fit is refused.
    if (box == DevJog || box == DevResetX || box == DevResetY) {
        const double maxMm = MaxMmForSteps(box == DevResetY ? ppy : ppx);
        const double v = ParseNumber(text).value_or(0.0);
        if (std::fabs(v) > maxMm) return RangeText(box == DevJog ? 0.0 : -maxMm, maxMm);
    }
    return std::nullopt;
}

zDevParam StoreDevForm(const DevForm& f, double ppx, double ppy)
{
    const auto& t = f.texts;
    zDevParam p;
    p.JogStep = static_cast<int32_t>(std::nearbyint(Val(t[DevJog]) * ppx));
    p.DevStartSpeed = static_cast<float>(Val(t[DevStart]));
    p.DevAccel = static_cast<float>(Val(t[DevAccel]));
    p.DevTopSpeed = static_cast<float>(Val(t[DevTop]));
    p.ResetSpeed = static_cast<float>(Val(t[DevReset]));
    p.ResetX = static_cast<int32_t>(std::nearbyint(Val(t[DevResetX]) * ppx));
    p.ResetY = static_cast<int32_t>(std::nearbyint(Val(t[DevResetY]) * ppy));
    p.LaserPower = static_cast<uint8_t>(std::nearbyint(Val(t[DevPower]) * 2.55));
    p.LightMode = f.mode != 0 ? 255 : 0;
    return p;
}

std::array<std::string, LimitBoxCount> LimitTexts(const SpeedLimits& l)
{
    return {FormatNumber(l.CutStartMax),  FormatNumber(l.CutAccelMax),  FormatNumber(l.CutTopMax),
            FormatNumber(l.MoveStartMax), FormatNumber(l.MoveAccelMax), FormatNumber(l.MoveTopMax),
            FormatNumber(l.EngStartMax),  FormatNumber(l.EngAccelMax),  FormatNumber(l.EngTopMax)};
}

SpeedLimits StoreLimitTexts(const std::array<std::string, LimitBoxCount>& t, SpeedLimits l)
{
    double* fields[LimitBoxCount] = {&l.CutStartMax,  &l.CutAccelMax,  &l.CutTopMax,
                                     &l.MoveStartMax, &l.MoveAccelMax, &l.MoveTopMax,
                                     &l.EngStartMax,  &l.EngAccelMax,  &l.EngTopMax};
    for (size_t i = 0; i < LimitBoxCount; ++i) *fields[i] = Val(t[i]);
    return l;
}

} // namespace qx
