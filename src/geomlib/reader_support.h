// Helpers shared by the library's readers: appending shapes to the caller's collection, whole-file
// reads, number parsing and located messages. Internal to dqkLaser.
#pragma once

#include "dqk_laser.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::detail {

// Appends poly at slot pltID + 1 and raises pltID. Slots above pltID are dropped first, so the new
// shape lands right after the caller's count even when the array was larger.
inline void AppendShape(std::vector<zPolyLine>& polys, int32_t& pltID, zPolyLine&& poly)
{
    polys.resize(static_cast<size_t>(pltID) + 1);
    polys.push_back(std::move(poly));
    ++pltID;
}

// A new shape as the readers make them: no points yet, element 0 at (0, 0).
inline zPolyLine NewShape(const char* suit, uint8_t layer)
{
    zPolyLine p;
    p.Suit = suit;
    p.Layer = layer;
    p.Color = layer;
    return p;
}

inline bool SamePoint(const zPoint& a, const zPoint& b) { return a.X == b.X && a.Y == b.Y; }

inline std::span<const std::byte> AsBytes(std::string_view s)
{
    return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

inline std::string_view AsText(std::span<const std::byte> b)
{
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}

// The whole file, or nullopt with result set to CannotOpen.
std::optional<std::vector<std::byte>> ReadFileForImport(const std::filesystem::path& path, ImportResult& result);

// A checked pltID; the readers refuse a negative count instead of growing from nonsense.
inline bool ValidCount(int32_t pltID, ImportResult& result)
{
    if (pltID >= 0) return true;
    result.status = ImportStatus::Refused;
    result.messages.push_back("the polyline count passed in is negative");
    return false;
}

// Whether name ends in the given upper-case letters, in any case.
inline bool EndsWithLetters(std::string_view name, std::string_view upper)
{
    if (name.size() < upper.size()) return false;
    name = name.substr(name.size() - upper.size());
    for (size_t i = 0; i < upper.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != upper[i]) return false;
    }
    return true;
}

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The value of text holding exactly one finite number (blanks around it allowed, a leading '+'
// too); nullopt otherwise.
inline std::optional<double> ParseReal(std::string_view text)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double v = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Leading-number reading as plotter and stitch headers need it: blanks skipped, then the longest
// number at the start; 0 when there is none. nullopt only for a number out of range.
inline std::optional<double> LeadingNumber(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '.')) return 0.0;
    double v = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed | std::chars_format::scientific);
    if (r.ec == std::errc::result_out_of_range) return std::nullopt;
    if (r.ec != std::errc()) return 0.0; // a lone "." reads as 0
    if (!std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

inline std::string Hex(size_t offset)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%zX", offset);
    return buf;
}

} // namespace qx::detail
