/*
 * Converts an averaged power spectrum to dB levels, draws them as a trace over the plain plot's
 * axes, and finds the bin under a pointer. Points reduces the bins to at most one point per pixel
 * column, and DrawTrace joins those points with whatever pen is selected. ReadOneSidedBinAt
 * searches the same columns for their highest bin, so its column rule and the one in Points have
 * to change together.
 */
#include "plot/OneSidedPlot.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "analysis/SampleFullScale.h"
#include "gdi/CDC.h"
#include "gdi/CPen.h"

namespace {

// Converting a double outside int's range is undefined, so such values are pinned to the ends. The
// negated first test also catches NaN, which becomes INT_MAX.
int ClampedInt(double v)
{
    if (!(v < static_cast<double>(INT_MAX)))
        return INT_MAX;
    if (!(v > static_cast<double>(INT_MIN)))
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

OneSidedTrace OneSidedTraceOf(const analysis::AveragedSpectrum& spectrum, double fullScale)
{
    OneSidedTrace trace;
    trace.length = spectrum.length;
    trace.sampleRateHz = spectrum.sampleRateHz;
    trace.levelsDb.reserve(spectrum.power.size());
    for (const double p : spectrum.power)
        trace.levelsDb.push_back(analysis::PowerLevelDb(p, fullScale));
    return trace;
}

std::optional<BinReading> ReadOneSidedBinAt(const PlotSettings& settings, const OneSidedTrace& trace, int x, int y)
{
    if (y < 0 || y > SpectrumPlot::kHeight || x < 0 || x > SpectrumPlot::kWidth || trace.levelsDb.empty())
        return std::nullopt;
    // Hz per pixel over Hz per bin: with a 22050 Hz axis, 44100 Hz and a length of 65536 this is
    // 64, so x = 10 covers bins 640 to 703. A zero rate or length gives a value the next check
    // rejects.
    const double binsPerPixel = settings.freqMaxHz / 512.0 / (trace.sampleRateHz / trace.length);
    if (!std::isfinite(binsPerPixel) || binsPerPixel <= 0.0)
        return std::nullopt;
    const double last = static_cast<double>(trace.levelsDb.size() - 1);
    const double first = std::ceil(x * binsPerPixel);
    const double end = std::min(std::ceil((x + 1) * binsPerPixel) - 1.0, last);
    double bin = std::round(x * binsPerPixel);
    // When bins are wider than a pixel, a column may hold none. At 0.25 bins per pixel, x = 9
    // gives first = 3 and end = 2, so the rounded bin 2 stands.
    if (first <= end) {
        bin = first;
        for (double k = first + 1; k <= end; ++k)
            if (trace.levelsDb[static_cast<std::size_t>(k)] > trace.levelsDb[static_cast<std::size_t>(bin)])
                bin = k;
    }
    if (bin > last || bin / binsPerPixel > SpectrumPlot::kWidth)
        return std::nullopt;
    BinReading reading;
    reading.bin = static_cast<int>(bin);
    reading.frequencyHz = bin * trace.sampleRateHz / trace.length;
    reading.levelDb = trace.levelsDb[static_cast<std::size_t>(bin)];
    return reading;
}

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
        // x grows with k, so the first bin past the right edge ends the trace; the negated test
        // also stops on NaN.
        if (!(x <= W))
            break;
        const double db = trace.levelsDb[k];
        // A zero bin lies on the bottom edge, as in the plain plot.
        const double level = std::isinf(db) && db < 0 ? -static_cast<double>(H) : (db * H) / m_settings.dbMax;
        // Dropped before the merge below, where a NaN could otherwise stay as the column's level.
        if (std::isnan(level))
            continue;
        const int column = static_cast<int>(x);
        // Bins arrive in rising x, so those sharing a column are adjacent and comparing with the
        // last point is enough.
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
    // Without a trace the plot keeps its labels, grid and frame.
    if (trace == nullptr)
        return;

    pen.CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* pOldPen = pDC->SelectObject(&pen);
    DrawTrace(pDC, x, y, *trace);
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
}

void OneSidedPlot::DrawTrace(CDC* pDC, int x, int y, const OneSidedTrace& trace) const
{
    std::vector<int> xs;
    std::vector<double> levels;
    Points(trace, xs, levels);
    // Writing i + 1 < size keeps an empty list from wrapping around; a single point draws nothing.
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        // The sum is formed in double and clamped afterwards, so an extreme level cannot overflow
        // int. With y = 0, a level of -40.7 lands at 40, below the top.
        pDC->MoveTo(ClampedInt(x + static_cast<double>(xs[i])), ClampedInt(y - std::trunc(levels[i])));
        pDC->LineTo(ClampedInt(x + static_cast<double>(xs[i + 1])), ClampedInt(y - std::trunc(levels[i + 1])));
    }
}
