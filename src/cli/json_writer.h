// A small JSON text builder for the batch tool's output: numbers at full double precision.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace qx {

// Builds JSON text by appending to one string, which Take moves out at the end. Str does the
// escaping, and Key and Field write their names through it, while Raw adds text unchanged, so
// braces and the commas after Key pairs come from the caller. Array sets the commas between items
// itself.
class JsonWriter {
public:
    void Raw(std::string_view s) { out_ += s; }
    void Num(double v)
    {
        // JSON has no literal for infinity or NaN.
        if (!std::isfinite(v)) {
            out_ += "null";
            return;
        }
        char buf[64];
        // Without a precision, to_chars gives the shortest text that reads back as the same
        // double, whatever the locale.
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        out_.append(buf, r.ptr);
    }
    void Int(long long v) { out_ += std::to_string(v); }
    void Str(std::string_view s)
    {
        out_ += '"';
        for (char c : s) {
            // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters.
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out_ += '\\';
                out_ += c;
            } else if (u < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", u);
                out_ += buf;
            } else {
                out_ += c;
            }
        }
        out_ += '"';
    }
    void Key(std::string_view k)
    {
        Str(k);
        out_ += ':';
    }
    template <typename T, typename F> void Array(const T& items, F&& each)
    {
        out_ += '[';
        bool first = true;
        for (const auto& item : items) {
            if (!first) out_ += ',';
            first = false;
            each(item);
        }
        out_ += ']';
    }
    // "key": value followed by ", " unless it is the last field of its object.
    void Field(std::string_view k, double v, bool last = false)
    {
        Str(k);
        out_ += ": ";
        Num(v);
        if (!last) out_ += ", ";
    }
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

} // namespace qx
