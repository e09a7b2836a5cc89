#include "analysis/ToneEstimator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <numeric>

#include "analysis/Cholesky.h"
#include "analysis/CosSinTable.h"
#include "analysis/RealFft.h"
#include "analysis/SpectrumLevel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Tones the fit may take in beyond those asked for: a strong neighbour left out would
// leak into the fit of the others (the rectangle's side lobes fall only 6 dB/octave).
constexpr int kExtraTones = 2;
constexpr int kMaxPasses = 8;
constexpr int kMaxSweeps = 40;
constexpr int kMaxIterations = 100;
constexpr double kMaxLambda = 1e12;
constexpr double kSettledFraction = 1e-12;
constexpr double kResolution = 1e-15;  // of the target's energy: the error's rounding
constexpr int kMaxRejected = 8;
constexpr int kPolishSteps = 3;
constexpr int kMultiStartTones = 4;  // undamped steps after the damped ones, next to 0 or half the rate
// Tones closer than this many bins are fitted together; farther ones in turn, each against
// what the others leave (their coupling is weak, so the turns converge in a few sweeps).
constexpr double kGroupBins = 6.0;
constexpr int kMaxGroupTones = 8;
constexpr int kJointLength = 4096;
constexpr int kMaxShortGroupTones = 24;
// A tone that reaches this close to 0 or half the rate has become the constant or the
// half-rate component, which the model holds on their own.
constexpr double kEdgeBins = 0.1;
constexpr double kEdgeStartBins = 3.0;  // a new tone this close to an end starts from several places
constexpr double kMergeBins = 0.3;  // two tones this close are one
constexpr double kFirstFitRange = 1e-3;  // 30 dB below the strongest maximum
constexpr double kLobeBins = 4.0;   // bins around a tone its own fit shapes (widest main lobe)
// Noise below these is not noise but the arithmetic's own residue: 140 dB under the
// frame's largest sample (the fit stops where its error's rounding hides a decrease, and
// what it leaves there may read up to about 150 dB under).
constexpr double kResidueFraction = 1e-7;

std::size_t Idx(int i) { return static_cast<std::size_t>(i); }

struct Tone {
    double a = 0.0;
    double b = 0.0;
    double omega = 0.0;
};

double Dot(const double* p, const double* q, int n)
{
    // Independent sums the processor can overlap.
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, s5 = 0.0, s6 = 0.0, s7 = 0.0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        s0 += p[i] * q[i];
        s1 += p[i + 1] * q[i + 1];
        s2 += p[i + 2] * q[i + 2];
        s3 += p[i + 3] * q[i + 3];
        s4 += p[i + 4] * q[i + 4];
        s5 += p[i + 5] * q[i + 5];
        s6 += p[i + 6] * q[i + 6];
        s7 += p[i + 7] * q[i + 7];
    }
    for (; i < n; ++i)
        s0 += p[i] * q[i];
    return ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7));
}

void Rotate(double omega, double centre, int length, double* c, double* s)
{
    analysis::CosSinTable(omega, -centre, length, c, s);
}

// The weighted fit of y[t] ~ dc + h (-1)^n + sum_j (a_j cos(w_j t) + b_j sin(w_j t)) over
// the real samples, t counted from the frame's middle so that frequency and phase
// decouple; the constant and the half-rate term only where asked. The parameters are
// dc, h (those present), then a_j, b_j, w_j per tone.
class SinusoidFit {
public:
    SinusoidFit(const double* y, const double* window, int length, int tones, bool withDc, bool withHalfRate)
        : m_y(y), m_w(window), m_length(length), m_tones(tones), m_linear((withDc ? 1 : 0) + (withHalfRate ? 1 : 0)),
          m_params(m_linear + 3 * tones), m_withDc(withDc), m_withHalfRate(withHalfRate), m_centre(0.5 * (length - 1)),
          m_columns(Idx(m_params) * Idx(length)), m_residual(Idx(length)), m_model(Idx(length)), m_wt(Idx(length))
    {
        for (int n = 0; n < length; ++n) {
            m_wt[Idx(n)] = window[n] * (n - m_centre);
            m_energy += window[n] * y[n] * window[n] * y[n];
        }
    }

    // The weighted target's energy: the error's own rounding is a small part of it.
    double Energy() const { return m_energy; }

    int Params() const { return m_params; }
    int Linear() const { return m_linear; }
    int Tones() const { return m_tones; }
    int Length() const { return m_length; }
    int ToneParam(int j) const { return m_linear + 3 * j; }

    // Fills the weighted Jacobian, the model and the weighted residual at theta; returns
    // the weighted squared error.
    double Evaluate(const std::vector<double>& theta)
    {
        double* __restrict model = m_model.data();
        const double* __restrict w = m_w;
        const double dc = m_withDc ? theta[0] : 0.0;
        const double half = m_withHalfRate ? theta[Idx(m_withDc ? 1 : 0)] : 0.0;
        double* col = m_columns.data();
        for (int n = 0; n < m_length; ++n) {
            const double sign = (n & 1) != 0 ? -1.0 : 1.0;
            model[n] = dc + half * sign;
        }
        if (m_withDc) {
            std::copy(w, w + m_length, col);
            col += m_length;
        }
        if (m_withHalfRate) {
            for (int n = 0; n < m_length; ++n)
                col[n] = (n & 1) != 0 ? -w[n] : w[n];
            col += m_length;
        }
        for (int j = 0; j < m_tones; ++j) {
            const double a = theta[Idx(ToneParam(j))];
            const double b = theta[Idx(ToneParam(j) + 1)];
            const double omega = theta[Idx(ToneParam(j) + 2)];
            double* __restrict colA = col + Idx(3 * j) * Idx(m_length);
            double* __restrict colB = colA + m_length;
            double* __restrict colW = colB + m_length;
            const double* __restrict wt = m_wt.data();
            Rotate(omega, m_centre, m_length, colA, colB);
            for (int n = 0; n < m_length; ++n) {
                const double c = colA[n];
                const double s = colB[n];
                model[n] += a * c + b * s;
                colW[n] = wt[n] * (b * c - a * s);
                colA[n] = w[n] * c;
                colB[n] = w[n] * s;
            }
        }
        double cost = 0.0;
        for (int n = 0; n < m_length; ++n) {
            const double r = w[n] * (m_y[n] - model[n]);
            m_residual[Idx(n)] = r;
            cost += r * r;
        }
        return cost;
    }

    // The normal equations of the last Evaluate: gradient = J'r and, when asked, gram = J'J.
    void Normal(std::vector<double>& gram, std::vector<double>& gradient, bool withGram) const
    {
        for (int p = 0; p < m_params; ++p) {
            const double* cp = Column(p);
            gradient[Idx(p)] = Dot(cp, m_residual.data(), m_length);
            for (int q = 0; withGram && q <= p; ++q) {
                const double g = Dot(cp, Column(q), m_length);
                gram[Idx(p * m_params + q)] = g;
                gram[Idx(q * m_params + p)] = g;
            }
        }
    }

    const double* Column(int p) const { return &m_columns[Idx(p) * Idx(m_length)]; }
    // The unweighted model of the last Evaluate.
    const std::vector<double>& Model() const { return m_model; }

private:
    const double* m_y;
    const double* m_w;
    int m_length;
    int m_tones;
    int m_linear;
    int m_params;
    bool m_withDc;
    bool m_withHalfRate;
    double m_centre;
    std::vector<double> m_columns;  // m_params columns of m_length
    std::vector<double> m_residual;
    std::vector<double> m_model;
    std::vector<double> m_wt;  // the weight times t
    double m_energy = 0.0;
};

// Solves the damped normal equations over the parameters marked active (the others keep
// a zero step). Marquardt's scaling: the diagonal grows by lambda times itself.
bool DampedStep(const std::vector<double>& gram, const std::vector<double>& gradient, const std::vector<bool>& active,
                double lambda, std::vector<double>& step)
{
    const int p = static_cast<int>(gradient.size());
    std::vector<int> map;
    for (int i = 0; i < p; ++i)
        if (active[Idx(i)])
            map.push_back(i);
    const int n = static_cast<int>(map.size());
    double largest = 0.0;
    for (int i : map)
        largest = std::max(largest, gram[Idx(i * p + i)]);
    if (!(largest > 0.0))
        return false;
    std::vector<double> a(Idx(n * n));
    std::vector<double> b(Idx(n));
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c)
            a[Idx(r * n + c)] = gram[Idx(map[Idx(r)] * p + map[Idx(c)])];
        // A column that vanishes (a tone of no amplitude has no frequency slope) still
        // gets a floor, so that its step is zero rather than undefined.
        // (against its own scale: a frequency's column outweighs an amplitude's by N^2).
        const double own = a[Idx(r * n + r)];
        a[Idx(r * n + r)] += lambda * own + std::max(1e-14 * own, 1e-30 * largest);
        b[Idx(r)] = gradient[Idx(map[Idx(r)])];
    }
    if (!analysis::SolveCholesky(a, b, n))
        return false;
    std::fill(step.begin(), step.end(), 0.0);
    for (int r = 0; r < n; ++r)
        step[Idx(map[Idx(r)])] = b[Idx(r)];
    return true;
}

// The amplitudes at fixed frequencies (the fit is linear in them), then Levenberg-Marquardt
// over everything. A frequency moves at most a bin a step and stays inside the band, off
// its very ends. Once the steps are small the Gram matrix barely changes and is kept: the
// exact gradient alone still leads to the same minimum. Leaves the fit's model and
// residual at the returned parameters.
double Refine(SinusoidFit& fit, std::vector<double>& theta, double binRad, bool amplitudesFirst, int polishSteps = 0)
{
    const int params = fit.Params();
    const int count = fit.Tones();
    const double low = kEdgeBins * binRad;
    const double high = kPi - kEdgeBins * binRad;
    std::vector<double> gram(Idx(params * params));
    std::vector<double> gradient(Idx(params));
    std::vector<double> step(Idx(params));
    std::vector<bool> active(Idx(params), true);

    if (amplitudesFirst) {
        fit.Evaluate(theta);
        fit.Normal(gram, gradient, true);
        for (int j = 0; j < count; ++j)
            active[Idx(fit.ToneParam(j) + 2)] = false;
        if (DampedStep(gram, gradient, active, 0.0, step))
            for (int i = 0; i < params; ++i)
                theta[Idx(i)] += step[Idx(i)];
        std::fill(active.begin(), active.end(), true);
    }

    double cost = fit.Evaluate(theta);
    fit.Normal(gram, gradient, true);
    double lambda = 1e-4;
    const double keepGramRad = 1e-3 * binRad;  // steps below a thousandth of a bin
    std::vector<double> trial(Idx(params));
    bool atTheta = true;  // the fit's last Evaluate was at theta
    bool stepped = false;
    int rejected = 0;
    for (int iteration = 0; iteration < kMaxIterations && lambda < kMaxLambda; ++iteration) {
        if (!DampedStep(gram, gradient, active, lambda, step)) {
            lambda *= 10.0;
            continue;
        }
        // The decrease the linearised model promises; when even that is negligible the
        // minimum is reached (to the doubles' resolution of the error).
        double promised = 0.0;
        for (int i = 0; i < params; ++i)
            promised += step[Idx(i)] * gradient[Idx(i)];
        // Below the rounding of the error's own sum a decrease cannot be seen.
        if (!(promised > kSettledFraction * cost + kResolution * fit.Energy()) || rejected >= kMaxRejected)
            break;
        double moved = 0.0;
        for (int i = 0; i < params; ++i)
            trial[Idx(i)] = theta[Idx(i)] + step[Idx(i)];
        for (int j = 0; j < count; ++j) {
            const double from = theta[Idx(fit.ToneParam(j) + 2)];
            double& omega = trial[Idx(fit.ToneParam(j) + 2)];
            omega = std::clamp(omega, std::max(from - binRad, low), std::min(from + binRad, high));
            moved = std::max(moved, std::fabs(omega - from));
        }
        const double trialCost = fit.Evaluate(trial);
        if (!(trialCost <= cost)) {
            lambda *= 10.0;  // the normal equations of theta still hold
            atTheta = false;
            ++rejected;
            continue;
        }
        rejected = 0;
        theta.swap(trial);
        cost = trialCost;
        atTheta = true;
        stepped = true;
        fit.Normal(gram, gradient, moved > keepGramRad);
        lambda = std::max(lambda * 0.1, 1e-12);
    }
    // Undamped steps at the end: along a valley the damping creeps (a tone against the
    // constant or the half-rate term next to it), where Gauss-Newton goes straight down.
    for (int polish = 0; stepped && polish < polishSteps; ++polish) {
        if (!atTheta)
            fit.Evaluate(theta);
        atTheta = true;
        fit.Normal(gram, gradient, true);
        if (!DampedStep(gram, gradient, active, 0.0, step))
            break;
        for (int i = 0; i < params; ++i)
            trial[Idx(i)] = theta[Idx(i)] + step[Idx(i)];
        bool inside = true;
        for (int j = 0; j < count; ++j) {
            const double omega = trial[Idx(fit.ToneParam(j) + 2)];
            inside = inside && omega > low && omega < high && std::fabs(omega - theta[Idx(fit.ToneParam(j) + 2)]) < binRad;
        }
        if (!inside)
            break;
        const double trialCost = fit.Evaluate(trial);
        if (!(trialCost < cost)) {
            atTheta = false;
            break;
        }
        theta.swap(trial);
        cost = trialCost;
    }
    if (!atTheta)
        cost = fit.Evaluate(theta);
    return cost;
}

// A transform of length n, kept for the thread's next frame of the same length.
analysis::RealFft& Transform(int n)
{
    thread_local std::unique_ptr<analysis::RealFft> kept;
    if (kept == nullptr || kept->Length() != n)
        kept = std::make_unique<analysis::RealFft>(n);
    return *kept;
}

// The median of values, as an estimate of their mean when they are the powers of noise
// bins (exponentially distributed: the median is ln 2 times the mean).
double NoiseMean(std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle / std::log(2.0);
}

// The same from the lower quartile: where tones stand close, most bins of a stretch may be
// theirs (for exponential powers the quartile is ln(4/3) times the mean).
double LowQuartileMean(std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    const auto quartile = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 4);
    std::nth_element(values.begin(), quartile, values.end());
    return *quartile / std::log(4.0 / 3.0);
}

// The whole frame's fit: tones, the constant and the half-rate component.
class FrameFit {
public:
    FrameFit(const ToneFrame& frame, int length)
        : m_x(frame.samples), m_w(frame.window), m_length(length), m_n(frame.length), m_half(frame.length / 2),
          m_binRad(2.0 * kPi / frame.length), m_model(Idx(length), 0.0)
    {
        double peak = 0.0;
        for (int n = 0; n < length; ++n) {
            m_weightSquares += m_w[n] * m_w[n];
            peak = std::max(peak, std::fabs(m_x[n]));
        }
        const double residue = kResidueFraction * peak;
        m_noiseFloor = std::max(residue * residue, frame.quantum * frame.quantum / 12.0);
    }

    std::vector<Tone>& Tones() { return m_tones; }
    double HalfRate() const { return m_halfRate; }
    double BinRad() const { return m_binRad; }
    double NoiseFloorPerBin() const { return m_noiseFloor * m_weightSquares; }

    // Gauss-Seidel over groups of close tones until nothing moves.
    void Fit()
    {
        std::sort(m_tones.begin(), m_tones.end(), [](const Tone& l, const Tone& r) { return l.omega < r.omega; });
        MakeGroups();
        RebuildModel();
        double lastCost = -1.0;
        if (m_groups.empty()) {
            double cost = 0.0;
            FitStandalone(cost);
            return;
        }
        for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
            double moved = 0.0;
            double cost = 0.0;
            for (std::size_t g = 0; g < m_groups.size(); ++g)
                FitGroup(g, sweep == 0, moved, cost);
            if (m_groups.size() == 1 && m_dcInGroup && m_halfRateInGroup)
                break;  // the one group was the whole joint fit
            // Done when a sweep no longer lowers the error: what a parameter still moves is
            // then far below what the noise lets it vary by.
            if (moved < 1e-9 * m_binRad || (lastCost >= 0.0 && lastCost - cost <= 1e-7 * lastCost))
                break;
            lastCost = cost;
        }
    }

    // Drops tones that became the constant or the half-rate term, or met another; true
    // when any went.
    bool DropDegenerate()
    {
        const std::size_t before = m_tones.size();
        std::vector<Tone> kept;
        for (const Tone& t : m_tones) {
            const double amplitude = std::hypot(t.a, t.b);
            const bool atEdge = t.omega <= (kEdgeBins + 1e-6) * m_binRad || t.omega >= kPi - (kEdgeBins + 1e-6) * m_binRad;
            if (!std::isfinite(amplitude) || !std::isfinite(t.omega) || !(amplitude > 0.0) || atEdge)
                continue;
            bool merged = false;
            for (Tone& k : kept)
                if (std::fabs(k.omega - t.omega) < kMergeBins * m_binRad) {
                    if (amplitude > std::hypot(k.a, k.b))
                        k = t;
                    merged = true;
                }
            if (!merged)
                kept.push_back(t);
        }
        m_tones.swap(kept);
        return m_tones.size() != before;
    }

    // The power of bins 0..N/2 of the weighted residual.
    std::vector<double> ResidualPower() const
    {
        std::vector<double> r(Idx(m_n), 0.0);
        for (int n = 0; n < m_length; ++n)
            r[Idx(n)] = m_w[n] * (m_x[n] - m_model[Idx(n)]);
        std::vector<double> power(Idx(m_half + 1));
        Transform(m_n).Power(r.data(), power.data());
        return power;
    }

    // The noise's variance a sample near bin k, from the residual's bins around it away
    // from every tone's own lobe; never below the samples' rounding or the arithmetic's.
    double NoiseVariance(const std::vector<double>& residualPower, double bin) const
    {
        const int reach = std::max(32, m_n / 16);
        const int centre = static_cast<int>(std::lround(bin));
        std::vector<double> values;
        for (int attempt = 0; attempt < 2 && values.size() < 8; ++attempt) {
            values.clear();
            const int from = attempt == 0 ? std::max(1, centre - reach) : 1;
            const int to = attempt == 0 ? std::min(m_half - 1, centre + reach) : m_half - 1;
            for (int k = from; k <= to; ++k) {
                bool inLobe = false;
                for (const Tone& t : m_tones)
                    inLobe = inLobe || std::fabs(k - t.omega / m_binRad) <= kLobeBins;
                if (!inLobe)
                    values.push_back(residualPower[Idx(k)]);
            }
        }
        const double perBin = NoiseMean(values);
        return std::max(perBin / std::max(m_weightSquares, 1e-300), m_noiseFloor);
    }

    // Each tone's Wald statistic over two (the half-rate term's last), against unit noise:
    // how far its amplitude stands out of what the noise lets it vary by.
    std::vector<double> Significance()
    {
        std::vector<double> result(m_tones.size() + 1, 0.0);
        for (std::size_t g = 0; g < m_groups.size(); ++g) {
            const Group& group = m_groups[g];
            const int tones = group.count;
            std::vector<double> target(Idx(m_length));
            SinusoidFit fit = PrepareGroup(g, target);
            std::vector<double> theta = GroupTheta(g);
            fit.Evaluate(theta);
            // The linear columns: the constant and half-rate term, a_j and b_j.
            std::vector<int> cols;
            for (int p = 0; p < fit.Linear(); ++p)
                cols.push_back(p);
            for (int j = 0; j < tones; ++j) {
                cols.push_back(fit.ToneParam(j));
                cols.push_back(fit.ToneParam(j) + 1);
            }
            const int n = static_cast<int>(cols.size());
            std::vector<double> gram(Idx(n * n)), squared(Idx(n * n));
            std::vector<double> w2(Idx(m_length));
            for (int t = 0; t < m_length; ++t)
                w2[Idx(t)] = m_w[t] * m_w[t];
            std::vector<double> weighted(Idx(m_length));
            for (int p = 0; p < n; ++p) {
                const double* cp = fit.Column(cols[Idx(p)]);
                for (int t = 0; t < m_length; ++t)
                    weighted[Idx(t)] = cp[t] * w2[Idx(t)];
                for (int q = 0; q <= p; ++q) {
                    const double* cq = fit.Column(cols[Idx(q)]);
                    gram[Idx(p * n + q)] = gram[Idx(q * n + p)] = Dot(cp, cq, m_length);
                    squared[Idx(p * n + q)] = squared[Idx(q * n + p)] = Dot(weighted.data(), cq, m_length);
                }
            }
            // The covariance of the linear estimates for white noise of unit variance:
            // G^-1 K G^-1, the weights not being the noise's inverse variance.
            std::vector<double> inverse(Idx(n * n), 0.0);
            for (int i = 0; i < n; ++i)
                inverse[Idx(i * n + i)] = 1.0;
            std::vector<double> factor = gram;
            if (!analysis::SolveCholesky(factor, inverse, n, n))
                continue;  // collinear: nothing in this group stands out
            std::vector<double> temp(Idx(n * n), 0.0), cov(Idx(n * n), 0.0);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    double s = 0.0;
                    for (int k = 0; k < n; ++k)
                        s += inverse[Idx(i * n + k)] * squared[Idx(k * n + j)];
                    temp[Idx(i * n + j)] = s;
                }
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    double s = 0.0;
                    for (int k = 0; k < n; ++k)
                        s += temp[Idx(i * n + k)] * inverse[Idx(k * n + j)];
                    cov[Idx(i * n + j)] = s;
                }
            const int lin = fit.Linear();
            for (int j = 0; j < tones; ++j) {
                const int p = lin + 2 * j;
                const double caa = cov[Idx(p * n + p)], cab = cov[Idx(p * n + p + 1)], cbb = cov[Idx((p + 1) * n + p + 1)];
                const double det = caa * cbb - cab * cab;
                const Tone& t = m_tones[Idx(group.first + j)];
                if (det > 0.0)
                    result[Idx(group.first + j)] = 0.5 * (t.a * t.a * cbb - 2.0 * t.a * t.b * cab + t.b * t.b * caa) / det;
            }
            if (group.halfRate) {
                const int p = group.dc ? 1 : 0;
                const double c = cov[Idx(p * n + p)];
                if (c > 0.0)
                    result.back() = 0.5 * m_halfRate * m_halfRate / c;
            }
        }
        if (!m_halfRateInGroup && m_standaloneVariance > 0.0)
            result.back() = 0.5 * m_halfRate * m_halfRate / m_standaloneVariance;
        return result;
    }

private:
    struct Group {
        int first = 0;
        int count = 0;
        bool dc = false;
        bool halfRate = false;
    };

    void MakeGroups()
    {
        m_groups.clear();
        // Short frames take larger groups: their columns are short, and the rectangle's
        // coupling of close tones makes the turns between groups slow.
        const int most = m_length <= kJointLength ? kMaxShortGroupTones : kMaxGroupTones;
        const int perGroup = std::clamp((2097152 / std::max(m_length, 1) - 2) / 3, 1, most);
        // A few tones in a short frame: one joint fit costs less than the turns.
        const bool joint = static_cast<int>(m_tones.size()) <= kMaxGroupTones && m_length <= kJointLength;
        for (int i = 0; i < static_cast<int>(m_tones.size()); ++i) {
            const bool joins = !m_groups.empty() && m_groups.back().count < perGroup &&
                               (joint || m_tones[Idx(i)].omega - m_tones[Idx(i - 1)].omega < kGroupBins * m_binRad);
            if (joins)
                ++m_groups.back().count;
            else
                m_groups.push_back({i, 1, false, false});
        }
        // The constant and the half-rate term go with the group next to them, or with the
        // only group (which is then the whole joint fit); else they are fitted on their own.
        const bool single = m_groups.size() == 1;
        m_dcInGroup = !m_groups.empty() && (single || m_tones.front().omega < kGroupBins * m_binRad);
        m_halfRateInGroup = !m_groups.empty() && (single || m_tones.back().omega > kPi - kGroupBins * m_binRad);
        if (m_dcInGroup)
            m_groups.front().dc = true;
        if (m_halfRateInGroup)
            m_groups.back().halfRate = true;
    }

    // The model of everything, from the parameters.
    void RebuildModel()
    {
        const double centre = 0.5 * (m_length - 1);
        std::vector<double> c(Idx(m_length)), s(Idx(m_length));
        for (int n = 0; n < m_length; ++n)
            m_model[Idx(n)] = m_dc + ((n & 1) != 0 ? -m_halfRate : m_halfRate);
        for (const Tone& t : m_tones) {
            Rotate(t.omega, centre, m_length, c.data(), s.data());
            for (int n = 0; n < m_length; ++n)
                m_model[Idx(n)] += t.a * c[Idx(n)] + t.b * s[Idx(n)];
        }
    }

    // The group's own model taken out of the whole, as target = x - the others' model.
    SinusoidFit PrepareGroup(std::size_t g, std::vector<double>& target)
    {
        const Group& group = m_groups[g];
        std::vector<double> own(Idx(m_length), 0.0);
        GroupModel(g, own);
        for (int n = 0; n < m_length; ++n)
            target[Idx(n)] = m_x[n] - (m_model[Idx(n)] - own[Idx(n)]);
        return SinusoidFit(target.data(), m_w, m_length, group.count, group.dc, group.halfRate);
    }

    void GroupModel(std::size_t g, std::vector<double>& out) const
    {
        const Group& group = m_groups[g];
        const double centre = 0.5 * (m_length - 1);
        const double dc = group.dc ? m_dc : 0.0;
        const double half = group.halfRate ? m_halfRate : 0.0;
        for (int n = 0; n < m_length; ++n)
            out[Idx(n)] = dc + ((n & 1) != 0 ? -half : half);
        std::vector<double> c(Idx(m_length)), s(Idx(m_length));
        for (int j = 0; j < group.count; ++j) {
            const Tone& t = m_tones[Idx(group.first + j)];
            Rotate(t.omega, centre, m_length, c.data(), s.data());
            for (int n = 0; n < m_length; ++n)
                out[Idx(n)] += t.a * c[Idx(n)] + t.b * s[Idx(n)];
        }
    }

    std::vector<double> GroupTheta(std::size_t g) const
    {
        const Group& group = m_groups[g];
        std::vector<double> theta;
        if (group.dc)
            theta.push_back(m_dc);
        if (group.halfRate)
            theta.push_back(m_halfRate);
        for (int j = 0; j < group.count; ++j) {
            const Tone& t = m_tones[Idx(group.first + j)];
            theta.insert(theta.end(), {t.a, t.b, t.omega});
        }
        return theta;
    }

    void FitGroup(std::size_t g, bool first, double& moved, double& cost)
    {
        const Group& group = m_groups[g];
        std::vector<double> target(Idx(m_length));
        std::vector<double> old(Idx(m_length), 0.0);
        GroupModel(g, old);
        SinusoidFit fit = PrepareGroup(g, target);
        std::vector<double> theta = GroupTheta(g);
        const double lowest = m_tones[Idx(group.first)].omega;
        const double highest = m_tones[Idx(group.first + group.count - 1)].omega;
        const bool nearZero = lowest < kEdgeStartBins * m_binRad;
        const bool nearHalf = highest > kPi - kEdgeStartBins * m_binRad;
        const int edge = nearZero ? 0 : group.count - 1;
        const std::size_t at = Idx(fit.ToneParam(edge) + 2);
        // (In a small group: with many tones each start is a costly fit.)
        if (first && (nearZero || nearHalf) && group.count <= kMultiStartTones && theta[at - 2] == 0.0 && theta[at - 1] == 0.0) {
            // Next to 0 or half the rate a new tone's lobe merges with its mirror and the
            // error has more than one valley: it starts from several places.
            std::vector<double> best = theta;
            double bestCost = Refine(fit, best, m_binRad, true, kPolishSteps);
            for (const double bins : {0.4, 0.7, 1.0, 1.4, 2.0, 3.0}) {
                std::vector<double> trial = GroupTheta(g);
                trial[at] = nearZero ? bins * m_binRad : kPi - bins * m_binRad;
                const double trialCost = Refine(fit, trial, m_binRad, true, kPolishSteps);
                if (trialCost < bestCost) {
                    bestCost = trialCost;
                    best = trial;
                }
            }
            theta = best;
            fit.Evaluate(theta);
        } else {
            Refine(fit, theta, m_binRad, first, nearZero || nearHalf ? kPolishSteps : 0);
        }
        std::size_t p = 0;
        if (group.dc)
            m_dc = theta[p++];
        if (group.halfRate)
            m_halfRate = theta[p++];
        for (int j = 0; j < group.count; ++j, p += 3) {
            Tone& t = m_tones[Idx(group.first + j)];
            moved = std::max(moved, std::fabs(theta[p + 2] - t.omega));
            t = {theta[p], theta[p + 1], theta[p + 2]};
        }
        const std::vector<double>& model = fit.Model();
        for (int n = 0; n < m_length; ++n)
            m_model[Idx(n)] += model[Idx(n)] - old[Idx(n)];
        if (g + 1 == m_groups.size())
            FitStandalone(cost);
    }

    // The constant and the half-rate term where no group holds them: linear, against
    // what the tones leave.
    void FitStandalone(double& cost)
    {
        double s11 = 0.0, s12 = 0.0, s22 = 0.0, r1 = 0.0, r2 = 0.0;
        for (int n = 0; n < m_length; ++n) {
            const double w2 = m_w[n] * m_w[n];
            const double sign = (n & 1) != 0 ? -1.0 : 1.0;
            const double r = m_x[n] - m_model[Idx(n)];
            s11 += w2;
            s12 += w2 * sign;
            s22 += w2;
            r1 += w2 * r;
            r2 += w2 * sign * r;
        }
        double dDc = 0.0, dHalf = 0.0;
        const bool dc = !m_dcInGroup, half = !m_halfRateInGroup;
        if (dc && half) {
            const double det = s11 * s22 - s12 * s12;
            if (det > 1e-12 * s11 * s22) {
                dDc = (s22 * r1 - s12 * r2) / det;
                dHalf = (s11 * r2 - s12 * r1) / det;
            }
        } else if (dc && s11 > 0.0) {
            dDc = r1 / s11;
        } else if (half && s22 > 0.0) {
            dHalf = r2 / s22;
        }
        m_dc += dDc;
        m_halfRate += dHalf;
        // The half-rate term's variance for unit noise, the constant fitted with it.
        double s4 = 0.0, s4sign = 0.0;
        for (int n = 0; n < m_length; ++n) {
            const double w4 = m_w[n] * m_w[n] * m_w[n] * m_w[n];
            s4 += w4;
            s4sign += (n & 1) != 0 ? -w4 : w4;
        }
        m_standaloneVariance = 0.0;
        if (half) {
            const double det = s11 * s22 - s12 * s12;
            if (dc && det > 1e-12 * s11 * s22) {
                // Row of the inverse for the half-rate term: (-s12, s11) / det.
                const double u = -s12 / det, v = s11 / det;
                m_standaloneVariance = u * u * s4 + 2.0 * u * v * s4sign + v * v * s4;
            } else if (!dc && s22 > 0.0) {
                m_standaloneVariance = s4 / (s22 * s22);
            }
        }
        cost = 0.0;
        for (int n = 0; n < m_length; ++n) {
            m_model[Idx(n)] += dDc + ((n & 1) != 0 ? -dHalf : dHalf);
            const double r = m_w[n] * (m_x[n] - m_model[Idx(n)]);
            cost += r * r;
        }
    }

    const double* m_x;
    const double* m_w;
    int m_length;  // real samples
    int m_n;       // the frame's length
    int m_half;
    double m_binRad;
    double m_weightSquares = 0.0;
    double m_noiseFloor = 0.0;
    std::vector<Tone> m_tones;
    double m_dc = 0.0;
    double m_halfRate = 0.0;
    bool m_dcInGroup = false;
    bool m_halfRateInGroup = false;
    double m_standaloneVariance = 0.0;
    std::vector<Group> m_groups;
    std::vector<double> m_model;
};

struct Candidate {
    int bin;
    double power;
    double startBins;
};

// Local maxima of power (bins 0..half) that stand clear of the noise around them by
// ratio, strongest first; each starts at the vertex of the parabola through the dB
// values of it and its neighbours. Bins 0 and half mirror onto their neighbours.
std::vector<Candidate> StandingMaxima(const std::vector<double>& power, int half, double ratio, double floor,
                                      const std::vector<Tone>& avoid, double binRad)
{
    // The noise of each stretch of bins: the median of its bins' power.
    const int stretch = std::max(32, half / 8);
    std::vector<double> noise(Idx(half + 1));
    for (int from = 0; from <= half; from += stretch) {
        const int to = std::min(half, from + stretch - 1);
        int lo = from, hi = to;
        if (to - from + 1 < stretch) {
            lo = std::max(0, to - stretch + 1);
        }
        std::vector<double> values(power.begin() + lo, power.begin() + hi + 1);
        const double mean = std::max(LowQuartileMean(values), floor);
        for (int k = from; k <= to; ++k)
            noise[Idx(k)] = mean;
    }
    std::vector<Candidate> found;
    for (int k = 0; k <= half; ++k) {
        const double m = power[Idx(k)];
        const double below = power[Idx(k > 0 ? k - 1 : 1)];
        const double above = power[Idx(k < half ? k + 1 : k - 1)];
        if (!(m > below && m >= above) || !(m > ratio * noise[Idx(k)]))
            continue;
        if (std::any_of(avoid.begin(), avoid.end(), [&](const Tone& t) { return std::fabs(t.omega / binRad - k) <= kLobeBins; }))
            continue;
        double offset = 0.0;
        if (below > 0.0 && above > 0.0) {
            const double a = std::log(below);
            const double b = std::log(m);
            const double c = std::log(above);
            const double curvature = a - 2.0 * b + c;
            if (curvature < 0.0)
                offset = std::clamp(0.5 * (a - c) / curvature, -0.5, 0.5);
        }
        const double start = std::clamp(k + offset, 0.5, half - 0.5);
        found.push_back({k, m, start});
    }
    std::stable_sort(found.begin(), found.end(), [](const Candidate& l, const Candidate& r) { return l.power > r.power; });
    return found;
}

} // namespace

double ToneEstimator::ThresholdDb(int length)
{
    // White noise's strongest of length / 2 bins exceeds t times the mean with odds about
    // length / 2 * exp(-t): 1 % at t = ln(length / 2) + 4.6. The fit's freedom in frequency
    // and the noise's own estimate (from fewer bins in a short frame) widen that.
    const double n = std::max(length, 2);
    return 10.0 * std::log10(std::log(0.5 * n) + 6.0 + 160.0 / std::sqrt(n));
}

std::vector<ToneEstimate> ToneEstimator::Estimate(const ToneFrame& frame, int count)
{
    std::vector<ToneEstimate> result;
    if (frame.samples == nullptr || frame.window == nullptr || count < 1 || !(frame.sampleRateHz > 0.0) ||
        !(frame.fullScale > 0.0) || frame.length < kMinLength || frame.length > kMaxLength || frame.length % 2 != 0 ||
        !(frame.quantum >= 0.0))
        return result;
    const int n = frame.length;
    const int half = n / 2;
    const int length = std::clamp(frame.sampleCount, 0, n);
    // Too few of the frame's samples to tell a tone from anything else.
    if (length < std::max(kMinLength, n / 4))
        return result;
    for (int i = 0; i < length; ++i)
        if (!std::isfinite(frame.samples[i]) || !std::isfinite(frame.window[i]))
            return result;

    // The spectrum's power, as given or from the frame.
    std::vector<double> magnitude(Idx(half + 1));
    if (frame.spectrum != nullptr) {
        std::copy(frame.spectrum, frame.spectrum + half + 1, magnitude.begin());
    } else {
        std::vector<double> windowed(Idx(n), 0.0);
        for (int i = 0; i < length; ++i)
            windowed[Idx(i)] = frame.samples[i] * frame.window[i];
        Transform(n).Magnitude(windowed.data(), magnitude.data());
    }
    std::vector<double> power(Idx(half + 1));
    for (int k = 0; k <= half; ++k)
        power[Idx(k)] = std::isfinite(magnitude[Idx(k)]) ? magnitude[Idx(k)] * magnitude[Idx(k)] : 0.0;

    const double threshold = std::pow(10.0, ThresholdDb(n) / 10.0);
    const double screen = threshold / 2.0;  // a tone's bin may read lower than its fit
    // Three parameters a tone; at least twice as many samples.
    const int fittable = (length / 2 - 2) / 3;
    const int most = std::min(count + kExtraTones, fittable);
    if (most < 1)
        return result;

    FrameFit fit(frame, length);
    const double binRad = fit.BinRad();
    std::vector<Tone>& tones = fit.Tones();
    // Close to a stronger one a maximum may be its skirt: such a tone is looked for in what
    // the fit of the stronger one leaves.
    const auto takeApart = [&](const std::vector<Candidate>& found) {
        const std::size_t before = tones.size();
        for (const Candidate& c : found) {
            if (static_cast<int>(tones.size()) >= most)
                break;
            const bool close = std::any_of(tones.begin() + static_cast<std::ptrdiff_t>(before), tones.end(), [&](const Tone& t) {
                return std::fabs(t.omega - c.startBins * binRad) < kGroupBins * binRad;
            });
            if (!close)
                tones.push_back({0.0, 0.0, c.startBins * binRad});
        }
        return tones.size() != before;
    };
    // The first fit takes the strong maxima only: far below them a maximum is as likely
    // one of their side lobes, which their fit takes away.
    std::vector<Candidate> first = StandingMaxima(power, half, screen, fit.NoiseFloorPerBin(), {}, binRad);
    if (!first.empty()) {
        const double strongest = first.front().power;
        first.erase(std::remove_if(first.begin(), first.end(), [&](const Candidate& c) { return c.power < kFirstFitRange * strongest; }),
                    first.end());
    }
    takeApart(first);

    std::vector<double> significance;
    std::vector<double> residual;
    const auto fitAll = [&] {
        do
            fit.Fit();
        while (fit.DropDegenerate());
    };
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        fitAll();
        residual = fit.ResidualPower();
        // Tones the fit left out show in what it leaves: a weak tone near a strong one can
        // hide in the strong one's skirt and show no maximum of its own in the spectrum.
        // They go in first: left out, they would count as the others' noise.
        bool changed = false;
        if (static_cast<int>(tones.size()) < most && pass + 1 < kMaxPasses) {
            const std::vector<Tone> current = tones;
            // In what the fit leaves a maximum reads close to the snr its fit would have.
            changed = takeApart(StandingMaxima(residual, half, threshold / 1.25, fit.NoiseFloorPerBin(), current, binRad));
        }
        if (changed)
            continue;
        significance = fit.Significance();
        // Tones that do not stand out are noise the fit took in: out, and fit again.
        std::vector<Tone> kept;
        for (std::size_t j = 0; j < tones.size(); ++j) {
            const double variance = fit.NoiseVariance(residual, tones[j].omega / binRad);
            if (significance[j] / variance > threshold)
                kept.push_back(tones[j]);
        }
        if (kept.size() == tones.size())
            break;
        tones.swap(kept);
        fitAll();
        residual = fit.ResidualPower();
        significance = fit.Significance();
    }

    const double centre = 0.5 * (length - 1);
    // The level the plot shows at a bin: the 256-point frame's own formula; a long frame's
    // one-sided level against a full-scale sine, as its CSV's level_dbfs (scipy's
    // scaling='spectrum').
    double windowSum = 0.0;
    for (int i = 0; i < n; ++i)
        windowSum += frame.window[i];
    const auto binLevel = [&](int bin) {
        if (n == kFrameLength)
            return SpectrumLevelDbfs(magnitude[Idx(bin)], n, frame.fullScale);
        const double sides = bin == 0 || bin == half ? 1.0 : 2.0;
        const double binPower = sides * magnitude[Idx(bin)] * magnitude[Idx(bin)] / (windowSum * windowSum);
        return 10.0 * std::log10(binPower / (0.5 * frame.fullScale * frame.fullScale));
    };
    auto add = [&](double omega, double amplitude, double phase, double snr) {
        ToneEstimate e;
        e.frequencyHz = omega / (2.0 * kPi) * frame.sampleRateHz;
        e.amplitude = amplitude;
        e.levelDbfs = 20.0 * std::log10(amplitude / frame.fullScale);
        e.phaseRad = phase;
        e.bin = std::clamp(static_cast<int>(std::lround(omega / binRad)), 0, half);
        e.binFrequencyHz = static_cast<double>(e.bin) * frame.sampleRateHz / n;
        e.binLevelDbfs = binLevel(e.bin);
        e.snrDb = 10.0 * std::log10(snr);
        if (std::isfinite(e.frequencyHz) && std::isfinite(e.levelDbfs) && std::isfinite(e.phaseRad) && std::isfinite(e.snrDb))
            result.push_back(e);
    };
    for (std::size_t j = 0; j < tones.size() && j + 1 < significance.size(); ++j) {
        const Tone& t = tones[j];
        const double snr = significance[j] / fit.NoiseVariance(residual, t.omega / binRad);
        const double amplitude = std::hypot(t.a, t.b);
        if (!(snr > threshold) || !(amplitude > 0.0))
            continue;
        // a cos + b sin = A cos(w t + phi) with phi = atan2(-b, a); t = -centre at sample 0.
        add(t.omega, amplitude, std::remainder(std::atan2(-t.b, t.a) - t.omega * centre, 2.0 * kPi), snr);
    }
    if (!significance.empty()) {
        const double snr = significance.back() / fit.NoiseVariance(residual, half);
        const double amplitude = std::fabs(fit.HalfRate());
        if (snr > threshold && amplitude > 0.0)
            add(kPi, amplitude, fit.HalfRate() < 0.0 ? kPi : 0.0, snr);
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const ToneEstimate& l, const ToneEstimate& r) { return l.amplitude > r.amplitude; });
    if (static_cast<int>(result.size()) > count)
        result.resize(Idx(count));
    return result;
}
