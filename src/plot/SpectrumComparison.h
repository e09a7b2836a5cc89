// The spectrum plot of one frame under several windows at once: the plot's labels,
// grid and frame, one trace per window in its own colour, and a legend of the windows'
// captions under the plot. It draws a scene it is given: it holds no signal of its own.
#pragma once

#include <vector>

#include "analysis/Frame.h"
#include "base/AfxTypes.h"
#include "plot/OneSidedPlot.h"
#include "plot/SignalHeader.h"
#include "plot/SpectrumPlot.h"
#include "plot/WindowKind.h"

class CDC;

enum class ComparisonWindowsResult { Ok, Empty, Repeated };

// What the comparison shows of a signal: nothing yet (the idle screen), or its header's
// facts, the plot's settings and the frame at the position.
struct ComparisonScene {
    bool loaded = false;
    HeaderFacts header;
    PlotSettings plot;
    int fftPos = 0;  // percent: where the frame was taken
    analysis::Frame frame;
    // With long frames or averages: each window's one-sided spectrum, in drawing order,
    // drawn in place of the frame's 256 bins.
    std::vector<OneSidedTrace> oneSided;
};

class SpectrumComparison {
public:
    // All six windows, in the order of their kinds.
    SpectrumComparison();

    // The windows to draw, in drawing order (the last lies on top). Kinds outside 1..5
    // are the rectangle. An empty list or a window named twice changes nothing.
    ComparisonWindowsResult SetWindows(const std::vector<int>& kinds);
    const std::vector<int>& GetWindows() const { return m_windows; }

    // Each window's trace colour, the same in every picture.
    static COLORREF TraceColor(int nWinType) { return WindowKind::TraceColor(nWinType); }

    // The header and the comparison where the view draws its header and plot; the idle
    // screen before a signal is loaded.
    void Draw(CDC* pDC, const ComparisonScene& scene) const;
    // The same on the printed page's mapping and font.
    void Print(CDC* pDC, const ComparisonScene& scene) const;
    // The plot with its top-left corner at (x, y) and the legend below it.
    void DrawComparison(CDC* pDC, int x, int y, const PlotSettings& settings, const analysis::Frame& frame) const;
    // The same with one one-sided trace per window.
    void DrawComparison(CDC* pDC, int x, int y, const PlotSettings& settings, const std::vector<OneSidedTrace>& traces) const;

private:
    void DrawLegend(CDC* pDC, int x, int y) const;

    std::vector<int> m_windows;
};
