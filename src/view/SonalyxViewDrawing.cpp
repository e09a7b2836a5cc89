// The file header and the spectrum plot, in logical units of the device context.
#include "gdi/CDC.h"
#include "plot/SignalHeader.h"
#include "res/ExploreTexts.h"
#include "view/ChannelCaption.h"
#include "view/SonalyxView.h"

// Gathers the view's fields into plain HeaderFacts and PlotSettings values and hands them to the
// drawing code, which therefore needs no access to the view. DrawSpectrum passes a bare pointer
// without a length, so the view's and the plot's bin counts must agree, as asserted here.
static_assert(CSonalyxView::kFftLength == SpectrumPlot::kBins);

void CSonalyxView::DrawInfo(CDC* pDC, int x, int y) { DrawSignalHeader(pDC, x, y, GetHeaderFacts()); }

HeaderFacts CSonalyxView::GetHeaderFacts() const
{
    HeaderFacts facts;
    facts.channels = m_nChannels;
    facts.sampleRateHz = m_nSampleRate;
    facts.bitsPerSample = m_nBitsPerSample;
    // When a source is shown, its own header gives the byte count; otherwise the record's field
    // does.
    facts.dataBytes = Signal().Shown() != nullptr ? Signal().Header().dataBytes : m_nDataBytes;
    facts.durationS = m_dDuration;
    if (!m_sDecodedFormat.empty())
        facts.decodedFormat = DecodedFormatCaption(m_sDecodedFormat);
    return facts;
}

PlotSettings CSonalyxView::GetPlotSettings() const
{
    PlotSettings settings;
    settings.freqMaxHz = m_dFreqMax;
    settings.dbMax = m_dDbMax;
    settings.winType = m_nWinType;
    settings.sampleRateHz = m_nSampleRate;
    settings.bitsPerSample = m_nBitsPerSample;
    if (HasChannel(Channel()))  // a missing one is read as the left
        settings.channelCaption = ChannelCaption(Channel());
    settings.axes = m_axes;
    return settings;
}

void CSonalyxView::SetPlotAxes(const PlotAxes& axes)
{
    // Equal axes return early, sparing a repaint and a call to the change listener.
    if (axes == m_axes)
        return;
    m_axes = axes;
    ChangedDrawingOnly();
}

void CSonalyxView::DrawSpectrum(CDC* pDC, int x, int y, const double* spec)
{
    SpectrumPlot(GetPlotSettings()).Draw(pDC, x, y, spec);
}
