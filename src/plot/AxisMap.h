// Where a frequency and a level lie on a plot with axes beyond the plain ones, in logical
// units from the plot's top-left corner, and back: the one mapping the trace, the labels,
// the marks and the reading under the pointer share.
#pragma once

#include <string>
#include <vector>

#include "plot/SpectrumPlot.h"

// 1, 2 and 5 of every decade from lowHz to highHz (both above 0), within them.
std::vector<double> LogFrequencyTicks(double lowHz, double highHz);

class AxisMap {
public:
    explicit AxisMap(const PlotSettings& settings);

    // Whether the edges make an axis (finite, ordered, above 0 Hz on a log axis).
    bool Valid() const { return m_valid; }
    double LowHz() const { return m_lowHz; }
    double HighHz() const { return m_highHz; }
    double TopDb() const { return m_topDb; }
    double BottomDb() const { return m_bottomDb; }
    bool Log() const { return m_log; }

    // 0 at the left edge, SpectrumPlot::kWidth at the right; beyond them off the axis.
    double XOfHz(double hz) const;
    double HzOfX(double x) const;
    // 0 at the top edge, SpectrumPlot::kHeight at the bottom.
    double YOfDb(double db) const;
    double DbOfY(double y) const;

    // The frequencies of the axis's ticks: 1-2-5 per decade on a log axis, tenths of the
    // range on a linear one, each within the edges.
    std::vector<double> FrequencyTicks() const;
    // A tick's label: "50", "200", "1k", "2.5k", "20k".
    static std::string FrequencyLabel(double hz);

private:
    bool m_log = false;
    double m_lowHz = 0.0;
    double m_highHz = 0.0;
    double m_topDb = 0.0;
    double m_bottomDb = 0.0;
    bool m_valid = false;
};
