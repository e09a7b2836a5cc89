// Long frames and averages: the settings beyond the plain frame and their plot.
#include <string>

#include "analysis/AnalysisProducts.h"
#include "analysis/SampleFullScale.h"
#include "plot/NumberFormat.h"
#include "plot/OneSidedPlot.h"
#include "res/LongAnalysisTexts.h"
#include "view/SonalyxView.h"

namespace {

// A span's edge in seconds, with at least one decimal: "12.0", "18.5", "0.02".
std::string SpanSecondsText(double seconds)
{
    std::string text = FormatGeneral(seconds, 0, 6);
    if (text.find_first_of(".eEn") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace

const char* CSonalyxView::LongKindCaption(int kind)
{
    // The table starts at kFlatTopWindow, so the long kinds must follow it without gaps and in the
    // captions' order; the first one reads entry 0.
    if (analysis::IsLongFrameKind(kind))
        return analysis_texts::kLongKindCaptions[kind - analysis::kFlatTopWindow];
    return WindowKind::Caption(kind);
}

std::string CSonalyxView::LongAnalysisCaption(const analysis::LongAnalysisSettings& settings)
{
    const std::string caption = std::string(LongKindCaption(settings.kind)) + "  N=" + std::to_string(settings.length);
    return settings.IsAverage() ? caption + "  " + LongAverageCaption(settings) : caption;
}

std::string CSonalyxView::LongAverageCaption(const analysis::LongAnalysisSettings& settings)
{
    using namespace analysis_texts;
    // An empty text stands for a single frame, which has no span or averaging to name.
    if (!settings.IsAverage())
        return "";
    std::string caption;
    // A whole span ignores both edges, even if they are set. Otherwise a missing start counts as
    // 0.0, and a missing end selects the "onwards" wording below.
    if (settings.span == analysis::SpanKind::Whole)
        caption = kCaptionWhole;
    else if (settings.toSeconds)
        caption = SpanSecondsText(settings.fromSeconds.value_or(0.0)) + kCaptionRangeTo + SpanSecondsText(*settings.toSeconds) +
                  kCaptionSeconds;
    else
        caption = SpanSecondsText(settings.fromSeconds.value_or(0.0)) + kCaptionSecondsOnwards;
    switch (settings.average) {
    case analysis::AverageKind::Mean:
        return caption + kCaptionMean;
    case analysis::AverageKind::Median:
        return caption + kCaptionMedian;
    case analysis::AverageKind::Max:
        return caption + kCaptionMax;
    }
    // Reached only by an average kind without a case above; the caption then names the span alone.
    return caption;
}

void CSonalyxView::SetLongAnalysis(const analysis::LongAnalysisSettings& settings)
{
    // Setting equal values again skips Changed().
    if (settings == m_longAnalysis)
        return;
    m_longAnalysis = settings;
    Changed();
}

analysis::LongAnalysisSettings CSonalyxView::EffectiveLongAnalysis() const
{
    // Works on a copy, so the stored settings keep their own kind. A kind that is no long frame
    // gives way to the view's window type, while the length, span and average stay as set.
    analysis::LongAnalysisSettings settings = m_longAnalysis;
    if (!analysis::IsLongFrameKind(settings.kind))
        settings.kind = WindowKind::Normal(m_nWinType);
    return settings;
}

const SignalSource& CSonalyxView::ShownSource() const
{
    if (const SignalSource* shown = Signal().Shown())
        return *shown;
    // Rebuilt on each call: the record's buffers change with every load.
    m_recordSource = AnalysedRecordSource().source;
    // This reference is to a member that the next call overwrites, so it must not be kept across
    // calls.
    return m_recordSource;
}

ChannelChoice CSonalyxView::AnalysedChannel() const
{
    // The channel the plain frame reads too: the chosen one where the signal has it, as
    // ShownSource gives it.
    return Signal().Shown() != nullptr ? (HasChannel(Channel()) ? Channel() : ChannelChoice{}) : AnalysedRecordSource().channel;
}

analysis::AnalysisRequest CSonalyxView::LongAnalysisRequest() const
{
    analysis::AnalysisRequest request;
    request.settings = EffectiveLongAnalysis();
    request.percent = m_nFftPos;
    request.channel = AnalysedChannel();
    return request;
}

analysis::AverageRequest CSonalyxView::LongAverageRequest() const
{
    // Built from the single-frame request, so that frame and average agree on settings, position
    // and channel.
    const analysis::AnalysisRequest request = LongAnalysisRequest();
    return analysis::MakeAverageRequest(request.settings, ShownSource().Facts(), request.percent, request.channel);
}

void CSonalyxView::AdoptAverage(const analysis::LongAnalysisSettings& settings, analysis::AveragedSpectrum average)
{
    // The key takes the load number and channel as they are now, not as they were when the average
    // was computed. Call this only while the load and channel behind the average are still
    // current.
    m_averageKey = AverageKeyOf(settings);
    m_average = std::make_shared<const analysis::AveragedSpectrum>(std::move(average));
    // The number is part of the trace key, so a new average with the same settings still replaces
    // the cached trace.
    ++m_nAverageNumber;
    Changed();
}

CSonalyxView::AverageKey CSonalyxView::AverageKeyOf(const analysis::LongAnalysisSettings& settings) const
{
    // A chosen channel the signal lacks is keyed as the default choice, so an average made under
    // that default still matches.
    const ChannelChoice channel = HasChannel(Channel()) ? Channel() : ChannelChoice{};
    return {settings, LoadNumber(), channel.kind, channel.index};
}

bool CSonalyxView::HasAverageOf(const analysis::LongAnalysisSettings& settings) const
{
    // Another channel's average is not this one's, whatever its settings.
    return m_average != nullptr && m_averageKey == AverageKeyOf(settings);
}

std::optional<analysis::AveragedSpectrum> CSonalyxView::LongSpectrum() const
{
    // An average is never computed here: until AdoptAverage has delivered one that matches the
    // settings, load and channel, the result is empty. A single frame is computed on the spot at
    // each call.
    const analysis::LongAnalysisSettings settings = EffectiveLongAnalysis();
    if (settings.IsAverage()) {
        if (!HasAverageOf(settings))
            return std::nullopt;
        return *m_average;
    }
    analysis::AveragedSpectrum frame = analysis::SpanAverageOf(ShownSource(), LongAnalysisRequest());
    if (frame.error != analysis::AverageError::None)
        return std::nullopt;
    return frame;
}

CSonalyxView::LongTraceKey CSonalyxView::CurrentLongTraceKey() const
{
    // Holds the inputs whose change must rebuild the trace. The channel goes in as chosen, without
    // the fallback AverageKeyOf applies.
    LongTraceKey key;
    key.settings = EffectiveLongAnalysis();
    key.position = m_nFftPos;
    key.channelKind = Channel().kind;
    key.channelIndex = Channel().index;
    key.load = LoadNumber();
    key.average = m_nAverageNumber;
    return key;
}

std::shared_ptr<const OneSidedTrace> CSonalyxView::LongTrace() const
{
    const LongTraceKey key = CurrentLongTraceKey();
    // A failed spectrum is cached too, as a null trace, and is not tried again until the key
    // changes or SetChannel resets it.
    if (m_longTraceKey != key) {
        const std::optional<analysis::AveragedSpectrum> spectrum = LongSpectrum();
        m_longTrace = spectrum ? std::make_shared<const OneSidedTrace>(
                                     OneSidedTraceOf(*spectrum, analysis::SampleFullScale(ShownSource().Facts())))
                               : nullptr;
        m_longTraceKey = key;
    }
    return m_longTrace;
}

void CSonalyxView::DrawLongSpectrum(CDC* pDC, int x, int y) const
{
    // This shared pointer keeps the trace alive through the drawing; it is null while there is no
    // spectrum.
    const std::shared_ptr<const OneSidedTrace> trace = LongTrace();
    const PlotSettings settings = GetPlotSettings();
    OneSidedPlot(settings).Draw(pDC, x, y, SpectrumPlot(settings).WithChannel(LongAnalysisCaption(EffectiveLongAnalysis())),
                                trace.get());
}
