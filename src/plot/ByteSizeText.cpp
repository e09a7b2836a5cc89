/*
 * Picks a decimal unit by comparing the count with falling thresholds, then prints it with
 * to_chars.
 */
#include "plot/ByteSizeText.h"

#include <charconv>

namespace {
std::string Fixed(double value, int decimals)
{
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}
} // namespace

std::string ByteSizeText(std::int64_t bytes)
{
    const auto b = static_cast<double>(bytes);
    // The unrounded count picks the unit; anything below 1'000, negative counts included, falls
    // through to plain bytes.
    if (bytes >= 1'000'000'000)
        return Fixed(b / 1e9, 1) + " GB";
    if (bytes >= 1'000'000)
        return Fixed(b / 1e6, 0) + " MB";
    if (bytes >= 1'000)
        return Fixed(b / 1e3, 0) + " kB";
    return std::to_string(bytes) + " bytes";
}
