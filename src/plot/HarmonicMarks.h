// Harmonic marks: a small marker on each harmonic 2f .. Hf of the frame's fundamental with
// its level against the fundamental, and the measurement's THD, THD+N, SNR and SINAD in
// one line at the plot's top, on screen, on paper and in files.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "analysis/DistortionMeasurement.h"
#include "plot/LabelPlacement.h"
#include "plot/SpectrumPlot.h"

class CDC;

class HarmonicMarks {
public:
    static constexpr int kHarmonics = 10;
    static constexpr int kLabelHeight = 16;

    explicit HarmonicMarks(const PlotSettings& settings) : m_settings(settings) {}

    // The marks of the reading in the plot whose top-left corner is (x, y); levelAt gives
    // the plotted level (dB) at a frequency, where the marker sits. Labels keep off each
    // other, the summary line, the trace of spectrum's kBins magnitudes (none: no trace)
    // and the peak marks placed beside them.
    void Draw(CDC* pDC, int x, int y, const analysis::DistortionReading& reading,
              const std::function<double(double)>& levelAt, const double* spectrum = nullptr,
              const std::vector<LabelPlacement::Place>& peaks = {}) const;
    // Where the markers and their labels go, as Draw draws them.
    std::vector<LabelPlacement::Place> Place(CDC* pDC, int x, int y, const analysis::DistortionReading& reading,
                                             const std::function<double(double)>& levelAt, const double* spectrum,
                                             const std::vector<LabelPlacement::Place>& peaks) const;
    // The summary line's top-left corner in the plot at (x, y), and the rectangle its text
    // takes in pDC's font.
    static POINT SummaryAt(int x, int y);
    static RECT SummaryRect(CDC* pDC, int x, int y, const analysis::DistortionReading& reading);
    static std::string FormatLabel(const analysis::HarmonicReading& harmonic);
    static std::string FormatSummary(const analysis::DistortionReading& reading);

private:
    PlotSettings m_settings;
};
