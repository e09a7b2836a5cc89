// The two cursors: where they are and what they read of the plot drawn.
#include <algorithm>
#include <cmath>

#include "view/SonalyxView.h"

// Keeps two optional cursor frequencies and reads the level of the displayed spectrum at each.
// CursorReadings takes its levels from the long trace or from the single frame's spectrum,
// whichever the view shows, and computes just that one. A moved cursor leaves the analysed data as
// it is, so SetCursor asks for a repaint without dropping the kept long trace.
void CSonalyxView::SetCursor(int which, std::optional<double> hz)
{
    std::optional<double>& cursor = m_cursorHz[which == kCursorB ? 1 : 0];
    if (hz && !std::isfinite(*hz))
        hz.reset();
    // NaN never equals itself, so without the reset above it would count as a change on every
    // call.
    if (cursor == hz)
        return;
    cursor = hz;
    ChangedDrawingOnly();
}

std::vector<CursorMark> CSonalyxView::CursorReadings() const
{
    std::vector<CursorMark> marks;
    if (!m_bLoaded)
        return marks;
    const std::shared_ptr<const OneSidedTrace> trace = ShowsLongAnalysis() ? LongTrace() : nullptr;
    const analysis::Spectrum spectrum = ShowsLongAnalysis() ? analysis::Spectrum{} : AnalysedSpectrum();
    for (int which : {kCursorA, kCursorB}) {
        const std::optional<double> hz = CursorHz(which);
        if (!hz)
            continue;
        CursorMark mark;
        mark.name = which == kCursorA ? 'A' : 'B';
        // Each reads the bin nearest its frequency, at the bin's own frequency.
        if (trace != nullptr && trace->length > 0 && !trace->levelsDb.empty()) {
            const double binHz = trace->sampleRateHz / trace->length;
            const double bin = std::clamp(std::round(*hz / binHz), 0.0, static_cast<double>(trace->levelsDb.size() - 1));
            mark.frequencyHz = bin * binHz;
            mark.levelDb = trace->levelsDb[static_cast<std::size_t>(bin)];
        } else if (!spectrum.magnitudes.empty() && m_nSampleRate > 0) {
            const double binHz = static_cast<double>(m_nSampleRate) / kFftLength;
            const double bin = std::clamp(std::round(*hz / binHz), 0.0, static_cast<double>(kFftLength - 1));
            // At 44100 Hz and length 256 a bin is about 172.27 Hz wide, so a cursor at 1000 Hz
            // reads bin 6 and reports about 1033.6 Hz.
            mark.frequencyHz = bin * binHz;
            const double magnitude = spectrum.magnitudes[static_cast<std::size_t>(bin)];
            // Zero has no finite logarithm, so it is reported as -m_dDbMax.
            mark.levelDb = magnitude == 0.0 ? -m_dDbMax : SpectrumPlot::MagnitudeDb(magnitude, m_nBitsPerSample);
        } else {
            continue;
        }
        marks.push_back(mark);
    }
    return marks;
}
