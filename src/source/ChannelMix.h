// The sample a channel choice takes from a frame's left and right samples, the same for
// every source: mid (L+R)/2, side (L-R)/2.
#pragma once

#include "source/SignalSource.h"

namespace analysis {

inline double MixSample(ChannelChoice::Kind kind, double left, double right)
{
    switch (kind) {
    case ChannelChoice::Kind::Mid:
        return (left + right) / 2.0;
    case ChannelChoice::Kind::Side:
        return (left - right) / 2.0;
    case ChannelChoice::Kind::Index:
        break;
    }
    return left;
}

} // namespace analysis
