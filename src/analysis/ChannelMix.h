// The two mixes of a stereo pair a channel choice can name: mid (L+R)/2 and side (L−R)/2.
#pragma once

#include "analysis/SignalSource.h"

inline double MixChannels(ChannelChoice::Kind kind, double left, double right)
{
    return kind == ChannelChoice::Kind::Side ? (left - right) / 2.0 : (left + right) / 2.0;
}
