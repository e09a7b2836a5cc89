// Direct changes of the settings beside the dialogs (keys, wheel, a dropped file), the
// bin under the pointer, and the notice of every change to the windows that follow. Each change is stored as the dialog's OK
// stores it, so the dialogs then open on the new values.
#include <algorithm>
#include <cmath>

#include "analysis/SampleFullScale.h"
#include "plot/OneSidedPlot.h"
#include "view/SonalyxView.h"
#include "plot/WindowKind.h"


void CSonalyxView::SetFftPos(int nPos)
{
    const int clamped = std::clamp(nPos, kMinFftPos, kMaxFftPos);
    const bool atSample = m_longAnalysis.atSample.has_value() && !m_longAnalysis.IsAverage();
    if (clamped == m_nFftPos && !atSample)
        return;
    m_nFftPos = clamped;
    if (atSample)
        m_longAnalysis.atSample.reset();
    Changed();
}

void CSonalyxView::SetFrameAtSample(std::int64_t sample)
{
    const std::int64_t frames = SignalFrames();
    if (!m_bLoaded || frames <= 0)
        return;
    const double percent = static_cast<double>(sample) * 100.0 / static_cast<double>(frames);
    const int nearest = static_cast<int>(std::lround(std::clamp(percent, 0.0, 100.0)));
    if (m_longAnalysis.IsAverage()) {
        SetFftPos(nearest);
        return;
    }
    const std::int64_t last = std::max<std::int64_t>(0, frames - m_longAnalysis.length);
    const std::int64_t start = std::clamp<std::int64_t>(sample, 0, last);
    if (m_longAnalysis.atSample == start && m_nFftPos == nearest)
        return;
    m_longAnalysis.atSample = start;
    m_nFftPos = nearest;
    Changed();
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
    Changed();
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
    Changed();
}

std::optional<BinReading> CSonalyxView::BinAt(int x, int y) const
{
    if (!m_bLoaded)
        return std::nullopt;
    if (ShowsLongAnalysis()) {
        const std::shared_ptr<const OneSidedTrace> trace = LongTrace();
        if (trace == nullptr)
            return std::nullopt;
        return ReadOneSidedBinAt(GetPlotSettings(), *trace, x - kPlotLeft, y - kPlotTop);
    }
    return ReadBinAt(GetPlotSettings(), AnalysedSpectrum(), x - kPlotLeft, y - kPlotTop);
}

void CSonalyxView::SetPeakMarks(int count)
{
    if (count == m_nPeakMarks)
        return;
    m_nPeakMarks = count;
    Changed();
}

void CSonalyxView::SetHarmonicMarks(bool on)
{
    if (on == m_bHarmonicMarks)
        return;
    m_bHarmonicMarks = on;
    Changed();
}

void CSonalyxView::SetChangeListener(std::function<void()> listener) { m_changeListener = std::move(listener); }

void CSonalyxView::Changed()
{
    // Whatever changed, the kept trace is made again (samples may change in place).
    m_longTraceKey.reset();
    ChangedDrawingOnly();
}

void CSonalyxView::ChangedDrawingOnly()
{
    InvalidateRect(nullptr, TRUE);
    if (m_changeListener)
        m_changeListener();
}
