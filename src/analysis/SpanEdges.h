// Whether the ends of an analysed span are like the rest of it: codec padding (an AAC's
// hundreds of silent frames at its end), a leading silence or a fade sets a whole-span
// figure with no sign. The span is cut in blocks; its first and last blocks are compared
// with the median block.
#pragma once

#include <cstdint>

#include "source/SignalSource.h"

namespace analysis {

enum class EdgeKind { kSteady, kSilent, kNotSteady };

struct SpanEdge {
    EdgeKind kind = EdgeKind::kSteady;
    std::int64_t start = 0;  // the frames that are so
    std::int64_t count = 0;
};

struct SpanEdges {
    SpanEdge head;
    SpanEdge tail;
    SourceError error = SourceError::None;
};

// The ends of count frames of channel from start. A block is silent more than 40 dB
// below the median block, not steady more than 3 dB from it where the rest of the span
// is steady (its middle half of blocks within 1 dB); each end takes at most a quarter
// of the span.
SpanEdges CheckSpanEdges(const SignalSource& source, const ChannelChoice& channel, std::int64_t start, std::int64_t count);

} // namespace analysis
