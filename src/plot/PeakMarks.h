// Peak marks: a small marker on each of the strongest tones' peaks and its
// "1000.00 Hz  −21.07 dBFS", kept inside the plot, on screen, on paper and in files.
#pragma once

#include <string>
#include <vector>

#include "analysis/ToneEstimator.h"
#include "plot/SpectrumPlot.h"

class CDC;

class PeakMarks {
public:
    static constexpr int kMaxPeakMarks = 4;
    static constexpr int kPeakLabelWidth = 200;  // holds the label in the view and the print font
    static constexpr int kPeakLabelHeight = 16;

    // Where a tone's marker tip and label go in the plot at (x, y).
    struct Place {
        int markerX = 0, markerY = 0;
        int labelX = 0, labelY = 0;
    };

    explicit PeakMarks(const PlotSettings& settings) : m_settings(settings) {}

    // The marks of tones in the plot whose top-left corner is (x, y).
    void DrawPeakMarks(CDC* pDC, int x, int y, const std::vector<ToneEstimate>& tones) const;
    static std::string FormatPeakLabel(const ToneEstimate& tone);
    // Labels placed earlier (in order) are not overlapped while the plot has room.
    std::vector<Place> PlacePeakMarks(int x, int y, const std::vector<ToneEstimate>& tones) const;

private:
    PlotSettings m_settings;
};
