// Number formatting and parsing for text files.
#include "number_text.h"

#include <charconv>
#include <cmath>

namespace qx {

namespace {

// Converts floating values to plain decimal text and back, independent of the locale. Formatting
// stays in the argument's own type, so the float 0.02 prints as "0.02" and not as the longer
// digits of its double value; values that are not finite print as "0".
template <typename T> std::string Format(T v)
{
    if (!std::isfinite(v)) return "0";
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc{}) return "0";
    std::string s(buf, r.ptr);
    if (s == "-0") s = "0";
    return s;
}

std::string_view Trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

} // namespace

std::string FormatNumber(double v) { return Format(v); }
std::string FormatNumber(float v) { return Format(v); }

std::optional<double> ParseNumber(std::string_view text)
{
    std::string_view s = Trim(text);
    // from_chars accepts a leading minus but no plus.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The end pointer must reach the end of the text, which rejects "3.5mm"; the finite test
    // rejects "inf" and "nan", which from_chars accepts.
    if (r.ec != std::errc{} || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace qx
