// The file header and the spectrum plot, in logical units of the device context.
#include "gdi/CDC.h"
#include "view/NumberFormat.h"
#include "view/SonalyxView.h"

static_assert(CSonalyxView::kFftLength == SpectrumPlot::kBins);

void CSonalyxView::DrawInfo(CDC* pDC, int x, int y)
{
    pDC->TextOut(x + 10, y + 10, CString(m_nChannels == 1 ? "Mono" : "Stereo"));

    // Every value in full, however wide: the integers and a duration of up to 2^31
    // frames at a rate of 1 (or inf/nan for a rate of 0).
    pDC->TextOut(x + 80, y + 10, CString("Sampling Freq"));
    pDC->TextOut(x + 80, y + 30, CString(FormatInt(m_nSampleRate, 6)));

    pDC->TextOut(x + 200, y + 10, CString("Bit Length"));
    pDC->TextOut(x + 200, y + 30, CString(FormatInt(m_nBitsPerSample, 3)));

    pDC->TextOut(x + 300, y + 10, CString("Total Bytes"));
    pDC->TextOut(x + 300, y + 30, CString(FormatInt(m_nDataBytes, 8)));

    pDC->TextOut(x + 400, y + 10, CString("Time Length"));
    pDC->TextOut(x + 400, y + 30, CString(FormatFixed(m_dDuration, 7, 4)));

    // A file the decoder read: its container and codec, under the facts of its PCM.
    if (!m_sDecodedFormat.empty())
        pDC->TextOut(x + 10, y + 50, CString(m_sDecodedFormat.c_str()));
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
