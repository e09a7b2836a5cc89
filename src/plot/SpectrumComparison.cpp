/*
 * Draws one signal's spectrum under several windows in one plot, with a legend. SetWindows decides
 * which windows and in what order; that list then sets the order of both the traces and the
 * legend. Draw chooses between the idle screen, spectra computed here from the frame, and ready
 * one-sided traces, and Print runs the same Draw on the printed page. Either kind of comparison
 * lays down labels and grid first, so that the traces lie over them.
 */
#include "plot/SpectrumComparison.h"

#include "analysis/Fft256.h"
#include "analysis/WindowTable.h"
#include "gdi/CDC.h"
#include "gdi/CPen.h"
#include "plot/PrintedPage.h"

namespace {

// The legend: three rows of two entries under the frequency labels, each a short
// stroke of the trace's colour and the plot's caption for the window.
constexpr int kLegendTop = 200;  // below y
// Leaves 4 units between the 16-unit text cells of two rows.
constexpr int kLegendRowHeight = 20;
constexpr int kLegendColumnWidth = 280;
constexpr int kLegendRows = 3;
constexpr int kStrokeRow = 8;  // the middle of the view font's 16-unit cell
constexpr int kStrokeLength = 30;
constexpr int kStrokeWidth = 2;  // a colour is easier told apart on a thicker stroke
// Starts the caption 10 units after the end of the stroke.
constexpr int kCaptionOffset = 40;

} // namespace

SpectrumComparison::SpectrumComparison()
{
    for (int kind = 0; kind < WindowKind::kCount; ++kind)
        m_windows.push_back(kind);
}

// Kinds are made normal before they are compared, so two different numbers can repeat one window:
// 0 and 9 both mean the rectangle. The member is replaced only after the whole list has passed, so
// a refused list leaves the former windows in place.
ComparisonWindowsResult SpectrumComparison::SetWindows(const std::vector<int>& kinds)
{
    if (kinds.empty())
        return ComparisonWindowsResult::Empty;
    std::vector<int> normal;
    for (int kind : kinds) {
        const int k = WindowKind::Normal(kind);
        for (int seen : normal)
            if (seen == k)
                return ComparisonWindowsResult::Repeated;
        normal.push_back(k);
    }
    m_windows = normal;
    return ComparisonWindowsResult::Ok;
}

void SpectrumComparison::Draw(CDC* pDC, const ComparisonScene& scene) const
{
    if (!scene.loaded) {
        DrawIdleScreen(pDC);
        return;
    }
    DrawSignalHeader(pDC, 80, 20, scene.header);
    // A single one-sided trace is enough to switch: the frame is then not used at all.
    if (scene.oneSided.empty())
        DrawComparison(pDC, 60, 100, scene.plot, scene.frame);
    else
        DrawComparison(pDC, 60, 100, scene.plot, scene.oneSided);
}

void SpectrumComparison::Print(CDC* pDC, const ComparisonScene& scene) const
{
    PrintedPage::Draw(pDC, [&] { Draw(pDC, scene); });
}

void SpectrumComparison::DrawComparison(CDC* pDC, int x, int y, const PlotSettings& settings,
                                        const analysis::Frame& frame) const
{
    const SpectrumPlot plot(settings);
    plot.DrawFrequencyLabels(pDC, x, y);
    plot.DrawLevelLabels(pDC, x, y);
    // One pen object serves the grid and then each trace in turn.
    CPen pen;
    plot.DrawGridAndFrame(pDC, x, y, pen);

    // Every trace is the same frame: only the window changes between them.
    std::vector<double> samples = frame.samples;
    // Makes the copy exactly kBins long, to match the window table: a shorter frame is filled up
    // with zeros, a longer one cut.
    samples.resize(SpectrumPlot::kBins, 0.0);
    double spectrum[SpectrumPlot::kBins];
    double level[SpectrumPlot::kBins];
    for (int kind : m_windows) {
        const std::vector<double> window = analysis::MakeWindowTable(kind, SpectrumPlot::kBins);
        analysis::Fft256Magnitudes(samples.data(), window.data(), spectrum);
        plot.Levels(spectrum, level);
        pen.CreatePen(PS_SOLID, 1, WindowKind::TraceColor(kind));
        CPen* pOldPen = pDC->SelectObject(&pen);
        plot.DrawTrace(pDC, x, y, level);
        // The old pen goes back before DeleteObject, since GDI does not delete a pen in use; the
        // deletion in turn frees the object for the next CreatePen.
        pDC->SelectObject(pOldPen);
        pen.DeleteObject();
    }
    DrawLegend(pDC, x, y + kLegendTop);
}

void SpectrumComparison::DrawComparison(CDC* pDC, int x, int y, const PlotSettings& settings,
                                        const std::vector<OneSidedTrace>& traces) const
{
    const SpectrumPlot plot(settings.OneSided());
    plot.DrawFrequencyLabels(pDC, x, y);
    plot.DrawLevelLabels(pDC, x, y);
    CPen pen;
    plot.DrawGridAndFrame(pDC, x, y, pen);
    const OneSidedPlot oneSided(settings);
    // Traces and windows are paired by index alone, so the traces must come in the order of
    // GetWindows(). The loop ends with the shorter list.
    for (std::size_t i = 0; i < m_windows.size() && i < traces.size(); ++i) {
        pen.CreatePen(PS_SOLID, 1, WindowKind::TraceColor(m_windows[i]));
        CPen* pOldPen = pDC->SelectObject(&pen);
        oneSided.DrawTrace(pDC, x, y, traces[i]);
        pDC->SelectObject(pOldPen);
        pen.DeleteObject();
    }
    DrawLegend(pDC, x, y + kLegendTop);
}

// Fills a column of three before starting the next: entry 4 is in column 1, row 1, at x + 280 and
// y + 20.
void SpectrumComparison::DrawLegend(CDC* pDC, int x, int y) const
{
    for (std::size_t i = 0; i < m_windows.size(); ++i) {
        const int kind = m_windows[i];
        const int left = x + static_cast<int>(i / kLegendRows) * kLegendColumnWidth;
        const int top = y + static_cast<int>(i % kLegendRows) * kLegendRowHeight;
        CPen pen;
        pen.CreatePen(PS_SOLID, kStrokeWidth, WindowKind::TraceColor(kind));
        CPen* pOldPen = pDC->SelectObject(&pen);
        pDC->MoveTo(left, top + kStrokeRow);
        pDC->LineTo(left + kStrokeLength, top + kStrokeRow);
        pDC->SelectObject(pOldPen);
        pen.DeleteObject();
        pDC->TextOut(left + kCaptionOffset, top, CString(WindowKind::Caption(kind)));
    }
}
