#pragma once

#include <QString>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

// The lenient reading of a number from text used wherever the system reads a
// number typed by a person or stored in a file: blanks are skipped wherever they
// stand, then an optional sign, digits, an optional decimal part after a point and
// an optional exponent ("E" or "e", digits required) are taken up to the first
// other character. A text that does not begin with a number gives 0.
namespace NumericValue {

// The value read, before any rounding. An exponent too large for a double gives
// an infinity of the number's sign, so that it is out of every integer range.
double parse(const QString &text);

// Rounds half to the even neighbour; nothing when the value does not fit T
// (a conversion failure, which each caller handles as its own rules say).
template<typename T> std::optional<T> roundTo(double value)
{
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "integer targets only");
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::nearbyint(value); // default rounding mode: halves to even
    // The upper bound is max + 1, a power of two that a double holds exactly
    // (max itself does not for 64-bit types and would round up to it).
    const double upper = 2.0 * static_cast<double>(std::numeric_limits<T>::max() / 2 + 1);
    if (r < static_cast<double>(std::numeric_limits<T>::min()) || r >= upper)
        return std::nullopt;
    return static_cast<T>(r);
}

template<typename T> std::optional<T> to(const QString &text)
{
    return roundTo<T>(parse(text));
}

} // namespace NumericValue
