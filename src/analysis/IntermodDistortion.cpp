/*
 * Measures intermodulation by finding the two strongest tones, listing the products the chosen
 * standard counts, and fitting the amplitudes of tones and products together. Products too near 0
 * Hz, or components too near each other, end the measurement with an error before the fit;
 * products too near or above half the rate are listed but not fitted. The fitted amplitudes come
 * back in the order the frequencies went in, and the products are matched to them by that order.
 * They are then summed per order, divided by the reference and combined into one figure.
 */
#include "analysis/IntermodDistortion.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "analysis/Cholesky.h"
#include "analysis/CosSinTable.h"
#include "analysis/DotProduct.h"
#include "analysis/ToneEstimator.h"
#include "analysis/WindowTable.h"

namespace analysis {

namespace {

constexpr int kBlackmanHarris = 4;   // the fit's weights: side lobes 92 dB down
constexpr int kLocateTones = 6;      // tones the readout is asked for, the two strongest taken
// Also the least distance a fitted product keeps from 0 Hz and from half the rate.
constexpr double kResolvedBins = 8.0;  // a product this many bins from a tone is its own
constexpr int kSmpteOrders = 3;     // sidebands f2 +- n f1, n = 1..3: orders 2 to 4

std::size_t Idx(int i) { return static_cast<std::size_t>(i); }

struct Wanted {
    std::string name;
    int order;
    double frequencyHz;
};

// Leaves out a factor of 1: "f1", then "2f1".
std::string Multiple(int n, const char* f) { return (n == 1 ? std::string() : std::to_string(n)) + f; }

// The products the standard counts, in its order.
std::vector<Wanted> ProductsOf(ImdStandard standard, double f1, double f2)
{
    // Products of equal order must stay next to each other, because MeasureImd starts a new ratio
    // whenever the order changes. For SMPTE with 60 and 7000 Hz the list runs 6940, 7060, 6880,
    // 7120, 6820, 7180.
    std::vector<Wanted> out;
    switch (standard) {
    case ImdStandard::kSmpte:
        for (int n = 1; n <= kSmpteOrders; ++n) {
            out.push_back({"f2-" + Multiple(n, "f1"), n + 1, f2 - n * f1});
            out.push_back({"f2+" + Multiple(n, "f1"), n + 1, f2 + n * f1});
        }
        break;
    case ImdStandard::kCcif:
        out.push_back({"f2-f1", 2, f2 - f1});
        break;
    case ImdStandard::kDfd:
        out.push_back({"f2-f1", 2, f2 - f1});
        out.push_back({"2f1-f2", 3, 2.0 * f1 - f2});
        out.push_back({"2f2-f1", 3, 2.0 * f2 - f1});
        break;
    }
    return out;
}

// The amplitudes of sinusoids at the frequencies (and a constant), fitted together by
// weighted least squares over the frame; empty when the fit is singular.
std::vector<double> FitAmplitudes(const Frame& frame, const std::vector<double>& weights, const std::vector<double>& hz)
{
    const int n = frame.realCount;
    // One constant, then a cosine and a sine for each frequency: eight frequencies make 17
    // unknowns. Each unknown's column is stored as n consecutive doubles, so Dot can run along it.
    const int params = 1 + 2 * static_cast<int>(hz.size());
    const double centre = 0.5 * (n - 1);
    std::vector<double> columns(Idx(params) * Idx(n));
    std::vector<double> target(Idx(n));
    for (int i = 0; i < n; ++i) {
        columns[Idx(i)] = weights[Idx(i)];
        // Columns and target carry the same weight, so the fit minimises the sum of squared
        // weighted residuals and the amplitudes need no correction for the window's gain.
        target[Idx(i)] = weights[Idx(i)] * frame.samples[Idx(i)];
    }
    const double pi = std::acos(-1.0);
    for (std::size_t j = 0; j < hz.size(); ++j) {
        double* c = &columns[(1 + 2 * j) * Idx(n)];
        double* s = c + n;
        CosSinTable(2.0 * pi * hz[j] / frame.sampleRateHz, -centre, n, c, s);
        for (int i = 0; i < n; ++i) {
            c[i] *= weights[Idx(i)];
            s[i] *= weights[Idx(i)];
        }
    }
    std::vector<double> gram(Idx(params * params));
    std::vector<double> rhs(Idx(params));
    for (int p = 0; p < params; ++p) {
        const double* cp = &columns[Idx(p) * Idx(n)];
        rhs[Idx(p)] = Dot(cp, target.data(), n);
        // The matrix is symmetric, so each product is computed once and written to both halves.
        for (int q = 0; q <= p; ++q)
            gram[Idx(p * params + q)] = gram[Idx(q * params + p)] = Dot(cp, &columns[Idx(q) * Idx(n)], n);
    }
    // On success rhs holds the solution: the constant at 0, then the cosine and sine parts of
    // frequency j at 1 + 2j and 2 + 2j.
    if (!SolveCholesky(gram, rhs, params))
        return {};
    std::vector<double> amplitudes;
    // Joining both parts makes the amplitude independent of the sinusoid's phase.
    for (std::size_t j = 0; j < hz.size(); ++j)
        amplitudes.push_back(std::hypot(rhs[1 + 2 * j], rhs[2 + 2 * j]));
    return amplitudes;
}

} // namespace

const char* ImdStandardName(ImdStandard standard)
{
    switch (standard) {
    case ImdStandard::kSmpte:
        return "smpte";
    case ImdStandard::kCcif:
        return "ccif";
    case ImdStandard::kDfd:
        return "dfd";
    }
    return "";
}

ImdResult MeasureImd(const Frame& frame, ImdStandard standard, double quantum)
{
    ImdResult result;
    const int n = frame.realCount;
    // The second test rejects a frame whose real samples do not fill it; the negated comparison
    // also catches a NaN rate.
    if (n < ToneEstimator::kMinLength || n != frame.Length() || !(frame.sampleRateHz > 0.0)) {
        result.error = ImdError::kTooShort;
        return result;
    }
    const std::vector<double> window = MakeWindowTable(kBlackmanHarris, n);
    std::vector<ToneEstimate> found = ToneEstimator::Estimate(frame, window, kLocateTones, quantum);
    if (found.size() < 2) {
        result.error = ImdError::kNoTwoTones;
        return result;
    }
    // The two strongest are the test tones (the readout lists the strongest first).
    const double f1 = std::min(found[0].frequencyHz, found[1].frequencyHz);
    const double f2 = std::max(found[0].frequencyHz, found[1].frequencyHz);
    const std::vector<Wanted> wanted = ProductsOf(standard, f1, f2);
    const double binHz = frame.sampleRateHz / n;
    const double nyquist = 0.5 * frame.sampleRateHz;
    std::vector<double> hz = {f1, f2};
    for (const Wanted& w : wanted) {
        // With SMPTE tones at 60 and 150 Hz, f2-3f1 would be -30 Hz, so the measurement stops
        // here.
        if (!(w.frequencyHz > kResolvedBins * binHz)) {
            result.error = ImdError::kTonesTooClose;
            return result;
        }
        // The same test decides below which products take an amplitude; the two must stay alike,
        // or the amplitudes shift to the wrong products.
        if (w.frequencyHz < nyquist - kResolvedBins * binHz)
            hz.push_back(w.frequencyHz);
    }
    // Every component must stand clear of the others' main lobes.
    std::vector<double> sorted = hz;
    std::sort(sorted.begin(), sorted.end());
    // Catches products that coincide too: under DFD, tones at 1000 and 1500 Hz put both f2-f1 and
    // 2f1-f2 at 500 Hz, which no fit could tell apart.
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i] - sorted[i - 1] < kResolvedBins * binHz) {
            result.error = ImdError::kUnresolved;
            return result;
        }
    const std::vector<double> amplitudes = FitAmplitudes(frame, window, hz);
    if (amplitudes.size() != hz.size()) {
        result.error = ImdError::kUnresolved;
        return result;
    }
    const auto component = [&](const std::string& name, int order, double frequencyHz, double amplitude, bool counted) {
        ImdComponent c;
        c.name = name;
        c.order = order;
        c.frequencyHz = frequencyHz;
        c.amplitude = amplitude;
        // An uncounted product has amplitude 0, so its level is minus infinity.
        c.levelDbfs = 20.0 * std::log10(amplitude / frame.fullScale);
        c.counted = counted;
        return c;
    };
    result.tones = {component("f1", 1, f1, amplitudes[0], true), component("f2", 1, f2, amplitudes[1], true)};
    // The first two amplitudes belong to the tones; next moves on only past products that were
    // fitted.
    std::size_t next = 2;
    for (const Wanted& w : wanted) {
        const bool counted = w.frequencyHz < nyquist - kResolvedBins * binHz;
        result.products.push_back(component(w.name, w.order, w.frequencyHz, counted ? amplitudes[next] : 0.0, counted));
        if (counted)
            ++next;
    }
    // Each order's ratio: the counted products' amplitudes summed (a sideband pair, or
    // the two third-order products, as the standards add them) over the reference.
    const double a1 = amplitudes[0], a2 = amplitudes[1];
    const double reference = standard == ImdStandard::kDfd ? a1 + a2 : a2;
    double squares = 0.0;
    for (const ImdComponent& p : result.products) {
        // An order is entered even when none of its products is counted, and its ratio then stays
        // 0.
        if (result.orders.empty() || result.orders.back().order != p.order)
            result.orders.push_back({p.order, 0.0});
        // With SMPTE, two sidebands of 0.001 against a reference of 0.2 give 0.01 for their order.
        if (p.counted)
            result.orders.back().ratio += p.amplitude / reference;
    }
    // Orders combine as a root sum of squares: 0.03 and 0.04 give 0.05.
    for (const ImdOrder& o : result.orders)
        squares += o.ratio * o.ratio;
    result.ratio = std::sqrt(squares);
    return result;
}

} // namespace analysis
