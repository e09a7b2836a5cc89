#include "analysis/WindowFigures.h"

#include <cmath>
#include <vector>

namespace {

constexpr int kOversampling = 64;  // grid step 1/64 bin: two decimals of a width or level hold
constexpr int kMinLength = 32;    // fewer bins leave no octave of side lobes to measure
constexpr int kMaxLength = 4096;   // the direct transform costs n * n * 32 products

double Db(double ratio) { return 20.0 * std::log10(ratio); }

// |W(f)| on the grid f = k / kOversampling bins, k = 0 .. n * kOversampling / 2: the
// window's transform zero-padded to 64 times its length, evaluated directly.
std::vector<double> Magnitudes(const double* w, int n)
{
    const std::size_t m = static_cast<std::size_t>(n) * kOversampling;
    const double pi = std::acos(-1.0);
    std::vector<double> cosTable(m), sinTable(m);
    for (std::size_t i = 0; i < m; ++i) {
        const double theta = (2.0 * pi * static_cast<double>(i)) / static_cast<double>(m);
        cosTable[i] = std::cos(theta);
        sinTable[i] = std::sin(theta);
    }
    std::vector<double> mag(m / 2 + 1);
    for (std::size_t k = 0; k <= m / 2; ++k) {
        double re = 0.0, im = 0.0;
        std::size_t idx = 0;  // k * i mod m, stepped to avoid the product
        for (int i = 0; i < n; ++i) {
            re += w[i] * cosTable[idx];
            im -= w[i] * sinTable[idx];
            idx += k;
            if (idx >= m)
                idx -= m;
        }
        mag[k] = std::hypot(re, im);
    }
    return mag;
}

// The grid position (in grid steps) where the level first falls to dropDb below the
// peak, interpolated linearly in dB between the two grid points around it; empty when
// the level stays above that before end.
std::optional<double> Crossing(const std::vector<double>& db, double dropDb, std::size_t end)
{
    for (std::size_t k = 1; k <= end; ++k)
        if (db[k] <= -dropDb)
            return static_cast<double>(k - 1) + (db[k - 1] + dropDb) / (db[k - 1] - db[k]);
    return std::nullopt;
}

struct Peak {
    double bin;
    double db;
};

// A local maximum refined by the parabola through it and its neighbours (in dB).
Peak RefinedPeak(const std::vector<double>& db, std::size_t k)
{
    const double a = db[k - 1], b = db[k], c = db[k + 1];
    const double denom = a - 2.0 * b + c;
    const double offset = denom < 0.0 ? 0.5 * (a - c) / denom : 0.0;
    return {(static_cast<double>(k) + offset) / kOversampling, b - 0.25 * (a - c) * offset};
}

} // namespace

std::optional<WindowFigures> WindowFigures::Compute(const double* w, int n)
{
    if (w == nullptr || n < kMinLength || n > kMaxLength)
        return std::nullopt;
    double sum = 0.0, sumSquares = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(w[i]))
            return std::nullopt;
        sum += w[i];
        sumSquares += w[i] * w[i];
    }
    if (!(sum > 0.0))
        return std::nullopt;

    const std::vector<double> mag = Magnitudes(w, n);
    // The main lobe runs from DC to the first null: the first grid point below both neighbours.
    std::size_t null = 1;
    while (null + 1 < mag.size() && !(mag[null] <= mag[null - 1] && mag[null] < mag[null + 1]))
        ++null;
    if (null + 1 >= mag.size())
        return std::nullopt;
    double peak = 0.0;
    for (std::size_t k = 0; k <= null; ++k)
        peak = std::fmax(peak, mag[k]);
    if (!(peak > 0.0))
        return std::nullopt;
    std::vector<double> db(mag.size());
    for (std::size_t k = 0; k < mag.size(); ++k)
        db[k] = mag[k] > 0.0 ? Db(mag[k] / peak) : -400.0;

    WindowFigures f;
    f.coherentGain = sum / n;
    f.coherentGainDb = Db(f.coherentGain);
    f.enbwBins = n * sumSquares / (sum * sum);
    f.scallopingLossDb = -db[kOversampling / 2];
    // The transform of a real window is even in f, so a width is twice its half-width.
    const std::optional<double> half3Db = Crossing(db, 3.0, null);
    const std::optional<double> half6Db = Crossing(db, 6.0, null);
    if (!half3Db || !half6Db)
        return std::nullopt;
    f.bandwidth3DbBins = 2.0 * *half3Db / kOversampling;
    f.bandwidth6DbBins = 2.0 * *half6Db / kOversampling;

    // Side-lobe peaks, then their upper envelope: the peaks that stand above every peak
    // further out. The envelope drops the shallow ripples between two close nulls (as
    // in the Bartlett window, a product of two slightly different kernels).
    std::vector<Peak> lobes;
    for (std::size_t k = null + 1; k + 1 < db.size(); ++k)
        if (db[k] > db[k - 1] && db[k] >= db[k + 1])
            lobes.push_back(RefinedPeak(db, k));
    std::vector<Peak> envelope;
    for (auto p = lobes.rbegin(); p != lobes.rend(); ++p)
        if (envelope.empty() || p->db > envelope.back().db)
            envelope.push_back(*p);
    if (envelope.empty())
        return std::nullopt;
    f.highestSidelobeDb = envelope.back().db;

    // Fall-off: least-squares slope of the envelope's dB over log2 of its bins between
    // n/32 and n/8 (8 to 32 of 256): past the near side lobes, short of where the sampled
    // transform bends towards its mirror image at half the sampling rate.
    const double lo = n / 32.0, hi = n / 8.0;
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    int count = 0;
    for (const Peak& p : envelope) {
        if (p.bin < lo || p.bin > hi)
            continue;
        const double x = std::log2(p.bin);
        sx += x;
        sy += p.db;
        sxx += x * x;
        sxy += x * p.db;
        ++count;
    }
    const double spread = count * sxx - sx * sx;
    if (count < 2 || !(spread > 0.0))
        return std::nullopt;
    f.sidelobeFalloffDbPerOctave = (count * sxy - sx * sy) / spread;
    return f;
}
