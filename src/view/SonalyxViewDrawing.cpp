// The file header and the spectrum plot, in logical units of the device context.
#include "gdi/CDC.h"
#include "plot/SignalHeader.h"
#include "view/SonalyxView.h"

static_assert(CSonalyxView::kFftLength == SpectrumPlot::kBins);

void CSonalyxView::DrawInfo(CDC* pDC, int x, int y) { DrawSignalHeader(pDC, x, y, GetHeaderFacts()); }

HeaderFacts CSonalyxView::GetHeaderFacts() const
{
    HeaderFacts facts;
    facts.channels = m_nChannels;
    facts.sampleRateHz = m_nSampleRate;
    facts.bitsPerSample = m_nBitsPerSample;
    facts.dataBytes = Signal().Shown() != nullptr ? Signal().Header().dataBytes : m_nDataBytes;
    facts.durationS = m_dDuration;
    facts.decodedFormat = m_sDecodedFormat;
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
    return settings;
}

void CSonalyxView::DrawSpectrum(CDC* pDC, int x, int y, const double* spec)
{
    SpectrumPlot(GetPlotSettings()).Draw(pDC, x, y, spec);
}
