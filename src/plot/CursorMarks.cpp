/*
 * Converts between frequencies and plot positions, and draws the cursors with a line of readings.
 * DrawCursorMarks places each cursor through PlotXOfHz, then writes the text CursorSummary builds
 * from the same marks. The summary covers every mark, including those whose line falls outside the
 * plot, so zooming never loses a reading.
 */
#include "plot/CursorMarks.h"

#include "gdi/CDC.h"
#include "gdi/CPen.h"
#include "plot/AxisMap.h"
#include "plot/NumberFormat.h"

namespace {

constexpr COLORREF kColourA = RGB(0, 128, 0);
constexpr COLORREF kColourB = RGB(160, 0, 160);
constexpr int kNameInset = 3;
constexpr int kSummaryRise = 18;  // the summary's top above the plot's bottom edge

std::string Reading(const CursorMark& m)
{
    return std::string(1, m.name) + " " + FormatFixedForDisplay(m.frequencyHz, 2) + " Hz " + FormatFixedForDisplay(m.levelDb, 2) +
           " dB";
}

} // namespace

double PlotXOfHz(const PlotSettings& settings, double hz)
{
    if (!settings.axes.IsPlain())
        return AxisMap(settings).XOfHz(hz);
    // With a full scale of 20480 Hz, 1000 Hz lies at 25. PlotHzOfX inverts this, so the two must
    // change together.
    return hz * 512.0 / settings.freqMaxHz;
}

double PlotHzOfX(const PlotSettings& settings, double x)
{
    if (!settings.axes.IsPlain())
        return AxisMap(settings).HzOfX(x);
    return x * settings.freqMaxHz / 512.0;
}

std::string CursorSummary(const std::vector<CursorMark>& marks)
{
    std::string text;
    for (const CursorMark& m : marks)
        text += (text.empty() ? "" : "  ") + Reading(m);
    // The difference is the second mark minus the first in vector order, whatever their names, and
    // other counts get none.
    if (marks.size() == 2)
        text += "  Δf " + FormatFixedForDisplay(marks[1].frequencyHz - marks[0].frequencyHz, 2) + " Hz  ΔdB " +
                FormatFixedForDisplay(marks[1].levelDb - marks[0].levelDb, 2) + " dB";
    return text;
}

void DrawCursorMarks(CDC* pDC, int x, int y, const PlotSettings& settings, const std::vector<CursorMark>& marks)
{
    if (marks.empty())
        return;
    for (const CursorMark& m : marks) {
        const double at = PlotXOfHz(settings, m.frequencyHz);
        // Written as a negated range so that a NaN position is skipped too, before the cast to
        // int.
        if (!(at >= 0.0 && at <= SpectrumPlot::kWidth))
            continue;  // zoomed away from it: only its reading is left
        const int cx = x + static_cast<int>(at);
        CPen pen;
        pen.CreatePen(PS_DOT, 1, m.name == 'A' ? kColourA : kColourB);
        CPen* previous = pDC->SelectObject(&pen);
        pDC->MoveTo(cx, y);
        pDC->LineTo(cx, y + SpectrumPlot::kHeight);
        // The pen must leave the context before it is deleted.
        pDC->SelectObject(previous);
        pen.DeleteObject();
        pDC->TextOut(cx + kNameInset, y + kNameInset, CString(std::string(1, m.name)));
    }
    pDC->TextOut(x + kNameInset, y + SpectrumPlot::kHeight - kSummaryRise, CString(CursorSummary(marks)));
}
