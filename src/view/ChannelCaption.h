// How the window names a chosen channel beside the plot and in the reading.
#pragma once

#include <string>

#include "source/SignalSource.h"

// "右", "ミッド", "サイド", "チャンネル 3"; empty for the left (or only) channel, which goes unnamed.
std::string ChannelCaption(const ChannelChoice& channel);
// The status bar's notice of a remembered channel the loaded file lacks.
std::string MissingChannelText(const ChannelChoice& channel);
