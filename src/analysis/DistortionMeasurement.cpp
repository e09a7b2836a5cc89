#include "analysis/DistortionMeasurement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <thread>
#include <utility>

#include "analysis/Cholesky.h"
#include "analysis/CosSinTable.h"
#include "analysis/GrantedCores.h"
#include "analysis/OnCores.h"
#include "analysis/Frame.h"
#include "analysis/RealFft.h"
#include "analysis/ToneEstimator.h"
#include "analysis/WindowTable.h"

namespace analysis {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kBlock = 1024;             // samples read and summed at a time (their columns stay in cache)
constexpr int kLocateLength = 8192;      // the frame a span's fundamental is found in
constexpr int kLocateKind = 4;           // Blackman-Harris: spurs far below the fundamental show
constexpr int kLocateTones = 12;
constexpr double kFundamentalReach = 0.02;
constexpr double kNearBins = 2.0;        // a tone this close to a harmonic is that harmonic
constexpr double kHalfRateBins = 2.0;    // harmonics this close to half the rate are left out
constexpr int kMaxThreads = 8;
constexpr std::int64_t kBlocksPerRun = 64;  // a span's blocks are summed in runs of this many
constexpr std::int64_t kMaxRuns = 4096;
constexpr int kExactEvery = 16;         // samples between exact cos and sin of the columns
constexpr int kBandLength = 4096;        // the residual's spectrum for a band's share of the noise

std::size_t Idx(std::int64_t i) { return static_cast<std::size_t>(i); }

// A sum of many block sums, compensated (Kahan): the noise is the small difference of
// two large sums, so their rounding must stay far below it.
struct Total {
    double sum = 0.0;
    double carry = 0.0;
    void Add(double v)
    {
        const double y = v - carry;
        const double t = sum + y;
        carry = (t - sum) - y;
        sum = t;
    }
};

double Dot(const double* p, const double* q, int n)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += p[i] * q[i];
        s1 += p[i + 1] * q[i + 1];
        s2 += p[i + 2] * q[i + 2];
        s3 += p[i + 3] * q[i + 3];
    }
    for (; i < n; ++i)
        s0 += p[i] * q[i];
    return (s0 + s1) + (s2 + s3);
}

bool Solve(std::vector<double> a, std::vector<double>& b, int n) { return SolveCholesky(a, b, n); }

// The columns of the model for a run of samples: the constant, then cos and sin of
// h omega t for h = 1..orders (t from t0), by the Chebyshev recurrence on the first.
void Columns(double omega, double t0, int length, int orders, std::vector<double>& columns)
{
    const std::size_t n = Idx(length);
    columns.resize(Idx(1 + 2 * orders) * n);
    std::fill(columns.begin(), columns.begin() + static_cast<std::ptrdiff_t>(n), 1.0);
    if (orders < 1)
        return;
    double* c1 = &columns[n];
    double* s1 = c1 + n;
    CosSinTable(omega, t0, length, c1, s1, kExactEvery);
    for (int h = 2; h <= orders; ++h) {
        const double* cPrev = &columns[Idx(2 * h - 3) * n];  // order h - 1
        const double* sPrev = cPrev + n;
        double* c = &columns[Idx(2 * h - 1) * n];
        double* s = c + n;
        if (h == 2) {
            for (std::size_t i = 0; i < n; ++i) {
                c[i] = 2.0 * c1[i] * cPrev[i] - 1.0;
                s[i] = 2.0 * c1[i] * sPrev[i];
            }
            continue;
        }
        const double* cPrev2 = &columns[Idx(2 * h - 5) * n];  // order h - 2
        const double* sPrev2 = cPrev2 + n;
        for (std::size_t i = 0; i < n; ++i) {
            const double twoC = 2.0 * c1[i];
            c[i] = twoC * cPrev[i] - cPrev2[i];
            s[i] = twoC * sPrev[i] - sPrev2[i];
        }
    }
}

// sum of cos(theta t) and sin(theta t) over length values of t centred on middle.
void Sums(double theta, std::int64_t length, double middle, double& c, double& s)
{
    const double half = std::sin(0.5 * theta);
    const double l = static_cast<double>(length);
    const double d = std::fabs(half) < 1e-300 ? l : std::sin(0.5 * l * theta) / half;
    c = std::cos(theta * middle) * d;
    s = std::sin(theta * middle) * d;
}

// The fit's Gram matrix for equal weights over length samples whose t are centred on
// middle: in closed form, from the sums of cosines and sines.
std::vector<double> SpanGram(double omega, int orders, std::int64_t length, double middle)
{
    const int p = 1 + 2 * orders;
    std::vector<double> g(Idx(p * p), 0.0);
    auto at = [&](int r, int c) -> double& { return g[Idx(r * p + c)]; };
    double c = 0.0, s = 0.0;
    at(0, 0) = static_cast<double>(length);
    for (int h = 1; h <= orders; ++h) {
        Sums(h * omega, length, middle, c, s);
        at(0, 2 * h - 1) = at(2 * h - 1, 0) = c;
        at(0, 2 * h) = at(2 * h, 0) = s;
        for (int k = 1; k <= orders; ++k) {
            double cm = 0.0, sm = 0.0, cp = 0.0, sp = 0.0;
            Sums((h - k) * omega, length, middle, cm, sm);
            Sums((h + k) * omega, length, middle, cp, sp);
            at(2 * h - 1, 2 * k - 1) = 0.5 * (cm + cp);
            at(2 * h, 2 * k) = 0.5 * (cm - cp);
            at(2 * h - 1, 2 * k) = 0.5 * (sp - sm);  // cos(h w t) sin(k w t)
            at(2 * k, 2 * h - 1) = 0.5 * (sp - sm);
        }
    }
    return g;
}

struct Fit {
    std::vector<double> theta;   // constant, then a_h, b_h
    double residual = 0.0;       // weighted sum of squares the fit leaves
    double dof = 0.0;            // what it is the noise's variance times
    double effectiveLength = 0.0;
    std::vector<double> bandResidual;  // the weighted residual of a frame, for the band
    double halvesPhase = 0.0;    // a span: the fundamental's turn from its first half to its second
    double halvesDistance = 0.0; // between the halves' middles, in samples
    bool ok = false;
};

// Adds to first and second the sums of x times each column of the model (the constant,
// then cos and sin of h omega t, t from t0), over x[0, split) and x[split, n). The columns
// are made as they are summed (the Chebyshev recurrence on the first order), two samples
// a step, so that nothing but the first order's table goes through memory.
void AccumulateBlock(double omega, double t0, const double* x, int n, int split, int orders, std::vector<double>& c1,
                     std::vector<double>& s1, std::vector<double>& buffers, Total* first, Total* second)
{
    typedef double Pair __attribute__((vector_size(16)));
    c1.resize(Idx(n + 1));
    s1.resize(Idx(n + 1));
    // The fundamental's columns to the last digits: the noise is what is left of two sums
    // that agree to 12 digits, and a column off by e moves it by about 2 e.
    CosSinTable(omega, t0, n, c1.data(), s1.data(), kExactEvery);
    const auto sumRange = [](const double* p, int from, int to) {
        double s = 0.0;
        for (int i = from; i < to; ++i)
            s += p[i];
        return s;
    };
    first[0].Add(sumRange(x, 0, split));
    second[0].Add(sumRange(x, split, n));
    if (orders < 1)
        return;
    // Rolling tables of the two orders before: c(h-2), c(h-1), s(h-2), s(h-1).
    buffers.resize(Idx(4 * (n + 1)));
    double* __restrict cPrev2 = buffers.data();
    double* __restrict cPrev = cPrev2 + n + 1;
    double* __restrict sPrev2 = cPrev + n + 1;
    double* __restrict sPrev = sPrev2 + n + 1;
    const double* __restrict c = c1.data();
    const double* __restrict s = s1.data();
    for (int i = 0; i < n; ++i) {
        cPrev2[i] = 1.0;
        sPrev2[i] = 0.0;
        cPrev[i] = c[i];
        sPrev[i] = s[i];
    }
    for (int h = 1; h <= orders; ++h) {
        for (int part = 0; part < 2; ++part) {
            const int from = part == 0 ? 0 : split;
            const int to = part == 0 ? split : n;
            Pair accC = {0.0, 0.0}, accS = {0.0, 0.0};
            int i = from;
            if (h == 1) {
                for (; i + 2 <= to; i += 2) {
                    Pair xv, cv, sv;
                    __builtin_memcpy(&xv, x + i, sizeof xv);
                    __builtin_memcpy(&cv, c + i, sizeof cv);
                    __builtin_memcpy(&sv, s + i, sizeof sv);
                    accC += xv * cv;
                    accS += xv * sv;
                }
            } else {
                for (; i + 2 <= to; i += 2) {
                    Pair xv, cv, c1v, c2v, s1v, s2v;
                    __builtin_memcpy(&xv, x + i, sizeof xv);
                    __builtin_memcpy(&cv, c + i, sizeof cv);
                    __builtin_memcpy(&c1v, cPrev + i, sizeof c1v);
                    __builtin_memcpy(&c2v, cPrev2 + i, sizeof c2v);
                    __builtin_memcpy(&s1v, sPrev + i, sizeof s1v);
                    __builtin_memcpy(&s2v, sPrev2 + i, sizeof s2v);
                    const Pair twoC = cv + cv;
                    const Pair cn = twoC * c1v - c2v;
                    const Pair sn = twoC * s1v - s2v;
                    __builtin_memcpy(cPrev2 + i, &cn, sizeof cn);  // becomes c(h) after the swap
                    __builtin_memcpy(sPrev2 + i, &sn, sizeof sn);
                    accC += xv * cn;
                    accS += xv * sn;
                }
            }
            double sumC = accC[0] + accC[1], sumS = accS[0] + accS[1];
            for (; i < to; ++i) {
                double cn = c[i], sn = s[i];
                if (h > 1) {
                    cn = 2.0 * c[i] * cPrev[i] - cPrev2[i];
                    sn = 2.0 * c[i] * sPrev[i] - sPrev2[i];
                    cPrev2[i] = cn;
                    sPrev2[i] = sn;
                }
                sumC += x[i] * cn;
                sumS += x[i] * sn;
            }
            Total* totals = part == 0 ? first : second;
            totals[2 * h - 1].Add(sumC);
            totals[2 * h].Add(sumS);
        }
        if (h > 1) {
            std::swap(cPrev, cPrev2);
            std::swap(sPrev, sPrev2);
        }
    }
}

// The span's fit, read from the source in blocks: equal weights, the Gram matrix in
// closed form, the sums compensated.
Fit FitSpan(const SignalSource& source, const DistortionRequest& r, double omega, int orders, bool& readError,
            WorkError& failed)
{
    Fit fit;
    const int p = 1 + 2 * orders;
    const double centre = 0.5 * static_cast<double>(r.count - 1);
    const std::int64_t middle = r.count / 2;
    // Contiguous runs of blocks on the cores, each with its own sums, added in order.
    struct Partial {
        std::vector<Total> first, second;
        Total squares;
        bool readError = false;
    };
    const std::int64_t blocks = (r.count + kBlock - 1) / kBlock;
    // Runs of a fixed number of blocks, handed out as cores come free: the same runs, and
    // so the same digits, on any number of cores, and no core waits on a slower one.
    const int threads = static_cast<int>(std::clamp<std::int64_t>(GrantedCores(), 1, kMaxThreads));
    const int used = static_cast<int>(std::clamp<std::int64_t>(blocks / kBlocksPerRun, 1, kMaxRuns));
    std::vector<Partial> parts(Idx(used));
    const auto work = [&](int t) {
        Partial& part = parts[Idx(t)];
        part.first.assign(Idx(p), Total{});
        part.second.assign(Idx(p), Total{});
        std::vector<double> x(kBlock), c1, s1, buffers;
        for (std::int64_t b = blocks * t / used; b < blocks * (t + 1) / used; ++b) {
            const std::int64_t at = b * kBlock;
            const int n = static_cast<int>(std::min<std::int64_t>(kBlock, r.count - at));
            if (source.Read(r.channel, r.start + at, Idx(n), x.data()) != SourceError::None) {
                part.readError = true;
                return;
            }
            const int split = static_cast<int>(std::clamp<std::int64_t>(middle - at, 0, n));
            AccumulateBlock(omega, static_cast<double>(at) - centre, x.data(), n, split, orders, c1, s1, buffers,
                            part.first.data(), part.second.data());
            part.squares.Add(Dot(x.data(), x.data(), n));
        }
    };
    FirstFailure failure;
    if (RunPartsToValue(used, failure, work, threads)) {
        failed = failure.Error();
        return fit;
    }
    std::vector<Total> first(Idx(p)), second(Idx(p));
    Total squares;
    for (const Partial& part : parts) {
        if (part.readError) {
            readError = true;
            return fit;
        }
        for (int q = 0; q < p; ++q) {
            first[Idx(q)].Add(part.first[Idx(q)].sum);
            second[Idx(q)].Add(part.second[Idx(q)].sum);
        }
        squares.Add(part.squares.sum);
    }
    std::vector<double> rhs(Idx(p)), rhsFirst(Idx(p)), rhsSecond(Idx(p));
    for (int q = 0; q < p; ++q) {
        rhsFirst[Idx(q)] = first[Idx(q)].sum;
        rhsSecond[Idx(q)] = second[Idx(q)].sum;
        rhs[Idx(q)] = rhsFirst[Idx(q)] + rhsSecond[Idx(q)];
    }
    std::vector<double> theta = rhs;
    if (!Solve(SpanGram(omega, orders, r.count, 0.0), theta, p))
        return fit;
    double explained = 0.0;
    for (int q = 0; q < p; ++q)
        explained += theta[Idx(q)] * rhs[Idx(q)];
    fit.theta = theta;
    fit.residual = std::max(squares.sum - explained, 0.0);
    fit.dof = static_cast<double>(r.count - p);
    fit.effectiveLength = static_cast<double>(r.count);
    // Each half fitted on its own, with the same origin of t: the fundamental's phase
    // turns between them by the frequency's error times their distance.
    const std::int64_t firstCount = middle, secondCount = r.count - middle;
    if (firstCount > 2 * p && secondCount > 2 * p) {
        const double firstMiddle = 0.5 * static_cast<double>(firstCount - 1) - centre;
        const double secondMiddle = static_cast<double>(middle) + 0.5 * static_cast<double>(secondCount - 1) - centre;
        if (Solve(SpanGram(omega, orders, firstCount, firstMiddle), rhsFirst, p) &&
            Solve(SpanGram(omega, orders, secondCount, secondMiddle), rhsSecond, p)) {
            const double phaseFirst = std::atan2(-rhsFirst[2], rhsFirst[1]);
            const double phaseSecond = std::atan2(-rhsSecond[2], rhsSecond[1]);
            fit.halvesPhase = std::remainder(phaseSecond - phaseFirst, 2.0 * kPi);
            fit.halvesDistance = secondMiddle - firstMiddle;
        }
    }
    fit.ok = true;
    return fit;
}

// A frame's fit: its window's squares as the weights, the Gram matrix summed.
Fit FitFrame(const std::vector<double>& x, const std::vector<double>& window, int real, double omega, int orders)
{
    Fit fit;
    const int p = 1 + 2 * orders;
    const int n = real;
    const double centre = 0.5 * (n - 1);
    std::vector<double> columns;
    Columns(omega, -centre, n, orders, columns);
    std::vector<double> w2(Idx(n)), wx(Idx(n));
    double s2 = 0.0, s4 = 0.0;
    for (int i = 0; i < n; ++i) {
        w2[Idx(i)] = window[Idx(i)] * window[Idx(i)];
        wx[Idx(i)] = w2[Idx(i)] * x[Idx(i)];
        s2 += w2[Idx(i)];
        s4 += w2[Idx(i)] * w2[Idx(i)];
    }
    std::vector<double> gram(Idx(p * p)), rhs(Idx(p)), weighted(Idx(n));
    for (int a = 0; a < p; ++a) {
        const double* ca = &columns[Idx(a) * Idx(n)];
        rhs[Idx(a)] = Dot(ca, wx.data(), n);
        for (int i = 0; i < n; ++i)
            weighted[Idx(i)] = ca[i] * w2[Idx(i)];
        for (int c = 0; c <= a; ++c)
            gram[Idx(a * p + c)] = gram[Idx(c * p + a)] = Dot(weighted.data(), &columns[Idx(c) * Idx(n)], n);
    }
    std::vector<double> theta = rhs;
    if (!Solve(gram, theta, p))
        return fit;
    fit.bandResidual.assign(window.size(), 0.0);
    double residual = 0.0;
    for (int i = 0; i < n; ++i) {
        double m = 0.0;
        for (int q = 0; q < p; ++q)
            m += theta[Idx(q)] * columns[Idx(q) * Idx(n) + Idx(i)];
        const double e = window[Idx(i)] * (x[Idx(i)] - m);
        fit.bandResidual[Idx(i)] = e;
        residual += e * e;
    }
    fit.theta = theta;
    fit.residual = residual;
    // The weighted residual of white noise of unit variance, less what the fit takes.
    fit.dof = std::max(s2 - p * s4 / s2, 1.0);
    fit.effectiveLength = s2 * s2 / s4;
    fit.ok = true;
    return fit;
}

// The share of a residual's power in [low, high] Hz, from the power spectrum of its
// frames (Hann, averaged).
double BandShare(const std::vector<double>& power, int length, double rateHz, double lowHz, double highHz)
{
    double all = 0.0, inside = 0.0;
    for (int k = 1; k < static_cast<int>(power.size()); ++k) {
        const double hz = static_cast<double>(k) * rateHz / length;
        all += power[Idx(k)];
        if (hz >= lowHz && hz <= highHz)
            inside += power[Idx(k)];
    }
    return all > 0.0 ? inside / all : 0.0;
}

// The residual's power spectrum over a span: its frames of kBandLength under Hann.
bool SpanResidualPower(const SignalSource& source, const DistortionRequest& r, double omega, int orders,
                       const std::vector<double>& theta, std::vector<double>& power)
{
    const int n = static_cast<int>(std::min<std::int64_t>(kBandLength, r.count));
    const int length = std::max(RealFft::kMinLength, n - n % 2);
    RealFft fft(length);
    const std::vector<double> hann = MakeWindowTable(1, length);
    power.assign(Idx(length / 2 + 1), 0.0);
    std::vector<double> x(Idx(length)), columns, bins(Idx(length / 2 + 1));
    const double centre = 0.5 * static_cast<double>(r.count - 1);
    const int p = 1 + 2 * orders;
    for (std::int64_t at = 0; at + length <= r.count; at += length) {
        if (source.Read(r.channel, r.start + at, Idx(length), x.data()) != SourceError::None)
            return false;
        Columns(omega, static_cast<double>(at) - centre, length, orders, columns);
        double* in = fft.Input();
        for (int i = 0; i < length; ++i) {
            double m = 0.0;
            for (int q = 0; q < p; ++q)
                m += theta[Idx(q)] * columns[Idx(q) * Idx(length) + Idx(i)];
            in[i] = hann[Idx(i)] * (x[Idx(i)] - m);
        }
        fft.PowerOfInput(bins.data());
        for (std::size_t k = 0; k < bins.size(); ++k)
            power[k] += bins[k];
    }
    return true;
}

double Db(double ratio) { return 10.0 * std::log10(ratio); }

} // namespace

DistortionResult MeasureDistortion(const SignalSource& source, const DistortionRequest& request)
{
    DistortionResult result;
    const SignalFacts& facts = source.Facts();
    const double rate = facts.sampleRateHz;
    const bool isFrame = !request.window.empty();
    if (request.count < ToneEstimator::kMinLength || !(rate > 0.0)) {
        result.error = DistortionError::TooShort;
        return result;
    }
    const double nyquist = 0.5 * rate;
    const double low = request.bandLowHz.value_or(0.0);
    const double high = request.bandHighHz.value_or(nyquist);
    if (!(high > low) || !(high > 0.0) || !(low < nyquist)) {
        result.error = DistortionError::BadBand;
        return result;
    }

    // The fundamental: the strongest tone (or the one nearest the frequency asked for) of
    // the frame, or of a long frame in the span's middle.
    const int locateLength = isFrame ? static_cast<int>(request.count)
                                     : static_cast<int>(std::min<std::int64_t>(kLocateLength, request.count & ~std::int64_t{1}));
    const std::int64_t locateStart = isFrame ? request.start : request.start + (request.count - locateLength) / 2;
    const FrameRead read = ReadFrame(source, request.channel, locateStart, locateLength);
    if (read.error != SourceError::None) {
        result.error = DistortionError::ReadError;
        return result;
    }
    Frame frame = read.frame;
    frame.fullScale = request.fullScale;
    const std::vector<double> locateWindow = isFrame ? request.window : MakeWindowTable(kLocateKind, locateLength);
    const std::vector<ToneEstimate> tones = ToneEstimator::Estimate(frame, locateWindow, kLocateTones, request.quantum);
    const double locateBinHz = rate / locateLength;
    const ToneEstimate* fundamental = nullptr;
    for (const ToneEstimate& t : tones) {
        if (request.fundamentalHz) {
            // The tone nearest the frequency asked for, within 2 % of it (or two bins).
            const double off = std::fabs(t.frequencyHz - *request.fundamentalHz);
            const double reach = std::max(kNearBins * locateBinHz, kFundamentalReach * *request.fundamentalHz);
            if (off <= reach && (fundamental == nullptr || off < std::fabs(fundamental->frequencyHz - *request.fundamentalHz)))
                fundamental = &t;
        } else if (fundamental == nullptr || t.amplitude > fundamental->amplitude) {
            fundamental = &t;
        }
    }
    if (fundamental == nullptr || !(fundamental->frequencyHz < nyquist)) {
        result.error = DistortionError::NoFundamental;
        return result;
    }
    double omega = 2.0 * kPi * fundamental->frequencyHz / rate;
    // Orders below half the rate, off its very edge (a sine there has no second column).
    const double edge = kHalfRateBins * 2.0 * kPi / static_cast<double>(std::min<std::int64_t>(request.count, kLocateLength));
    int orders = 1;
    while (orders < request.harmonics && (orders + 1) * omega < kPi - edge)
        ++orders;

    Fit fit;
    if (isFrame) {
        std::vector<double> x(read.frame.samples);
        fit = FitFrame(x, request.window, read.frame.realCount, omega, orders);
    } else {
        // The frequency from the turn of the phase between the span's halves, until it
        // no longer moves.
        for (int pass = 0; pass < 4; ++pass) {
            bool readError = false;
            WorkError failed = WorkError::None;
            fit = FitSpan(source, request, omega, orders, readError, failed);
            if (failed != WorkError::None) {
                result.error = failed == WorkError::OutOfMemory ? DistortionError::OutOfMemory : DistortionError::Failed;
                return result;
            }
            if (readError) {
                result.error = DistortionError::ReadError;
                return result;
            }
            if (!fit.ok)
                break;
            if (!(fit.halvesDistance > 0.0))
                break;
            const double step = fit.halvesPhase / fit.halvesDistance;
            omega += step;
            // Fitted at a frequency off by step, the fundamental leaves about
            // A^2 (step L)^2 / 24 a sample: refit only where that is not far below the noise.
            const double a2 = fit.theta[1] * fit.theta[1] + fit.theta[2] * fit.theta[2];
            const double drift = step * static_cast<double>(request.count);
            if (a2 * drift * drift / 24.0 < 1e-5 * fit.residual / fit.dof)
                break;
        }
    }
    if (!fit.ok) {
        result.error = DistortionError::NoFundamental;
        return result;
    }

    const double noiseVariance = fit.residual / fit.dof;
    double share = 1.0;
    if (request.bandLowHz || request.bandHighHz) {
        std::vector<double> power;
        int length = 0;
        if (isFrame) {
            length = static_cast<int>(fit.bandResidual.size());
            power.resize(Idx(length / 2 + 1));
            RealFft(length).Power(fit.bandResidual.data(), power.data());
        } else {
            if (!SpanResidualPower(source, request, omega, orders, fit.theta, power)) {
                result.error = DistortionError::ReadError;
                return result;
            }
            length = static_cast<int>(power.size() - 1) * 2;
        }
        share = BandShare(power, length, rate, low, high);
    }
    const double noise = noiseVariance * share;  // the band's noise power

    const auto powerOf = [&](int h) {
        const double a = fit.theta[Idx(2 * h - 1)], b = fit.theta[Idx(2 * h)];
        return 0.5 * (a * a + b * b);
    };
    const double p1 = powerOf(1);
    const double fullScalePower = 0.5 * request.fullScale * request.fullScale;
    DistortionReading& m = result.reading;
    m.fundamentalHz = omega / (2.0 * kPi) * rate;
    m.fundamentalDbfs = Db(p1 / fullScalePower);
    m.dcOffset = fit.theta[0] / request.fullScale;
    double harmonicPower = 0.0;
    double strongestOther = 0.0;
    const double binNoise = 2.0 * noiseVariance / fit.effectiveLength;  // a bin's noise power
    for (int h = 2; h <= orders; ++h) {
        const double hz = h * m.fundamentalHz;
        if (hz < low || hz > high)
            continue;
        const double ph = powerOf(h);
        harmonicPower += ph;
        strongestOther = std::max(strongestOther, ph);
        m.harmonics.push_back({h, hz, Db(ph / p1), Db(ph / binNoise)});
    }
    // Spurs: the readout's other tones, away from every harmonic.
    for (const ToneEstimate& t : tones) {
        const double order = t.frequencyHz / m.fundamentalHz;
        const double nearest = std::max(1.0, std::round(order));
        if (std::fabs(t.frequencyHz - nearest * m.fundamentalHz) <= kNearBins * locateBinHz && nearest <= orders)
            continue;
        if (t.frequencyHz < low || t.frequencyHz > high)
            continue;
        strongestOther = std::max(strongestOther, 0.5 * t.amplitude * t.amplitude);
    }
    m.thdDb = Db(harmonicPower / p1);
    m.thdPercent = 100.0 * std::sqrt(harmonicPower / p1);
    m.thdNDb = Db((harmonicPower + noise) / p1);
    m.thdNPercent = 100.0 * std::sqrt((harmonicPower + noise) / p1);
    m.snrDb = Db(p1 / noise);
    m.sinadDb = -m.thdNDb;
    m.enobBits = (m.sinadDb - 1.76) / 6.02;
    m.sfdrDb = Db(p1 / strongestOther);
    m.noiseDbfs = Db(noise / fullScalePower);
    return result;
}

namespace {

// A frame in memory as a source of one channel.
class FrameSource final : public SignalSource {
public:
    explicit FrameSource(const Frame& frame) : m_frame(frame)
    {
        m_facts.frames = frame.Length();
        m_facts.sampleRateHz = frame.sampleRateHz;
        m_facts.channels = 1;
    }
    const SignalFacts& Facts() const override { return m_facts; }
    SourceError Read(const ChannelChoice&, std::int64_t start, std::size_t count, double* out) const override
    {
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t at = start + static_cast<std::int64_t>(i);
            out[i] = at >= 0 && at < m_facts.frames ? m_frame.samples[Idx(at)] : 0.0;
        }
        return SourceError::None;
    }

private:
    const Frame& m_frame;
    SignalFacts m_facts;
};

} // namespace

DistortionResult MeasureFrameDistortion(const Frame& frame, const std::vector<double>& window, int harmonics, double quantum)
{
    const FrameSource source(frame);
    DistortionRequest request;
    request.count = frame.Length();
    request.window = window;
    request.harmonics = harmonics;
    request.fullScale = frame.fullScale;
    request.quantum = quantum;
    return MeasureDistortion(source, request);
}

} // namespace analysis
