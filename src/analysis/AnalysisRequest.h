// What any front end asks of the analysis: the window kind and its parameter, the frame
// length, the frame (at a percentage or a sample) or the span and how it is averaged,
// the channel, and the band and harmonics of a measurement. The window fills one from
// its record and settings, sonalyx-cli from its options; the products of
// AnalysisProducts.h read it the same way for both.
#pragma once

#include <optional>
#include <vector>

#include "analysis/AudioWeighting.h"
#include "analysis/LongAnalysis.h"
#include "source/SignalSource.h"

namespace analysis {

struct AnalysisRequest {
    LongAnalysisSettings settings;  // kind, parameters, length, at a sample, span, overlap, average
    int percent = 20;               // where the frame starts unless at a sample (the view's m_nFftPos)
    ChannelChoice channel;
    std::optional<double> fundamentalHz;  // a measurement's fundamental; unset: the strongest tone
    int harmonics = 10;
    bool aliased = false;  // also the harmonics above half the rate, where they fold back
    std::optional<double> bandLowHz;
    std::optional<double> bandHighHz;
    Weighting weighting = Weighting::None;  // of a measurement's harmonics and noise

    // The frame's window table: the kind's coefficients at the length.
    std::vector<double> Window() const { return MakeWindowTable(settings.kind, settings.length, settings.parameters); }
    // The samples analysed: the frame, or the span clamped to the signal.
    SampleSpan Samples(const SignalFacts& facts) const { return AnalysedSamples(settings, facts, percent); }
};

// A measurement's choices (fundamental, harmonics, band, weighting), from a request of
// either kind (this one, or DistortionRequest) to the other: the fields share their names.
template <class From, class To>
void CopyMeasurementChoices(const From& from, To& to)
{
    to.fundamentalHz = from.fundamentalHz;
    to.harmonics = from.harmonics;
    to.aliased = from.aliased;
    to.bandLowHz = from.bandLowHz;
    to.bandHighHz = from.bandHighHz;
    to.weighting = from.weighting;
}

} // namespace analysis
