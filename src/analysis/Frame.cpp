#include "analysis/Frame.h"

#include "source/SourceSpan.h"
#include "analysis/SpectrumLevel.h"

namespace analysis {

std::int64_t FrameStart(std::int64_t frames, std::int64_t percent, int length)
{
    // 64-bit product: long signals at high positions must not overflow.
    std::int64_t start = frames * percent / 100;
    if (start + length >= frames)
        start = frames - length;
    if (start < 0)
        start = 0;  // short signals (and negative positions) start at the first sample
    return start;
}

FrameRead ReadFrame(const SignalSource& source, const ChannelChoice& channel, std::int64_t start, int length)
{
    FrameRead read;
    Frame& f = read.frame;
    const SignalFacts& facts = source.Facts();
    const auto count = static_cast<std::size_t>(length > 0 ? length : 0);
    f.samples.assign(count, 0.0);
    f.start = start;
    f.sampleRateHz = facts.sampleRateHz;
    f.fullScale = SpectrumFullScale(facts.bitsPerSample);
    read.error = source.Read(channel, start, count, f.samples.data());
    if (read.error != SourceError::None) {
        f.samples.assign(count, 0.0);
        return read;
    }
    // The signal's own samples run from the first one on: a frame never starts before it.
    const SourceSpan span = SpanInside(facts.frames, start, count);
    f.realCount = span.offset == 0 ? static_cast<int>(span.length) : 0;
    return read;
}

} // namespace analysis
