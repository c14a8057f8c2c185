// Plain decimal number text: shortest round-trip output and strict parsing of one value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qx {

// Shortest plain decimal text that reads back to the same value ("3.5", "250", "0.02").
std::string FormatNumber(double v);
std::string FormatNumber(float v);

// The value of a line holding one number (surrounding blanks allowed); nullopt otherwise.
std::optional<double> ParseNumber(std::string_view text);

} // namespace qx
