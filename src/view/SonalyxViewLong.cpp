// Long frames and averages: the settings beyond the plain frame and their plot.
#include "analysis/SampleFullScale.h"
#include "res/LongAnalysisTexts.h"
#include "view/OneSidedPlot.h"
#include "view/SonalyxView.h"

void CSonalyxView::SetLongAnalysis(const analysis::LongAnalysisSettings& settings)
{
    if (settings == m_longAnalysis)
        return;
    m_longAnalysis = settings;
    InvalidateRect(nullptr);
}

analysis::LongAnalysisSettings CSonalyxView::EffectiveLongAnalysis() const
{
    analysis::LongAnalysisSettings settings = m_longAnalysis;
    if (!analysis::IsLongFrameKind(settings.kind))
        settings.kind = WindowKind::Normal(m_nWinType);
    return settings;
}

const SignalSource& CSonalyxView::ShownSource() const
{
    if (m_pShownSource != nullptr)
        return *m_pShownSource;
    // Rebuilt on each call: the record's buffers change with every load.
    m_recordSource = RecordSource();
    return m_recordSource;
}

analysis::AverageRequest CSonalyxView::LongAverageRequest() const
{
    return analysis::MakeAverageRequest(EffectiveLongAnalysis(), ShownSource().Facts(), m_nFftPos, ChannelChoice{});
}

void CSonalyxView::AdoptAverage(const analysis::LongAnalysisSettings& settings, analysis::AveragedSpectrum average)
{
    m_averageSettings = settings;
    m_average = std::make_shared<const analysis::AveragedSpectrum>(std::move(average));
    InvalidateRect(nullptr);
}

bool CSonalyxView::HasAverageOf(const analysis::LongAnalysisSettings& settings) const
{
    return m_average != nullptr && m_averageSettings == settings;
}

std::optional<analysis::AveragedSpectrum> CSonalyxView::LongSpectrum() const
{
    const analysis::LongAnalysisSettings settings = EffectiveLongAnalysis();
    if (settings.IsAverage()) {
        if (!HasAverageOf(settings))
            return std::nullopt;
        return *m_average;
    }
    analysis::AveragedSpectrum frame = analysis::AverageSpectrum(ShownSource(), LongAverageRequest());
    if (frame.error != analysis::AverageError::None)
        return std::nullopt;
    return frame;
}

void CSonalyxView::DrawLongSpectrum(CDC* pDC, int x, int y) const
{
    const analysis::LongAnalysisSettings settings = EffectiveLongAnalysis();
    const std::optional<analysis::AveragedSpectrum> spectrum = LongSpectrum();
    OneSidedTrace trace;
    if (spectrum) {
        const double fullScale = analysis::SampleFullScale(ShownSource().Facts());
        trace.length = spectrum->length;
        trace.sampleRateHz = spectrum->sampleRateHz;
        trace.levelsDb.reserve(spectrum->power.size());
        for (const double p : spectrum->power)
            trace.levelsDb.push_back(analysis::PowerLevelDb(p, fullScale));
    }
    OneSidedPlot(GetPlotSettings()).Draw(pDC, x, y, LongAnalysisCaption(settings), spectrum ? &trace : nullptr);
}
