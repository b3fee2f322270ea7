#pragma once

#include <QString>
#include <cmath>
#include <limits>
#include <optional>

// The lenient reading of a number from text used wherever the system reads a
// number typed by a person or stored in a file: blanks are skipped wherever they
// stand, then an optional sign, digits, an optional decimal part after a point and
// an optional exponent are taken up to the first other character. A text that does
// not begin with a number gives 0.
namespace NumericValue {

double parse(const QString &text);

// Rounds half to the even neighbour; nothing when the value does not fit T
// (a conversion failure, which each caller handles as its own rules say).
template<typename T>
std::optional<T> roundTo(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::nearbyint(value); // default rounding mode: halves to even
    if (r < static_cast<double>(std::numeric_limits<T>::min())
        || r > static_cast<double>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(r);
}

template<typename T>
std::optional<T> to(const QString &text)
{
    return roundTo<T>(parse(text));
}

} // namespace NumericValue
