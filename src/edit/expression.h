// The arithmetic evaluator of typed input: numbers, + - * /, parentheses and unary signs.
#pragma once

#include <optional>
#include <string_view>

namespace qx {

inline constexpr size_t MaxExpressionLength = 256;
inline constexpr int MaxExpressionDepth = 32;

// The value of text, or nullopt when it is no valid expression, too long, nested too deeply or
// its value is not finite. With a leftOperand the text continues that number: "+5" gives
// leftOperand + 5, "*2+1" gives leftOperand * 2 + 1 (operator precedence as written).
std::optional<double> Evaluate(std::string_view text, std::optional<double> leftOperand = std::nullopt);

} // namespace qx
