/*
 * Translates between channel choices and their text, with names for the first two channels and
 * 1-based numbers beyond, while the index inside is 0-based.
 */
#include "analysis/ChannelName.h"

#include <charconv>

std::optional<ChannelChoice> ChannelFromName(const std::string& name)
{
    if (name == "left")
        return ChannelChoice{ChannelChoice::Kind::Index, 0};
    if (name == "right")
        return ChannelChoice{ChannelChoice::Kind::Index, 1};
    if (name == "mid")
        return ChannelChoice{ChannelChoice::Kind::Mid, 0};
    if (name == "side")
        return ChannelChoice{ChannelChoice::Kind::Side, 0};
    int number = 0;
    const char* end = name.data() + name.size();
    const auto [ptr, ec] = std::from_chars(name.data(), end, number);
    // The whole text must be a number from 1 up: "3" gives index 2, while "0", "2x", "+2" and a
    // value too large for int give no choice.
    if (name.empty() || ec != std::errc() || ptr != end || number < 1)
        return std::nullopt;
    return ChannelChoice{ChannelChoice::Kind::Index, number - 1};
}

std::string ChannelToName(const ChannelChoice& choice)
{
    switch (choice.kind) {
    case ChannelChoice::Kind::Mid:
        return "mid";
    case ChannelChoice::Kind::Side:
        return "side";
    case ChannelChoice::Kind::Index:
        break;
    }
    // Names win over numbers, so "1" read in comes back as "left".
    if (choice.index == 0)
        return "left";
    if (choice.index == 1)
        return "right";
    return std::to_string(choice.index + 1);
}
