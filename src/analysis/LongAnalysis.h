// What the analysis settings choose beyond the plain frame: the frame length, a kind of
// long frames and its parameter, and a span whose frames are averaged. The command line
// and the window's dialog both fill one of these; with its defaults it is the plain
// 256-point frame at the view's percentage.
#pragma once

#include <cstdint>
#include <optional>

#include "source/SignalSource.h"
#include "analysis/WelchAverage.h"
#include "analysis/WindowTable.h"

namespace analysis {

enum class SpanKind {
    Frame,  // one frame: at a percentage of the signal, or at a sample
    Range,  // the frames between two times
    Whole,  // the frames of the whole signal
};

struct LongAnalysisSettings {
    static constexpr int kPlainLength = 256;
    static constexpr double kDefaultOverlap = 0.5;

    int kind = 0;
    WindowParameters parameters;
    int length = kPlainLength;
    std::optional<std::int64_t> atSample;  // a frame at this sample instead of at the percentage
    SpanKind span = SpanKind::Frame;
    std::optional<double> fromSeconds;     // Range: unset is the signal's start
    std::optional<double> toSeconds;       // Range: unset is the signal's end
    double overlap = kDefaultOverlap;
    AverageKind average = AverageKind::Mean;

    // The plain frame: 256 points at the percentage, under one of the six kinds.
    bool IsPlain() const { return length == kPlainLength && span == SpanKind::Frame && !atSample && !IsLongFrameKind(kind); }
    bool IsAverage() const { return span != SpanKind::Frame; }
    bool operator==(const LongAnalysisSettings&) const = default;
};

// The sample of a time: floor(seconds x rate + 0.5), held below 2^62.
std::int64_t SampleAtSeconds(double seconds, double sampleRateHz);

struct SampleSpan {
    std::int64_t start = 0;
    std::int64_t count = 0;
};
// The samples analysed: the frame (at atSample, or at percent by the view's rule, as
// FrameStart places it), or the span clamped to the signal.
SampleSpan AnalysedSamples(const LongAnalysisSettings& settings, const SignalFacts& facts, int percent);

// What AverageSpectrum takes for these settings (a frame is an average of one).
AverageRequest MakeAverageRequest(const LongAnalysisSettings& settings, const SignalFacts& facts, int percent,
                                  const ChannelChoice& channel);

} // namespace analysis
