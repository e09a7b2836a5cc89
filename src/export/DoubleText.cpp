/*
 * Turns a double into text with 17 significant digits, enough to read back the same value,
 * whatever the locale.
 */
#include "export/DoubleText.h"

#include <charconv>
#include <cmath>

namespace exporting {

std::string FormatDouble17(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // The longest result, with sign, point and three-digit exponent, is 24 characters, so it fits.
    char buf[40];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 17);
    return std::string(buf, r.ptr);
}

} // namespace exporting
