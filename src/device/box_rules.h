// Input-box rules of the parameter dialogs: which values a box accepts and the message that
// refuses the others. One table of texts for every dialog.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qx {

inline constexpr const char* PositiveText = "此值必须为大于0的有效数字";
inline constexpr const char* PercentText = "此值必须为介于0到100之间的有效数字";
inline constexpr const char* ByteText = "此值必须为介于0到255之间的有效数字";
inline constexpr const char* AngleText = "此值必须为大于90小于180的有效数字";
inline constexpr const char* NotNegativeText = "此值不得小于0";
inline constexpr const char* NumberText = "此值必须为有效数字";

enum class BoxRule {
    Any,         // any number
    Positive,    // above 0
    Percent,     // 0 … 100
    Byte,        // 0 … 255
    NotNegative, // 0 and above
    Angle,       // above 90 and below 180
    Range,       // min … max (inclusive), "此值必须为介于min到max之间的有效数字"
    WholeRange,  // as Range, after rounding to a whole number
};

struct BoxCheck {
    BoxRule rule = BoxRule::Any;
    double min = 0; // Range and WholeRange only
    double max = 0;
};

// "此值必须为介于min到max之间的有效数字" with the bounds as plain numbers.
std::string RangeText(double min, double max);

// The message refusing text under check, or nothing when text is a number the rule accepts.
std::optional<std::string> CheckBoxText(const BoxCheck& check, std::string_view text);

// The accepted value of text (call after CheckBoxText found nothing); WholeRange values rounded.
double BoxValue(const BoxCheck& check, std::string_view text);

// Number shown in a box: rounded to decimals places, trailing zeros dropped ("1.5", "250").
std::string BoxNumber(double value, int decimals);

} // namespace qx
