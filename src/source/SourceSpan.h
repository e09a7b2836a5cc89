// The part of a read of count samples from frame start that a signal of frames frames
// holds: out[offset .. offset + length) are frames first .. first + length.
#pragma once

#include <cstddef>
#include <cstdint>

namespace analysis {

struct SourceSpan {
    std::size_t offset = 0;
    std::int64_t first = 0;
    std::size_t length = 0;
};

// Without overflow for any start, also far outside the signal.
inline SourceSpan SpanInside(std::int64_t frames, std::int64_t start, std::size_t count)
{
    SourceSpan span;
    if (count == 0 || frames <= 0 || start >= frames)
        return span;
    std::size_t skip = 0;
    if (start < 0) {
        const auto before = static_cast<std::uint64_t>(-(start + 1)) + 1;  // -start, also for INT64_MIN
        if (before >= count)
            return span;
        skip = static_cast<std::size_t>(before);
    }
    span.offset = skip;
    span.first = start < 0 ? 0 : start;
    const auto rest = static_cast<std::uint64_t>(frames - span.first);
    const std::size_t wanted = count - skip;
    span.length = rest < wanted ? static_cast<std::size_t>(rest) : wanted;
    return span;
}

} // namespace analysis
