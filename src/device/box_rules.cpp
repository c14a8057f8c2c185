// Input-box rules of the parameter dialogs.
#include "box_rules.h"

#include "number_text.h"

#include <cmath>

namespace qx {

// Judges the text typed into a box and turns it into a value. CheckBoxText parses the text and
// returns the message of the rule it breaks, or nothing; BoxValue parses the same text again with
// the same rounding, so both see the same whole number. BoxNumber goes the other way, from value
// to text.
std::string RangeText(double min, double max)
{
    return "此值必须为介于" + FormatNumber(min) + "到" + FormatNumber(max) + "之间的有效数字";
}

std::optional<std::string> CheckBoxText(const BoxCheck& check, std::string_view text)
{
    const std::optional<double> v = ParseNumber(text);
    switch (check.rule) {
    case BoxRule::Any:
        if (!v) return std::string(NumberText);
        break;
    case BoxRule::Positive:
        if (!v || !(*v > 0)) return std::string(PositiveText);
        break;
    case BoxRule::Percent:
        if (!v || *v < 0 || *v > 100) return std::string(PercentText);
        break;
    case BoxRule::Byte:
        if (!v || *v < 0 || *v > 255) return std::string(ByteText);
        break;
    case BoxRule::NotNegative:
        if (!v || *v < 0) return std::string(NotNegativeText);
        break;
    case BoxRule::Angle:
        if (!v || !(*v > 90 && *v < 180)) return std::string(AngleText);
        break;
    case BoxRule::Range:
        if (!v || *v < check.min || *v > check.max) return RangeText(check.min, check.max);
        break;
    case BoxRule::WholeRange: {
        // Rounding comes before the bounds check: with min 1, 0.6 becomes 1 and passes, while 0.4
        // becomes 0 and is refused.
        const double whole = v ? std::nearbyint(*v) : 0.0;
        if (!v || whole < check.min || whole > check.max) return RangeText(check.min, check.max);
        break;
    }
    }
    return std::nullopt;
}

double BoxValue(const BoxCheck& check, std::string_view text)
{
    const double v = ParseNumber(text).value_or(0.0);
    return check.rule == BoxRule::WholeRange ? std::nearbyint(v) : v;
}

std::string BoxNumber(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // With decimals 2, 1.239 becomes 123.9, then 124, then 1.24.
    double shown = std::nearbyint(value * scale) / scale;
    if (shown == 0.0) shown = 0.0; // no "-0"
    return FormatNumber(shown);
}

} // namespace qx
