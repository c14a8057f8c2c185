// Small text helpers for file names and case-insensitive comparisons.
#pragma once

#include <string_view>

namespace qx {

// Compares text ignoring case for the letters a to z only. Both sides pass through AsciiUpper, so
// the locale has no influence and other bytes must match exactly.
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

inline bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    return true;
}

inline bool EndsWithNoCase(std::string_view s, std::string_view suffix)
{
    // The size test must come first, or the start position would wrap below zero.
    return s.size() >= suffix.size() && EqualsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

} // namespace qx
