#include "analysis/NoiseFloor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "analysis/ToneFitBins.h"

namespace analysis {

namespace {

constexpr double kEulerGamma = 0.57721566490153286;
// The variance of the log of a noise bin's power (pi^2 / 6), doubled for the windows'
// correlation of neighbouring bins.
constexpr double kLogVariance = 2.0 * 1.6449340668482264;
constexpr double kMargin = 1.5;  // standard errors of the line a tone must clear besides
constexpr int kLeastBins = 64;     // the bins a reading takes at least
constexpr int kLeastReach = 16;    // bins either side, at the lowest bins
constexpr int kNearBins = 32;      // the bins just below a tone that bound its noise
// Powers below the least noise by this much are taken as this, so that an exact zero
// has a logarithm; so rare in noise that it does not bias the mean.
constexpr double kLogClamp = 1e-6;

std::size_t Idx(int i) { return static_cast<std::size_t>(i); }

} // namespace

NoiseFloor::NoiseFloor(const std::vector<double>& power, int half, double least, const std::vector<FitTone>& lobesOf,
                       double binRad)
    : m_half(half), m_least(least), m_count(Idx(half + 1), 0.0), m_x(Idx(half + 1), 0.0), m_xx(Idx(half + 1), 0.0),
      m_y(Idx(half + 1), 0.0), m_xy(Idx(half + 1), 0.0)
{
    std::vector<bool> kept(Idx(half + 1), true);
    kept[0] = false;
    kept[Idx(half)] = false;
    for (const FitTone& t : lobesOf) {
        const double at = t.omega / binRad;
        const int from = std::max(0, static_cast<int>(std::ceil(at - kLobeBins)));
        const int to = std::min(half, static_cast<int>(std::floor(at + kLobeBins)));
        for (int k = from; k <= to; ++k)
            kept[Idx(k)] = false;
    }
    const double clamp = std::max(kLogClamp * least, 1e-300);
    double c = 0.0, sx = 0.0, sxx = 0.0, sy = 0.0, sxy = 0.0;
    for (int k = 0; k < half; ++k) {
        // m_*[k + 1] holds the sums over the bins below k + 1.
        if (kept[Idx(k)]) {
            const double x = std::log(static_cast<double>(k));
            const double y = std::log(std::max(power[Idx(k)], clamp));
            c += 1.0;
            sx += x;
            sxx += x * x;
            sy += y;
            sxy += x * y;
        }
        m_count[Idx(k + 1)] = c;
        m_x[Idx(k + 1)] = sx;
        m_xx[Idx(k + 1)] = sxx;
        m_y[Idx(k + 1)] = sy;
        m_xy[Idx(k + 1)] = sxy;
    }
}

double NoiseFloor::Line(int centre, double bin, int least, double margin) const
{
    int reach = std::max(kLeastReach, centre / 2);
    int lo = 0, hi = 0;
    for (;;) {
        lo = std::max(1, centre - reach);
        hi = std::min(m_half, centre + 2 * reach + 1);  // one past the last bin
        if (Sum(m_count, lo, hi) >= least || (lo == 1 && hi == m_half))
            break;
        reach *= 2;
    }
    const double n = Sum(m_count, lo, hi);
    if (!(n > 0.0))
        return -std::numeric_limits<double>::infinity();
    const double mx = Sum(m_x, lo, hi) / n;
    const double my = Sum(m_y, lo, hi) / n;
    const double vxx = Sum(m_xx, lo, hi) / n - mx * mx;
    const double vxy = Sum(m_xy, lo, hi) / n - mx * my;
    const double slope = vxx > 1e-9 ? vxy / vxx : 0.0;
    const double x = std::log(std::max(bin, 0.5));
    // The line's own uncertainty at x, for margin standard errors above it: small amid
    // many bins, large where the line reaches past them (next to DC).
    const double lever = vxx > 1e-9 ? (x - mx) * (x - mx) / vxx : 0.0;
    return my + slope * (x - mx) + margin * std::sqrt(kLogVariance * (1.0 + lever) / n);
}

double NoiseFloor::MeanPerBin(double bin) const
{
    const int centre = std::clamp(static_cast<int>(std::lround(bin)), 1, m_half);
    const double value = Line(centre, bin, kLeastBins);
    if (!std::isfinite(value))
        return m_least;
    return std::max(std::exp(value + kEulerGamma), m_least);
}

double NoiseFloor::PerBin(double bin) const
{
    const int centre = std::clamp(static_cast<int>(std::lround(bin)), 1, m_half);
    // A line through many bins reads a straight slope closely; through fewer, a bend.
    double value = std::max(Line(centre, bin, kLeastBins, kMargin), Line(centre, bin, kLeastBins / 2, kMargin));
    // Where the floor bends (hiss over a rumble) a line through it lies below the bins just
    // under the tone: the noise is never read below their mean.
    const int below = std::max(1, centre - kNearBins);
    const double near = Sum(m_count, below, centre);
    if (near >= 4.0)
        value = std::max(value, Sum(m_y, below, centre) / near);
    if (!std::isfinite(value))
        return m_least;
    return std::max(std::exp(value + kEulerGamma), m_least);
}

} // namespace analysis
