#include "plot/DoubleText.h"

#include <charconv>
#include <cmath>

namespace exporting {

void AppendDouble17(std::string& text, double value)
{
    if (std::isnan(value)) {
        text += "nan";
        return;
    }
    // The longest %.17g: a sign, 17 digits, the point and a four-character exponent.
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 17);
    if (ec == std::errc())
        text.append(buf, end);
}

std::string FormatDouble17(double value)
{
    std::string text;
    AppendDouble17(text, value);
    return text;
}

} // namespace exporting
