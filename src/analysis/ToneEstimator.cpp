#include "analysis/ToneEstimator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "analysis/SpectrumLevel.h"

namespace {

constexpr int kN = ToneEstimator::kFrameLength;
constexpr int kHalf = kN / 2;
constexpr double kPi = 3.14159265358979323846;
constexpr double kBinRad = 2.0 * kPi / kN;  // one bin in radians per sample

// Tones the fit may take in beyond those asked for, found in what it leaves over: a strong
// neighbour left out would leak into the fit of the others (the rectangle's side lobes
// fall only 6 dB/octave).
constexpr int kExtraTones = 2;
constexpr int kMaxIterations = 40;
constexpr double kMaxLambda = 1e12;
constexpr double kSettledFraction = 1e-12;
constexpr double kKeepGramRad = 1e-3 * kBinRad;  // steps below a thousandth of a bin
// 20 dB over the median bin: white noise's largest of 127 bins stays near 11 dB over it.
constexpr double kHiddenToneRatio = 10.0;

std::size_t Idx(int i) { return static_cast<std::size_t>(i); }

struct Candidate {
    int bin;
    double magnitude;
    double startRad;  // the frequency the fit starts from
};

// Local maxima from bin 1 to kHalf, strongest first; each starts at the vertex of the
// parabola through the dB values of it and its neighbours. Bin kHalf's upper neighbour is
// its mirror image, bin kHalf - 1. Only bins 0..kHalf are read.
std::vector<Candidate> LocalMaxima(const double* spectrum)
{
    std::vector<Candidate> found;
    for (int k = 1; k <= kHalf; ++k) {
        const double m = spectrum[k];
        const double below = spectrum[k - 1];
        const double above = spectrum[k < kHalf ? k + 1 : k - 1];
        if (!(m > below && m >= above))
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
        found.push_back({k, m, (k + offset) * kBinRad});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Candidate& l, const Candidate& r) { return l.magnitude > r.magnitude; });
    return found;
}

// Solves a x = b for the symmetric positive definite a (n x n, row-major) in place by
// Cholesky; false when a is not positive definite.
bool SolveCholesky(std::vector<double>& a, std::vector<double>& b, int n)
{
    for (int j = 0; j < n; ++j) {
        double d = a[Idx(j * n + j)];
        for (int k = 0; k < j; ++k)
            d -= a[Idx(j * n + k)] * a[Idx(j * n + k)];
        if (!(d > 0.0))
            return false;
        d = std::sqrt(d);
        a[Idx(j * n + j)] = d;
        for (int i = j + 1; i < n; ++i) {
            double s = a[Idx(i * n + j)];
            for (int k = 0; k < j; ++k)
                s -= a[Idx(i * n + k)] * a[Idx(j * n + k)];
            a[Idx(i * n + j)] = s / d;
        }
    }
    for (int i = 0; i < n; ++i) {
        double s = b[Idx(i)];
        for (int k = 0; k < i; ++k)
            s -= a[Idx(i * n + k)] * b[Idx(k)];
        b[Idx(i)] = s / a[Idx(i * n + i)];
    }
    for (int i = n - 1; i >= 0; --i) {
        double s = b[Idx(i)];
        for (int k = i + 1; k < n; ++k)
            s -= a[Idx(k * n + i)] * b[Idx(k)];
        b[Idx(i)] = s / a[Idx(i * n + i)];
    }
    return true;
}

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

// The weighted fit of x[t] ~ dc + sum_j (a_j cos(w_j t) + b_j sin(w_j t)) over the real
// samples, t counted from the frame's middle so that frequency and phase decouple. The
// parameters are dc, then a_j, b_j, w_j per tone.
class SinusoidFit {
public:
    SinusoidFit(const double* x, const double* window, int length, int tones)
        : m_x(x), m_w(window), m_length(length), m_tones(tones), m_params(1 + 3 * tones),
          m_centre(0.5 * (length - 1)),
          m_columns(Idx(m_params * length)), m_residual(Idx(length)), m_model(Idx(length)), m_wt(Idx(length))
    {
        for (int n = 0; n < length; ++n)
            m_wt[Idx(n)] = window[n] * (n - m_centre);
    }

    int Params() const { return m_params; }

    // Fills the weighted Jacobian and residual at theta; returns the weighted squared error.
    double Evaluate(const std::vector<double>& theta)
    {
        std::fill(m_model.begin(), m_model.end(), theta[0]);
        std::copy(m_w, m_w + m_length, m_columns.begin());
        for (int j = 0; j < m_tones; ++j) {
            const double a = theta[Idx(1 + 3 * j)];
            const double b = theta[Idx(2 + 3 * j)];
            const double omega = theta[Idx(3 + 3 * j)];
            double* __restrict colA = &m_columns[Idx((1 + 3 * j) * m_length)];
            double* __restrict colB = colA + m_length;
            double* __restrict colW = colB + m_length;
            double* __restrict model = m_model.data();
            const double* __restrict wt = m_wt.data();
            const double* __restrict w = m_w;
            Rotate(omega, colA, colB);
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
            const double r = m_w[n] * (m_x[n] - m_model[Idx(n)]);
            m_residual[Idx(n)] = r;
            cost += r * r;
        }
        return cost;
    }

    // The normal equations of the last Evaluate: gradient = J'r and, when asked, gram = J'J.
    void Normal(std::vector<double>& gram, std::vector<double>& gradient, bool withGram) const
    {
        for (int p = 0; p < m_params; ++p) {
            const double* cp = &m_columns[Idx(p * m_length)];
            gradient[Idx(p)] = Dot(cp, m_residual.data(), m_length);
            for (int q = 0; withGram && q <= p; ++q) {
                const double g = Dot(cp, &m_columns[Idx(q * m_length)], m_length);
                gram[Idx(p * m_params + q)] = g;
                gram[Idx(q * m_params + p)] = g;
            }
        }
    }

    // The weighted residual of the last Evaluate, one value a real sample.
    const std::vector<double>& Residual() const { return m_residual; }

private:
    // cos and sin of omega t for every sample, by rotation: four interleaved chains that
    // each step four samples, so that they do not wait on one another.
    void Rotate(double omega, double* c, double* s) const
    {
        const double stepC = std::cos(4.0 * omega);
        const double stepS = std::sin(4.0 * omega);
        double cc[4], ss[4];
        for (int k = 0; k < 4; ++k) {
            cc[k] = std::cos(omega * (k - m_centre));
            ss[k] = std::sin(omega * (k - m_centre));
        }
        int n = 0;
        for (; n + 4 <= m_length; n += 4)
            for (int k = 0; k < 4; ++k) {
                c[n + k] = cc[k];
                s[n + k] = ss[k];
                const double next = cc[k] * stepC - ss[k] * stepS;
                ss[k] = ss[k] * stepC + cc[k] * stepS;
                cc[k] = next;
            }
        for (int k = 0; n < m_length; ++n, ++k) {
            c[n] = cc[k];
            s[n] = ss[k];
        }
    }

    const double* m_x;
    const double* m_w;
    int m_length;
    int m_tones;
    int m_params;
    double m_centre;
    std::vector<double> m_columns;  // m_params columns of m_length
    std::vector<double> m_residual;
    std::vector<double> m_model;
    std::vector<double> m_wt;  // the weight times t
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
        a[Idx(r * n + r)] += lambda * a[Idx(r * n + r)] + 1e-14 * largest;
        b[Idx(r)] = gradient[Idx(map[Idx(r)])];
    }
    if (!SolveCholesky(a, b, n))
        return false;
    std::fill(step.begin(), step.end(), 0.0);
    for (int r = 0; r < n; ++r)
        step[Idx(map[Idx(r)])] = b[Idx(r)];
    return true;
}

// The amplitudes at fixed frequencies (the fit is linear in them), then Levenberg-Marquardt
// over everything. Each tone stays within a bin of the bin it was found at, so that two
// tones cannot meet and a side lobe's maximum cannot take over a main lobe. Once the steps
// are small the Gram matrix barely changes and is kept: the exact gradient alone still
// leads to the same minimum. Leaves the fit's residual at the returned parameters.
void Refine(SinusoidFit& fit, std::vector<double>& theta, const std::vector<Candidate>& tones)
{
    const int params = fit.Params();
    const int count = static_cast<int>(tones.size());
    std::vector<double> gram(Idx(params * params));
    std::vector<double> gradient(Idx(params));
    std::vector<double> step(Idx(params));
    std::vector<bool> active(Idx(params), true);

    fit.Evaluate(theta);
    fit.Normal(gram, gradient, true);
    for (int j = 0; j < count; ++j)
        active[Idx(3 + 3 * j)] = false;
    if (DampedStep(gram, gradient, active, 0.0, step))
        for (int i = 0; i < params; ++i)
            theta[Idx(i)] += step[Idx(i)];
    std::fill(active.begin(), active.end(), true);

    double cost = fit.Evaluate(theta);
    fit.Normal(gram, gradient, true);
    double lambda = 1e-4;
    std::vector<double> trial(Idx(params));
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
        if (!(promised > kSettledFraction * cost))
            break;
        double moved = 0.0;
        for (int i = 0; i < params; ++i)
            trial[Idx(i)] = theta[Idx(i)] + step[Idx(i)];
        for (int j = 0; j < count; ++j) {
            const double home = tones[Idx(j)].bin * kBinRad;
            double& omega = trial[Idx(3 + 3 * j)];
            omega = std::clamp(omega, std::max(home - kBinRad, 0.0), std::min(home + kBinRad, kPi));
            moved = std::max(moved, std::fabs(omega - theta[Idx(3 + 3 * j)]));
        }
        const double trialCost = fit.Evaluate(trial);
        if (!(trialCost <= cost)) {
            lambda *= 10.0;  // the normal equations of theta still hold
            continue;
        }
        theta.swap(trial);
        cost = trialCost;
        fit.Normal(gram, gradient, moved > kKeepGramRad);
        lambda = std::max(lambda * 0.1, 1e-12);
    }
    fit.Evaluate(theta);
}

// Magnitudes of bins 0..kHalf of kN real values, by a radix-2 transform.
void Magnitudes(const double* x, double* magnitude)
{
    struct Twiddles {
        double c[kHalf], s[kHalf];
        int reversed[kN];
        Twiddles()
        {
            for (int k = 0; k < kHalf; ++k) {
                c[k] = std::cos(kBinRad * k);
                s[k] = std::sin(kBinRad * k);
            }
            for (int i = 0; i < kN; ++i) {
                int r = 0;
                for (int bit = 1, mirror = kN / 2; bit < kN; bit *= 2, mirror /= 2)
                    r |= (i & bit) != 0 ? mirror : 0;
                reversed[i] = r;
            }
        }
    };
    static const Twiddles tw;
    double re[kN], im[kN];
    for (int i = 0; i < kN; ++i) {
        re[tw.reversed[i]] = x[i];
        im[i] = 0.0;
    }
    for (int size = 2; size <= kN; size *= 2) {
        const int half = size / 2;
        const int stride = kN / size;
        for (int start = 0; start < kN; start += size)
            for (int k = 0; k < half; ++k) {
                const double c = tw.c[k * stride];
                const double s = tw.s[k * stride];
                const int a = start + k;
                const int b = a + half;
                const double br = re[b] * c + im[b] * s;  // times exp(-i 2 pi k / size)
                const double bi = im[b] * c - re[b] * s;
                re[b] = re[a] - br;
                im[b] = im[a] - bi;
                re[a] += br;
                im[a] += bi;
            }
    }
    for (int k = 0; k <= kHalf; ++k)
        magnitude[k] = std::hypot(re[k], im[k]);
}

// A tone the fit left out: the strongest local maximum of the residual's spectrum, when
// it stands well above the residual's median bin (the noise) and away from the tones
// already fitted. A weak tone near a strong one can hide in the strong one's skirt and
// show no maximum of its own in the spectrum.
std::optional<Candidate> HiddenTone(const SinusoidFit& fit, const std::vector<Candidate>& tones)
{
    double residual[kN] = {};
    std::copy(fit.Residual().begin(), fit.Residual().end(), residual);
    double magnitude[kHalf + 1];
    Magnitudes(residual, magnitude);
    double sorted[kHalf - 1];
    std::copy(magnitude + 1, magnitude + kHalf, sorted);
    std::nth_element(sorted, sorted + kHalf / 2, sorted + kHalf - 1);
    const double floor = sorted[kHalf / 2];
    std::vector<Candidate> found = LocalMaxima(magnitude);
    for (const Candidate& c : found) {
        if (!(c.magnitude > kHiddenToneRatio * floor))
            break;
        const bool near = std::any_of(tones.begin(), tones.end(),
                                      [&](const Candidate& t) { return std::abs(t.bin - c.bin) <= 1; });
        if (!near)
            return c;
    }
    return std::nullopt;
}

} // namespace

std::vector<ToneEstimate> ToneEstimator::Estimate(const ToneFrame& frame, int count)
{
    std::vector<ToneEstimate> result;
    if (frame.samples == nullptr || frame.window == nullptr || frame.spectrum == nullptr || count < 1 ||
        !(frame.sampleRateHz > 0.0) || !(frame.fullScale > 0.0))
        return result;
    const int length = std::clamp(frame.sampleCount, 0, kN);
    std::vector<Candidate> tones = LocalMaxima(frame.spectrum);
    // Three parameters a tone and one for the constant; at least twice as many samples.
    const int fittable = (length / 2 - 1) / 3;
    const int first = std::min({static_cast<int>(tones.size()), count, fittable});
    if (first < 1)
        return result;
    tones.resize(Idx(first));
    const int most = std::min(count + kExtraTones, fittable);

    std::vector<double> theta(1, 0.0);
    for (const Candidate& c : tones)
        theta.insert(theta.end(), {0.0, 0.0, c.startRad});
    for (;;) {
        SinusoidFit fit(frame.samples, frame.window, length, static_cast<int>(tones.size()));
        Refine(fit, theta, tones);
        if (static_cast<int>(tones.size()) >= most)
            break;
        const std::optional<Candidate> hidden = HiddenTone(fit, tones);
        if (!hidden)
            break;
        tones.push_back(*hidden);
        theta.insert(theta.end(), {0.0, 0.0, hidden->startRad});
    }

    const double centre = 0.5 * (length - 1);
    for (std::size_t j = 0; j < tones.size(); ++j) {
        const double a = theta[1 + 3 * j];
        const double b = theta[2 + 3 * j];
        const double omega = theta[3 + 3 * j];
        const double amplitude = std::hypot(a, b);
        if (!std::isfinite(amplitude) || !std::isfinite(omega) || !(amplitude > 0.0))
            continue;
        ToneEstimate e;
        e.frequencyHz = omega / (2.0 * kPi) * frame.sampleRateHz;
        e.amplitude = amplitude;
        e.levelDbfs = 20.0 * std::log10(amplitude / frame.fullScale);
        // a cos + b sin = A cos(w t + phi) with phi = atan2(-b, a); t = -centre at sample 0.
        e.phaseRad = std::remainder(std::atan2(-b, a) - omega * centre, 2.0 * kPi);
        e.bin = tones[j].bin;
        e.binFrequencyHz = static_cast<double>(e.bin) * frame.sampleRateHz / kN;
        e.binLevelDbfs = SpectrumLevelDbfs(frame.spectrum[e.bin], kN, frame.fullScale);
        result.push_back(e);
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const ToneEstimate& l, const ToneEstimate& r) { return l.amplitude > r.amplitude; });
    if (static_cast<int>(result.size()) > count)
        result.resize(Idx(count));
    return result;
}
