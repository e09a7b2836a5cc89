// A channel choice by name, as --channel and the settings spell it: "left", "right",
// "mid", "side" or a 1-based channel number.
#pragma once

#include <optional>
#include <string>

#include "source/SignalSource.h"

std::optional<ChannelChoice> ChannelFromName(const std::string& name);
std::string ChannelToName(const ChannelChoice& choice);
