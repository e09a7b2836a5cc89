// Peak marks: a small marker on each of the strongest tones' peaks and its
// "1000.00 Hz  −21.07 dBFS" beside it, kept inside the plot, on screen, on paper and in files.
#pragma once

#include <string>
#include <vector>

#include "analysis/ToneEstimator.h"
#include "plot/LabelPlacement.h"
#include "plot/SpectrumPlot.h"

class CDC;

class PeakMarks {
public:
    static constexpr int kMaxPeakMarks = 4;
    // How far a label may sit from its marker, in label heights.
    static constexpr int kPeakLabelReach = LabelPlacement::kLabelReach;

    // Where a tone's marker tip and label go in the plot at (x, y); an empty label was
    // left out for want of a free place.
    using Place = LabelPlacement::Place;

    // spectrum: the plot's kBins magnitudes, whose trace the labels keep off; none: no trace.
    explicit PeakMarks(const PlotSettings& settings, const double* spectrum = nullptr)
        : m_settings(settings), m_spectrum(spectrum)
    {
    }

    // The marks of tones in the plot whose top-left corner is (x, y); where they went.
    // reserved: rectangles the labels keep off as well (another mark's text).
    std::vector<Place> DrawPeakMarks(CDC* pDC, int x, int y, const std::vector<ToneEstimate>& tones,
                                     const std::vector<RECT>& reserved = {}) const;
    static std::string FormatPeakLabel(const ToneEstimate& tone);
    // The label's texts from the longest to the shortest, tried in that order.
    static std::vector<std::string> PeakLabelForms(const ToneEstimate& tone);
    // A label sits beside its marker, off the trace, every marker and every label placed
    // before it; where no place is free, a shorter form is tried and then the label is
    // left out. Extents are measured in pDC's font.
    std::vector<Place> PlacePeakMarks(CDC* pDC, int x, int y, const std::vector<ToneEstimate>& tones,
                                      const std::vector<RECT>& reserved = {}) const;
    // The same with the view's font, measured as a context without a surface measures it.
    std::vector<Place> PlacePeakMarks(int x, int y, const std::vector<ToneEstimate>& tones) const;

private:
    PlotSettings m_settings;
    const double* m_spectrum;
};
