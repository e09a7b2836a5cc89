#include "plot/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace {

std::string Padded(const char* first, const char* last, int width)
{
    std::string text(first, last);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

// to_chars with a precision converts exactly as printf does in the C locale.
std::string Converted(double value, int width, int precision, std::chars_format format)
{
    if (precision < 0)
        precision = 6;  // printf's reading of a negative precision
    // The widest fixed form: the 309 digits of the largest double, sign, point, fraction.
    std::vector<char> buf(static_cast<std::size_t>(std::numeric_limits<double>::max_exponent10) + 8 +
                          static_cast<std::size_t>(precision));
    const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, format, precision);
    if (ec != std::errc())
        return Padded(buf.data(), buf.data(), width);
    return Padded(buf.data(), end, width);
}

} // namespace

std::string FormatInt(long long value, int width)
{
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;  // 24 characters hold every long long
    return Padded(buf, end, width);
}

std::string FormatFixed(double value, int width, int precision)
{
    return Converted(value, width, precision, std::chars_format::fixed);
}

std::string FormatGeneral(double value, int width, int precision)
{
    return Converted(value, width, precision, std::chars_format::general);
}

std::string FormatFixedForDisplay(double value, int precision)
{
    constexpr const char* kMinus = "\u2212";
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? std::string(kMinus) + "inf" : "inf";
    std::string text = FormatFixed(std::fabs(value), 0, precision);
    if (std::signbit(value) && text.find_first_not_of("0.") != std::string::npos)
        text.insert(0, kMinus);
    return text;
}
