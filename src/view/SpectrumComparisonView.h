// The spectrum plot of one frame under several windows at once: the plot's labels,
// grid and frame, one trace per window in its own colour, and a legend of the windows'
// captions under the plot. Everything else (the record, loading, printing) is the view's.
#pragma once

#include <vector>

#include "base/AfxTypes.h"
#include "view/SonalyxView.h"
#include "view/WindowKind.h"

enum class ComparisonWindowsResult { Ok, Empty, Repeated };

class CSpectrumComparisonView : public CSonalyxView {
public:
    // All six windows, in the order of their kinds.
    CSpectrumComparisonView();

    // The windows to draw, in drawing order (the last lies on top). Kinds outside 1..5
    // are the rectangle. An empty list or a window named twice changes nothing.
    ComparisonWindowsResult SetWindows(const std::vector<int>& kinds);
    const std::vector<int>& GetWindows() const { return m_windows; }

    // Each window's trace colour, the same in every picture.
    static COLORREF TraceColor(int nWinType) { return WindowKind::TraceColor(nWinType); }

    // The header and the comparison where the view draws its header and plot; the idle
    // screen before a file is loaded.
    void OnDraw(CDC* pDC) override;
    // The plot with its top-left corner at (x, y) and the legend below it.
    void DrawComparison(CDC* pDC, int x, int y);

private:
    void DrawLegend(CDC* pDC, int x, int y);

    std::vector<int> m_windows;
};
