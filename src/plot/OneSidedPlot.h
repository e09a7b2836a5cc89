// The plot of a one-sided spectrum (a long frame or an average): the plain plot's labels,
// grid and frame, and a trace of the N/2 + 1 bins on the same axes up to half the rate
// (or the full scale set below it): a bin of f Hz at f x 512 / freqMax across, its
// level in dB scaled so that dbMax spans the height. Where many bins share a pixel
// column the trace joins each column's highest level, so no peak is lost.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/WelchAverage.h"
#include "plot/BinReading.h"
#include "plot/SpectrumPlot.h"

class CDC;

struct OneSidedTrace {
    std::vector<double> levelsDb;  // bins 0 .. length / 2, minus infinity for a zero bin
    int length = 0;                // the frame length
    double sampleRateHz = 0.0;
};

// The trace of a one-sided spectrum, its levels against fullScale (a full-scale sine reads 0 dB).
OneSidedTrace OneSidedTraceOf(const analysis::AveragedSpectrum& spectrum, double fullScale);

// The bin drawn under (x, y) from the plot's top-left corner: of the bins of that pixel
// column the highest, as the trace draws it, else the nearest; none outside the plot or
// beyond the drawn part of the frequency axis.
std::optional<BinReading> ReadOneSidedBinAt(const PlotSettings& settings, const OneSidedTrace& trace, int x, int y);

class OneSidedPlot {
public:
    // The axis ends at half the rate, or at the full scale set below it.
    explicit OneSidedPlot(const PlotSettings& settings) : m_settings(settings.OneSided()) {}

    // The whole plot at (x, y), caption given, the trace (if any) in red on top.
    void Draw(CDC* pDC, int x, int y, const std::string& caption, const OneSidedTrace* trace) const;
    // The trace alone, with the pen the context holds.
    void DrawTrace(CDC* pDC, int x, int y, const OneSidedTrace& trace) const;
    // Each point of the trace: x offsets in logical units and levels positive upwards,
    // one point a bin or (for many bins a column) a pixel column.
    void Points(const OneSidedTrace& trace, std::vector<int>& xs, std::vector<double>& levels) const;

private:
    // Points on axes beyond the plain ones.
    void AxesPoints(const OneSidedTrace& trace, std::vector<int>& xs, std::vector<double>& levels) const;

    PlotSettings m_settings;
};
