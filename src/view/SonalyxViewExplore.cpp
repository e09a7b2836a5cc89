// Direct changes of the settings beside the dialogs (keys, wheel, a dropped file) and
// the reading of one bin under the pointer. Each change is stored as the dialog's OK
// stores it, so the dialogs then open on the new values.
#include <algorithm>
#include <cmath>

#include "view/NumberFormat.h"
#include "view/SonalyxView.h"
#include "view/WindowKind.h"


void CSonalyxView::SetFftPos(int nPos)
{
    const int clamped = std::clamp(nPos, kMinFftPos, kMaxFftPos);
    if (clamped == m_nFftPos)
        return;
    m_nFftPos = clamped;
    InvalidateRect(nullptr, TRUE);
}

void CSonalyxView::StepFftPos(int nDelta)
{
    // From a position outside the range (set by no dialog) a step starts at its nearer end.
    const long long from = std::clamp<long long>(m_nFftPos, kMinFftPos, kMaxFftPos);
    SetFftPos(static_cast<int>(std::clamp<long long>(from + nDelta, kMinFftPos, kMaxFftPos)));
}

void CSonalyxView::SetWindowKind(int nWinType)
{
    if (nWinType == m_nWinType)
        return;
    m_nWinType = nWinType;
    InvalidateRect(nullptr, TRUE);
}

void CSonalyxView::StepWindowKind(int nDelta)
{
    const int from = WindowKind::Normal(m_nWinType);
    const int step = nDelta % WindowKind::kCount;
    SetWindowKind((from + step + WindowKind::kCount) % WindowKind::kCount);
}

void CSonalyxView::LoadWaveNamed(const char* path)
{
    LoadWaveAndReport(path);
    InvalidateRect(nullptr, TRUE);
}

std::optional<CSonalyxView::BinReading> CSonalyxView::BinAt(int x, int y)
{
    if (!m_bLoaded || y < kPlotTop || y > kPlotTop + SpectrumPlot::kHeight || x < kPlotLeft || x > kPlotLeft + SpectrumPlot::kWidth)
        return std::nullopt;
    const double scale = (2 * static_cast<double>(m_nSampleRate)) / m_dFreqMax;
    if (!std::isfinite(scale) || scale <= 0.0)
        return std::nullopt;
    const double bin = std::round((x - kPlotLeft) / scale);
    if (bin < 0.0 || bin > kFftLength - 1 || bin * scale > SpectrumPlot::kWidth)
        return std::nullopt;

    BinReading reading;
    reading.bin = static_cast<int>(bin);
    // The spectrum as the last paint drew it, recomputed: between paints it means nothing.
    double spectrum[kFftLength];
    MakeWindow(m_nWinType);
    Fft(AnalysedSignal(), spectrum);
    double level[kFftLength];
    SpectrumPlot(GetPlotSettings()).Levels(spectrum, level);
    reading.frequencyHz = reading.bin * static_cast<double>(m_nSampleRate) / kFftLength;
    reading.levelDb = level[reading.bin] * m_dDbMax / SpectrumPlot::kHeight;
    return reading;
}

std::string CSonalyxView::FormatBinReading(const BinReading& reading)
{
    return "bin " + std::to_string(reading.bin) + "  " + FormatFixedForDisplay(reading.frequencyHz, 2) + " Hz  " +
           FormatFixedForDisplay(reading.levelDb, 2) + " dB";
}
