#include "plot/PlotZoom.h"

#include <algorithm>
#include <cmath>

#include "plot/AxisMap.h"

namespace PlotZoom {
namespace {

// The narrowest ranges a zoom reaches: a part in 10^4 of the frequency range shown
// unzoomed (a decade in 10^4 on a log axis) and a tenth of a decibel.
constexpr double kMinFrequencyFraction = 1e-4;
constexpr double kMinLevelSpanDb = 0.1;
constexpr double kMaxLevelSpanDb = 1000.0;

// Positions along the frequency axis: Hz on a linear one, log Hz on a log one.
double ToAxis(const AxisMap& map, double hz) { return map.Log() ? std::log(hz) : hz; }
double FromAxis(const AxisMap& map, double v) { return map.Log() ? std::exp(v) : v; }

// The range lo..hi put within the unzoomed range, kept at least its smallest width.
PlotAxes WithFrequencies(const PlotSettings& shown, double lo, double hi)
{
    PlotSettings unzoomed = shown;
    unzoomed.axes = Unzoomed(shown.axes);
    const AxisMap full(unzoomed);
    PlotAxes axes = shown.axes;
    if (!full.Valid() || !std::isfinite(lo) || !std::isfinite(hi))
        return axes;
    const double fullLo = ToAxis(full, full.LowHz());
    const double fullHi = ToAxis(full, full.HighHz());
    const double least = (fullHi - fullLo) * kMinFrequencyFraction;
    if (hi - lo < least) {
        const double middle = (lo + hi) / 2.0;
        lo = middle - least / 2.0;
        hi = middle + least / 2.0;
    }
    // Moved, not squeezed, back within the unzoomed range; wider than it is all of it.
    if (hi - lo >= fullHi - fullLo) {
        lo = fullLo;
        hi = fullHi;
    } else if (lo < fullLo) {
        hi += fullLo - lo;
        lo = fullLo;
    } else if (hi > fullHi) {
        lo -= hi - fullHi;
        hi = fullHi;
    }
    // All of it is the unzoomed axis itself.
    const bool all = lo <= fullLo && hi >= fullHi;
    axes.freqMinHz = all ? std::nullopt : std::optional<double>(FromAxis(full, lo));
    axes.freqMaxHz = all ? std::nullopt : std::optional<double>(FromAxis(full, hi));
    return axes;
}

PlotAxes WithLevels(const PlotSettings& shown, double topDb, double bottomDb)
{
    PlotAxes axes = shown.axes;
    if (!std::isfinite(topDb) || !std::isfinite(bottomDb))
        return axes;
    double span = std::clamp(topDb - bottomDb, kMinLevelSpanDb, kMaxLevelSpanDb);
    const double middle = (topDb + bottomDb) / 2.0;
    axes.dbTop = middle + span / 2.0;
    axes.dbBottom = middle - span / 2.0;
    return axes;
}

} // namespace

PlotAxes Unzoomed(const PlotAxes& axes)
{
    PlotAxes plain;
    plain.logFrequency = axes.logFrequency;
    return plain;
}

PlotAxes ZoomFrequency(const PlotSettings& shown, double x, double factor)
{
    const AxisMap map(shown);
    if (!map.Valid() || !(factor > 0.0))
        return shown.axes;
    const double at = ToAxis(map, map.HzOfX(x));
    const double lo = ToAxis(map, map.LowHz());
    const double hi = ToAxis(map, map.HighHz());
    return WithFrequencies(shown, at - (at - lo) * factor, at + (hi - at) * factor);
}

PlotAxes ZoomLevel(const PlotSettings& shown, double y, double factor)
{
    const AxisMap map(shown);
    if (!map.Valid() || !(factor > 0.0))
        return shown.axes;
    const double at = map.DbOfY(y);
    return WithLevels(shown, at + (map.TopDb() - at) * factor, at - (at - map.BottomDb()) * factor);
}

PlotAxes ZoomToRect(const PlotSettings& shown, double x0, double y0, double x1, double y1)
{
    const AxisMap map(shown);
    if (!map.Valid())
        return shown.axes;
    PlotSettings next = shown;
    if (std::fabs(x1 - x0) >= 1.0)
        next.axes = WithFrequencies(shown, ToAxis(map, map.HzOfX(std::min(x0, x1))), ToAxis(map, map.HzOfX(std::max(x0, x1))));
    if (std::fabs(y1 - y0) >= 1.0)
        next.axes = WithLevels(next, map.DbOfY(std::min(y0, y1)), map.DbOfY(std::max(y0, y1)));
    return next.axes;
}

PlotAxes Pan(const PlotSettings& shown, double dx, double dy)
{
    const AxisMap map(shown);
    if (!map.Valid())
        return shown.axes;
    PlotSettings next = shown;
    if (dx != 0.0)
        next.axes = WithFrequencies(shown, ToAxis(map, map.HzOfX(-dx)), ToAxis(map, map.HzOfX(SpectrumPlot::kWidth - dx)));
    if (dy != 0.0)
        next.axes = WithLevels(next, map.DbOfY(-dy), map.DbOfY(SpectrumPlot::kHeight - dy));
    return next.axes;
}

} // namespace PlotZoom
