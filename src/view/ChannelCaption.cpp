/*
 * Builds the Japanese caption of a channel choice and the notice for a choice the file lacks, both
 * from the texts in ExploreTexts.h.
 */
#include "view/ChannelCaption.h"

#include "res/ExploreTexts.h"

namespace {

// "%1" of a text replaced by value.
std::string Filled(std::string text, const std::string& value)
{
    if (const std::size_t at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

} // namespace

std::string ChannelCaption(const ChannelChoice& channel)
{
    switch (channel.kind) {
    case ChannelChoice::Kind::Mid:
        return texts::kMidCaption;
    case ChannelChoice::Kind::Side:
        return texts::kSideCaption;
    case ChannelChoice::Kind::Index:
        break;
    }
    if (channel.index == 0)
        return "";
    if (channel.index == 1)
        return texts::kRightItem;
    // Indexes count from 0 and captions from 1, so index 2 is shown as channel 3.
    return Filled(texts::kNumberedChannelItem, std::to_string(channel.index + 1));
}

std::string MissingChannelText(const ChannelChoice& channel)
{
    // ChannelCaption gives the left channel an empty string, which would leave a gap in the
    // notice, so its name is put in here.
    const bool left = channel.kind == ChannelChoice::Kind::Index && channel.index == 0;
    return Filled(texts::kMissingChannelNotice, left ? std::string(texts::kLeftItem) : ChannelCaption(channel));
}
