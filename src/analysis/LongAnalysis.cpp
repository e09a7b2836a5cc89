/*
 * Turns the analysis settings into the sample range, window, hop and averaging that a spectrum run
 * works on. MakeAverageRequest takes its start and count from AnalysedSamples, which converts
 * times through SampleAtSeconds. A single frame skips that conversion and keeps its own length as
 * the count.
 */
#include "analysis/LongAnalysis.h"

#include <algorithm>
#include <cmath>

#include "analysis/Frame.h"

namespace analysis {

std::int64_t SampleAtSeconds(double seconds, double sampleRateHz)
{
    const double at = std::floor(seconds * sampleRateHz + 0.5);
    // Clamped while still a double, because casting a value beyond the int64 range is undefined. A
    // negative time becomes sample 0.
    return static_cast<std::int64_t>(std::clamp(at, 0.0, 0x1p62));
}

SampleSpan AnalysedSamples(const LongAnalysisSettings& settings, const SignalFacts& facts, int percent)
{
    if (settings.span == SpanKind::Frame)
        return {settings.atSample ? *settings.atSample : FrameStart(facts.frames, percent, settings.length),
                settings.length};
    const auto inside = [&](double s) { return std::min(SampleAtSeconds(s, facts.sampleRateHz), facts.frames); };
    const bool range = settings.span == SpanKind::Range;
    const std::int64_t first = range && settings.fromSeconds ? inside(*settings.fromSeconds) : 0;
    const std::int64_t end = range && settings.toSeconds ? inside(*settings.toSeconds) : facts.frames;
    // An end before the start gives an empty span: 3 s to 2 s at 1000 Hz would otherwise count
    // -1000.
    return {first, std::max<std::int64_t>(end - first, 0)};
}

AverageRequest MakeAverageRequest(const LongAnalysisSettings& settings, const SignalFacts& facts, int percent,
                                  const ChannelChoice& channel)
{
    AverageRequest request;
    request.channel = channel;
    const SampleSpan samples = AnalysedSamples(settings, facts, percent);
    request.start = samples.start;
    request.count = samples.count;
    request.window = MakeWindowTable(settings.kind, settings.length, settings.parameters);
    const bool frame = settings.span == SpanKind::Frame;
    request.hop = frame ? settings.length : OverlapHop(settings.length, settings.overlap);
    request.average = frame ? AverageKind::Mean : settings.average;
    return request;
}

} // namespace analysis
