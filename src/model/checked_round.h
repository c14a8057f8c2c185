// Rounding of reals that come from outside (files, controller answers, typed values) to integers:
// a NaN, an infinity or a value out of the integer's range never reaches a conversion.
#pragma once

#include <cmath>
#include <concepts>

namespace qx {

// v rounded to nearest, halves to even, and held within [lo, hi]; a NaN gives fallback.
template <std::integral T> T RoundClamped(double v, T lo, T hi, T fallback)
{
    if (std::isnan(v)) return fallback;
    const double r = std::nearbyint(v);
    if (r <= static_cast<double>(lo)) return lo;
    if (r >= static_cast<double>(hi)) return hi;
    return static_cast<T>(r);
}

} // namespace qx
