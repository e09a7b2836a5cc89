/*
 * Draws a one-sided spectrum as a red line over the plain plot's grid and labels. Draw lets
 * SpectrumPlot paint the surroundings, then has Points reduce the trace to at most one point per
 * whole column, and joins those points.
 */
#include "view/OneSidedPlot.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "gdi/CDC.h"
#include "gdi/CPen.h"

namespace {

// Both tests are negated so that NaN fails the first and gives INT_MAX; casting NaN or an
// out-of-range double to int is undefined.
int ClampedInt(double v)
{
    if (!(v < static_cast<double>(INT_MAX)))
        return INT_MAX;
    if (!(v > static_cast<double>(INT_MIN)))
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

// Bin k lands at k * rate / length * 512 / freqMaxHz. At 44100 Hz, with a full scale of 44100 and
// 65536 points, 128 bins share a column; the strongest is kept, so a narrow peak survives.
void OneSidedPlot::Points(const OneSidedTrace& trace, std::vector<int>& xs, std::vector<double>& levels) const
{
    xs.clear();
    levels.clear();
    const int H = SpectrumPlot::kHeight;
    const int W = SpectrumPlot::kWidth;
    const double perHz = 512.0 / m_settings.freqMaxHz;
    const double binHz = trace.sampleRateHz / trace.length;
    for (std::size_t k = 0; k < trace.levelsDb.size(); ++k) {
        const double x = static_cast<double>(k) * binHz * perHz;
        if (!(x <= W))
            break;
        // Level 0 is the top edge and negative levels lie below it: -80 dB with a dbMax of 160
        // gives -kHeight / 2.
        const double db = trace.levelsDb[k];
        // A zero bin lies on the bottom edge, as in the plain plot.
        const double level = std::isinf(db) && db < 0 ? -static_cast<double>(H) : (db * H) / m_settings.dbMax;
        if (std::isnan(level))
            continue;
        const int column = static_cast<int>(x);
        if (!xs.empty() && xs.back() == column) {
            levels.back() = std::max(levels.back(), level);
            continue;
        }
        xs.push_back(column);
        levels.push_back(level);
    }
}

void OneSidedPlot::Draw(CDC* pDC, int x, int y, const std::string& caption, const OneSidedTrace* trace) const
{
    const SpectrumPlot plot(m_settings);
    plot.DrawFrequencyLabels(pDC, x, y);
    pDC->TextOut(x + 200, y - 25, CString(caption));
    plot.DrawLevelLabels(pDC, x, y);
    CPen pen;
    plot.DrawGridAndFrame(pDC, x, y, pen);
    if (trace == nullptr)
        return;

    pen.CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* pOldPen = pDC->SelectObject(&pen);
    std::vector<int> xs;
    std::vector<double> levels;
    Points(*trace, xs, levels);
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        pDC->MoveTo(ClampedInt(x + static_cast<double>(xs[i])), ClampedInt(y - std::trunc(levels[i])));
        pDC->LineTo(ClampedInt(x + static_cast<double>(xs[i + 1])), ClampedInt(y - std::trunc(levels[i + 1])));
    }
    // The old pen goes back first, as GDI does not delete a pen that is still selected.
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
}
