/*
 * Draws a one-sided spectrum as a trace and reads single bins back from a pixel position.
 * OneSidedTraceOf converts averaged power to levels in dB, and both the drawing and the reading
 * take that trace. Points reduces the bins to one point per pixel column, the highest level in it,
 * and hands over to AxesPoints when the axes are not plain; DrawTrace joins the points.
 * ReadOneSidedBinAt likewise prefers the highest bin of the column, so a reading matches the peak
 * seen there.
 */
#include "plot/OneSidedPlot.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "analysis/SampleFullScale.h"
#include "plot/AxisMap.h"
#include "gdi/CDC.h"
#include "gdi/CPen.h"

namespace {

// Converting an out-of-range double to int is undefined, so the limits are tested first. NaN fails
// the first test and becomes INT_MAX.
int ClampedInt(double v)
{
    if (!(v < static_cast<double>(INT_MAX)))
        return INT_MAX;
    if (!(v > static_cast<double>(INT_MIN)))
        return INT_MIN;
    return static_cast<int>(v);
}

// A point of the trace in its pixel column: a column's first, or its highest level so far.
void AddToColumn(std::vector<int>& xs, std::vector<double>& levels, int column, double level)
{
    // Only the last column is compared, so callers must add points from left to right.
    if (!xs.empty() && xs.back() == column) {
        levels.back() = std::max(levels.back(), level);
        return;
    }
    xs.push_back(column);
    levels.push_back(level);
}

// The highest bin drawn in column x, else the bin nearest the column's frequency.
std::optional<BinReading> ReadOneSidedOnAxes(const PlotSettings& settings, const OneSidedTrace& trace, int x)
{
    const AxisMap map(settings);
    if (!map.Valid() || trace.length <= 0 || !(trace.sampleRateHz > 0.0))
        return std::nullopt;
    const double binHz = trace.sampleRateHz / trace.length;
    // Needs a non-empty trace, which ReadOneSidedBinAt checks before calling; size() - 1 would
    // wrap around otherwise.
    const double last = static_cast<double>(trace.levelsDb.size() - 1);
    // The column owns the bins from its left edge up to, but not including, the next column's
    // edge.
    const double first = std::max(0.0, std::ceil(map.HzOfX(x) / binHz));
    const double end = std::min(std::ceil(map.HzOfX(x + 1) / binHz) - 1.0, last);
    double bin = std::round(map.HzOfX(x) / binHz);
    // The first bin replaces the nearest one without comparing levels, since the nearest may lie
    // beyond the trace and must not be used as an index.
    for (double k = first; k <= end; ++k)
        if (k == first || trace.levelsDb[static_cast<std::size_t>(k)] > trace.levelsDb[static_cast<std::size_t>(bin)])
            bin = k;
    // Catches a nearest bin that is NaN or past the end when the column holds no bin of its own.
    if (!(bin >= 0.0) || bin > last)
        return std::nullopt;
    BinReading reading;
    reading.bin = static_cast<int>(bin);
    reading.frequencyHz = bin * binHz;
    reading.levelDb = trace.levelsDb[static_cast<std::size_t>(bin)];
    return reading;
}

} // namespace

OneSidedTrace OneSidedTraceOf(const analysis::AveragedSpectrum& spectrum, double fullScale)
{
    OneSidedTrace trace;
    trace.length = spectrum.length;
    trace.sampleRateHz = spectrum.sampleRateHz;
    // Bin order is kept: index k stands for the frequency k x sampleRateHz / length.
    trace.levelsDb.reserve(spectrum.power.size());
    for (const double p : spectrum.power)
        trace.levelsDb.push_back(analysis::PowerLevelDb(p, fullScale));
    return trace;
}

std::optional<BinReading> ReadOneSidedBinAt(const PlotSettings& shown, const OneSidedTrace& trace, int x, int y)
{
    const PlotSettings settings = shown.OneSided();
    if (y < 0 || y > SpectrumPlot::kHeight || x < 0 || x > SpectrumPlot::kWidth || trace.levelsDb.empty())
        return std::nullopt;
    if (!settings.axes.IsPlain())
        return ReadOneSidedOnAxes(settings, trace, x);
    // With a full scale of 20480 Hz a pixel spans 40 Hz; at 48000 Hz and a length of 4800 a bin is
    // 10 Hz, giving 4 bins per pixel. Column 25 then owns bins 100 to 103.
    const double binsPerPixel = settings.freqMaxHz / 512.0 / (trace.sampleRateHz / trace.length);
    if (!std::isfinite(binsPerPixel) || binsPerPixel <= 0.0)
        return std::nullopt;
    const double last = static_cast<double>(trace.levelsDb.size() - 1);
    const double first = std::ceil(x * binsPerPixel);
    const double end = std::min(std::ceil((x + 1) * binsPerPixel) - 1.0, last);
    // Stands when the column holds no bin. At 0.25 bins per pixel column 5 lies at 1.25, where
    // first is 2 and end is 1, so bin 1 is read.
    double bin = std::round(x * binsPerPixel);
    if (first <= end) {
        bin = first;
        for (double k = first + 1; k <= end; ++k)
            if (trace.levelsDb[static_cast<std::size_t>(k)] > trace.levelsDb[static_cast<std::size_t>(bin)])
                bin = k;
    }
    // The nearest bin can lie past the trace's end or right of the plot, where nothing is drawn to
    // read.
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
    if (!m_settings.axes.IsPlain()) {
        AxesPoints(trace, xs, levels);
        return;
    }
    const int H = SpectrumPlot::kHeight;
    const int W = SpectrumPlot::kWidth;
    const double perHz = 512.0 / m_settings.freqMaxHz;
    const double binHz = trace.sampleRateHz / trace.length;
    for (std::size_t k = 0; k < trace.levelsDb.size(); ++k) {
        const double x = static_cast<double>(k) * binHz * perHz;
        // Positions rise with k, so the first one beyond the plot ends the trace; a NaN position
        // ends it as well.
        if (!(x <= W))
            break;
        // Levels scale to signed heights measured from the top edge: -50 dB with a dbMax of 100
        // becomes -H / 2, which DrawTrace subtracts from y to land halfway down.
        const double db = trace.levelsDb[k];
        // A zero bin lies on the bottom edge, as in the plain plot.
        const double level = std::isinf(db) && db < 0 ? -static_cast<double>(H) : (db * H) / m_settings.dbMax;
        if (std::isnan(level))
            continue;
        AddToColumn(xs, levels, static_cast<int>(x), level);
    }
}

void OneSidedPlot::AxesPoints(const OneSidedTrace& trace, std::vector<int>& xs, std::vector<double>& levels) const
{
    const AxisMap map(m_settings);
    if (!map.Valid() || trace.length <= 0)
        return;
    const double W = SpectrumPlot::kWidth;
    const double H = SpectrumPlot::kHeight;
    const double binHz = trace.sampleRateHz / trace.length;
    // Only the bins within the axis: the first and last of them found, not searched for.
    const double lowBin = std::max(0.0, std::floor(map.LowHz() / binHz));
    // Subtracted as a double, so an empty trace gives -1 and fails the range test below instead of
    // wrapping around.
    const double highBin = std::min(static_cast<double>(trace.levelsDb.size()) - 1.0, std::ceil(map.HighHz() / binHz));
    if (!(lowBin <= highBin))
        return;
    // A column's bins in one block: its highest level found without placing each bin,
    // so a frame of 2^20 points costs a comparison a bin, not a logarithm.
    const auto last = static_cast<std::size_t>(highBin);
    for (auto k = static_cast<std::size_t>(lowBin); k <= last;) {
        const double x = map.XOfHz(static_cast<double>(k) * binHz);
        // Rounding down may start a bin left of the axis, and 0 Hz may have no finite position;
        // such bins are passed one by one.
        if (!(x >= 0.0)) {
            ++k;
            continue;
        }
        if (x > W)
            break;
        const int column = static_cast<int>(x);
        std::size_t end = k;
        const double nextHz = map.HzOfX(column + 1.0);
        // Only a column reaching past the next bin needs a block; otherwise end stays at k, so the
        // loop still advances by one.
        if (std::isfinite(nextHz) && nextHz / binHz > static_cast<double>(k) + 1.0) {
            // The last bin before the next column: an edge at 7.3 bins gives 7, while one at
            // exactly 7 gives 6, as bin 7 belongs to the next column.
            end = std::min(last, static_cast<std::size_t>(std::ceil(nextHz / binHz)) - 1);
            // Rounding may put the block's last bin a column on: it waits for the next.
            while (end > k && static_cast<int>(map.XOfHz(static_cast<double>(end) * binHz)) > column)
                --end;
        }
        double db = -HUGE_VAL;
        // Tells a column of NaN levels, which gets no point, from one of zero bins, which is drawn
        // on the bottom edge.
        bool any = false;
        for (std::size_t j = k; j <= end; ++j) {
            const double v = trace.levelsDb[j];
            if (std::isnan(v))
                continue;
            any = true;
            db = std::max(db, v);
        }
        k = end + 1;
        if (!any)
            continue;
        // A zero bin lies on the bottom edge; every level is held within the plot.
        const double level = std::isinf(db) && db < 0 ? -H : -std::clamp(map.YOfDb(db), 0.0, H);
        if (!std::isnan(level))
            AddToColumn(xs, levels, column, level);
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
    // Without a trace the labels, caption, grid and frame still appear.
    if (trace == nullptr)
        return;

    pen.CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* pOldPen = pDC->SelectObject(&pen);
    DrawTrace(pDC, x, y, *trace);
    // The old pen goes back first, because a pen still selected must not be deleted.
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
}

void OneSidedPlot::DrawTrace(CDC* pDC, int x, int y, const OneSidedTrace& trace) const
{
    std::vector<int> xs;
    std::vector<double> levels;
    Points(trace, xs, levels);
    // Adding 1 to i rather than subtracting from size() keeps an empty list from wrapping; a
    // single point draws nothing.
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        // Levels are zero or negative below the top edge, so subtracting them moves down. The sums
        // stay in double until ClampedInt, as a plain-axis level has no limit of its own.
        pDC->MoveTo(ClampedInt(x + static_cast<double>(xs[i])), ClampedInt(y - std::trunc(levels[i])));
        pDC->LineTo(ClampedInt(x + static_cast<double>(xs[i + 1])), ClampedInt(y - std::trunc(levels[i + 1])));
    }
}
