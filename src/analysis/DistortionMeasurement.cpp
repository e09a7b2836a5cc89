#include "analysis/DistortionMeasurement.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>
#include <memory>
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
constexpr int kExactEvery = 16;         // samples between exact cos and sin of a frame's columns
// A span's: the noise is taken from the residual itself, so columns off by some 1e-14
// (the rotation's rounding over 256 samples) leave it untouched far below any noise.
constexpr int kSpanExactEvery = 256;
constexpr int kMaxSpanPasses = 6;
constexpr double kJitters = 4.0;
// The residual's spectrum, for the band: under a Kaiser window whose leakage 10 bins away
// lies some 220 dB down (a rumble's leakage must stay below the noise of one bin, which
// in a long segment is itself 50 dB below the band's), in a span's segments long enough
// that the band's low edge lies 32 bins up. A short frame, whose model holds what lies
// below the edge, takes a milder window that keeps more of its few samples.
constexpr double kResidualBeta = 28.0;
constexpr double kShortFrameBeta = 8.0;
constexpr double kSegmentEdgeBins = 32.0;
constexpr double kMinEdgeBins = 24.0;
constexpr int kPlainSegment = 65536;
// A frame too short to tell what lies below the band's low edge from what lies in it
// takes that content into its model as a polynomial (Legendre, of the degree that holds a
// sine below the edge to 1e-6), up to this many periods of the edge.
constexpr double kPolynomialPeriods = 6.0;
constexpr int kMaxPolynomials = 40;
// Of the fundamental's (weighted) power, what must lie outside the polynomials: with less,
// a frame of one or two periods cannot tell the fundamental from them, and the fit trades
// one for the other.
constexpr double kDistinctShare = 1e-5;
constexpr double kNoiseFlatness = 0.01;          // a spectrum's flatness below which it is no noise
constexpr double kMinFundamentalShare = 0.1;  // of the samples' power, below which no tone is steady
constexpr double kSlowShare = 0.5;            // of a frame's power in a parabola: shorter than its content's period
constexpr int kMaxFrameSteps = 10;

std::size_t Idx(std::int64_t i) { return static_cast<std::size_t>(i); }

// A sum of many block sums, compensated (Kahan).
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

double Db(double ratio) { return 10.0 * std::log10(ratio); }

// A window table made once per kind, length and shape and shared: a track measures
// thousands of blocks of one length, and a long Kaiser table costs a Bessel function a sample.
std::shared_ptr<const std::vector<double>> SharedTable(int kind, int length, double beta = 8.6)
{
    static std::mutex lock;
    static std::map<std::tuple<int, int, double>, std::shared_ptr<const std::vector<double>>> tables;
    const std::tuple<int, int, double> key{kind, length, beta};
    {
        const std::lock_guard<std::mutex> hold(lock);
        const auto found = tables.find(key);
        if (found != tables.end())
            return found->second;
    }
    std::shared_ptr<const std::vector<double>> table;
    if (kind == kKaiserWindow) {
        // The Kaiser window of the window tables, its Bessel function by its power series
        // (positive terms, exact to the last digits for these shapes): the library's is some
        // fifty times slower, and a long residual's table is a million values.
        const auto i0 = [](double x) {
            const double q = 0.25 * x * x;
            double term = 1.0, sum = 1.0;
            for (int k = 1; k < 200 && term > 1e-17 * sum; ++k) {
                term *= q / (static_cast<double>(k) * k);
                sum += term;
            }
            return sum;
        };
        std::vector<double> w(Idx(length));
        const double half = (length - 1) / 2.0, norm = i0(beta);
        for (int i = 0; i < length; ++i) {
            const double r = half > 0.0 ? (i - half) / half : 0.0;
            w[Idx(i)] = i0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
        }
        table = std::make_shared<const std::vector<double>>(std::move(w));
    } else {
        table = std::make_shared<const std::vector<double>>(MakeWindowTable(kind, length));
    }
    const std::lock_guard<std::mutex> hold(lock);
    if (tables.size() >= 16)
        tables.clear();  // a bound on what stays: the lengths a run uses are few
    tables.emplace(key, table);
    return table;
}

// What is fitted: a constant, sinusoids at orders of omega (the first is the fundamental),
// and for a short frame polynomials of degree 1..polynomials. Its coefficients: the
// constant, then a and b of each order (cos and sin), then the polynomials'.
struct Model {
    double omega = 0.0;
    std::vector<int> orders{1};
    int polynomials = 0;
    int Sinusoids() const { return static_cast<int>(orders.size()); }
    int Params() const { return 1 + 2 * Sinusoids() + polynomials; }
    int MaxOrder() const { return orders.back(); }
    bool Contiguous() const { return MaxOrder() == Sinusoids(); }
    // Where an order lies in the samples, 0..pi (folded back above half the rate).
    double Folded(int order) const { return std::fabs(std::remainder(order * omega, 2.0 * kPi)); }
};

// The orders the samples can tell apart: below half the rate, off its very edge; with
// aliased, also those above it, where they fold back clear of DC, half the rate and each other.
std::vector<int> ChooseOrders(double omega, int harmonics, bool aliased, double edge)
{
    std::vector<int> orders{1};
    Model probe;
    probe.omega = omega;
    for (int h = 2; h <= harmonics; ++h) {
        if (!aliased) {
            if (h * omega < kPi - edge) {
                orders.push_back(h);
                continue;
            }
            break;
        }
        const double f = probe.Folded(h);
        if (!(f > edge && f < kPi - edge))
            continue;
        bool clear = true;
        for (int k : orders)
            clear = clear && std::fabs(f - probe.Folded(k)) > edge;
        if (clear)
            orders.push_back(h);
    }
    return orders;
}

// The model's coefficients a, b of every order 1..MaxOrder (zeros for those not fitted).
std::vector<double> EveryOrder(const Model& m, const std::vector<double>& theta)
{
    std::vector<double> ab(Idx(2 * m.MaxOrder()), 0.0);
    for (int k = 0; k < m.Sinusoids(); ++k) {
        ab[Idx(2 * (m.orders[Idx(k)] - 1))] = theta[Idx(1 + 2 * k)];
        ab[Idx(2 * (m.orders[Idx(k)] - 1) + 1)] = theta[Idx(2 + 2 * k)];
    }
    return ab;
}

// The columns of the model's sinusoids for a run of samples: the constant, then cos and
// sin of h omega t for h = 1..orders (t from t0), by the Chebyshev recurrence on the first.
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

// Scratch of the model's values along a run of samples.
struct ValueScratch {
    std::vector<double> c1, s1, rolling;
};

// The model's constant and sinusoids (ab: a and b of every order) along n samples, t from t0:
// the same recurrence as the fit's sums, so what the fit took is what is taken away.
void ModelValues(double omega, double t0, int n, double constant, const std::vector<double>& ab, double* out,
                 ValueScratch& scratch)
{
    const int orders = static_cast<int>(ab.size() / 2);
    scratch.c1.resize(Idx(n + 1));
    scratch.s1.resize(Idx(n + 1));
    scratch.rolling.resize(Idx(4 * (n + 1)));
    const double* __restrict c = scratch.c1.data();
    const double* __restrict s = scratch.s1.data();
    CosSinTable(omega, t0, n, scratch.c1.data(), scratch.s1.data(), kSpanExactEvery);
    double* __restrict cPrev2 = scratch.rolling.data();
    double* __restrict cPrev = cPrev2 + n + 1;
    double* __restrict sPrev2 = cPrev + n + 1;
    double* __restrict sPrev = sPrev2 + n + 1;
    for (int i = 0; i < n; ++i) {
        out[i] = constant + ab[0] * c[i] + ab[1] * s[i];
        cPrev2[i] = 1.0;
        sPrev2[i] = 0.0;
        cPrev[i] = c[i];
        sPrev[i] = s[i];
    }
    for (int h = 2; h <= orders; ++h) {
        const double a = ab[Idx(2 * h - 2)], b = ab[Idx(2 * h - 1)];
        for (int i = 0; i < n; ++i) {
            const double twoC = c[i] + c[i];
            const double cn = twoC * cPrev[i] - cPrev2[i];
            const double sn = twoC * sPrev[i] - sPrev2[i];
            cPrev2[i] = cn;
            sPrev2[i] = sn;
            out[i] += a * cn + b * sn;
        }
        std::swap(cPrev, cPrev2);
        std::swap(sPrev, sPrev2);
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
std::vector<double> SpanGram(const Model& m, std::int64_t length, double middle)
{
    const int p = 1 + 2 * m.Sinusoids();
    std::vector<double> g(Idx(p * p), 0.0);
    auto at = [&](int r, int c) -> double& { return g[Idx(r * p + c)]; };
    double c = 0.0, s = 0.0;
    at(0, 0) = static_cast<double>(length);
    for (int i = 0; i < m.Sinusoids(); ++i) {
        const int h = m.orders[Idx(i)];
        Sums(h * m.omega, length, middle, c, s);
        at(0, 2 * i + 1) = at(2 * i + 1, 0) = c;
        at(0, 2 * i + 2) = at(2 * i + 2, 0) = s;
        for (int j = 0; j < m.Sinusoids(); ++j) {
            const int k = m.orders[Idx(j)];
            double cm = 0.0, sm = 0.0, cp = 0.0, sp = 0.0;
            Sums((h - k) * m.omega, length, middle, cm, sm);
            Sums((h + k) * m.omega, length, middle, cp, sp);
            at(2 * i + 1, 2 * j + 1) = 0.5 * (cm + cp);
            at(2 * i + 2, 2 * j + 2) = 0.5 * (cm - cp);
            at(2 * i + 1, 2 * j + 2) = 0.5 * (sp - sm);  // cos(h w t) sin(k w t)
            at(2 * j + 2, 2 * i + 1) = 0.5 * (sp - sm);
        }
    }
    return g;
}

struct Fit {
    std::vector<double> theta;
    double meanSquare = 0.0;      // of the samples, weighted
    double sumWeights = 0.0;      // of the squared window (a span: the count)
    double effectiveLength = 0.0;
    double residual = 0.0;        // a frame: the weighted sum of squares the fit leaves
    double explainedGap = 0.0;    // a span: the samples' squares less what the fit explains (rough)
    std::vector<double> weightedResidual;  // a frame
    double halvesPhase = 0.0;    // a span: the fundamental's turn from its first half to its second
    double halvesDistance = 0.0; // between the halves' middles, in samples
    bool ok = false;
};

// Adds to first and second the sums of x times each column of the model (the constant,
// then cos and sin of h omega t, t from t0), over x[0, split) and x[split, n). The columns
// are made as they are summed (the Chebyshev recurrence on the first order), two samples
// a step, so that nothing but the first order's table goes through memory. fundamental
// receives the block's sums against the first order's cos and sin, then (a whole block)
// the same under the rising half of a Hann window two blocks long.
void AccumulateBlock(double omega, double t0, const double* x, int n, int split, int orders, std::vector<double>& c1,
                     std::vector<double>& s1, std::vector<double>& buffers, Total* first, Total* second, double* fundamental)
{
    typedef double Pair __attribute__((vector_size(16)));
    c1.resize(Idx(n + 1));
    s1.resize(Idx(n + 1));
    CosSinTable(omega, t0, n, c1.data(), s1.data(), kSpanExactEvery);
    const auto sumRange = [](const double* p, int from, int to) {
        double s = 0.0;
        for (int i = from; i < to; ++i)
            s += p[i];
        return s;
    };
    first[0].Add(sumRange(x, 0, split));
    second[0].Add(sumRange(x, split, n));
    fundamental[0] = fundamental[1] = fundamental[2] = fundamental[3] = 0.0;
    if (orders < 1)
        return;
    if (n == kBlock) {
        static const std::vector<double> rise = [] {
            std::vector<double> r(Idx(kBlock));
            for (int i = 0; i < kBlock; ++i) {
                const double v = std::sin(kPi * (i + 0.5) / (2 * kBlock));
                r[Idx(i)] = v * v;
            }
            return r;
        }();
        double rc = 0.0, rs = 0.0;
        for (int i = 0; i < n; ++i) {
            const double xr = x[i] * rise[Idx(i)];
            rc += xr * c1[Idx(i)];
            rs += xr * s1[Idx(i)];
        }
        fundamental[2] = rc;
        fundamental[3] = rs;
    }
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
            if (h == 1) {
                fundamental[0] += sumC;
                fundamental[1] += sumS;
            }
        }
        if (h > 1) {
            std::swap(cPrev, cPrev2);
            std::swap(sPrev, sPrev2);
        }
    }
}

int ThreadsFor(const DistortionRequest& r)
{
    const int cores = static_cast<int>(std::clamp<std::int64_t>(GrantedCores(), 1, kMaxThreads));
    return r.threads > 0 ? std::min(r.threads, cores) : cores;
}

// The span's fit, read from the source in blocks: equal weights, the Gram matrix in
// closed form, the sums compensated. blockSums (when given) receives each block's sums
// against the fundamental's columns; a worker's failure comes back in failed.
Fit FitSpan(const SignalSource& source, const DistortionRequest& r, const Model& model, bool& readError,
            std::vector<double>* blockSums, WorkError& failed)
{
    Fit fit;
    const int maxOrder = model.MaxOrder();
    const int all = 1 + 2 * maxOrder;
    const int p = 1 + 2 * model.Sinusoids();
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
    const int threads = ThreadsFor(r);
    const int used = static_cast<int>(std::clamp<std::int64_t>(blocks / kBlocksPerRun, 1, kMaxRuns));
    std::vector<Partial> parts(Idx(used));
    std::vector<double> sums(Idx(4 * blocks));
    const auto work = [&](int t) {
        Partial& part = parts[Idx(t)];
        part.first.assign(Idx(all), Total{});
        part.second.assign(Idx(all), Total{});
        std::vector<double> x(kBlock), c1, s1, buffers;
        for (std::int64_t b = blocks * t / used; b < blocks * (t + 1) / used; ++b) {
            const std::int64_t at = b * kBlock;
            const int n = static_cast<int>(std::min<std::int64_t>(kBlock, r.count - at));
            if (source.Read(r.channel, r.start + at, Idx(n), x.data()) != SourceError::None) {
                part.readError = true;
                return;
            }
            const int split = static_cast<int>(std::clamp<std::int64_t>(middle - at, 0, n));
            AccumulateBlock(model.omega, static_cast<double>(at) - centre, x.data(), n, split, maxOrder, c1, s1, buffers,
                            part.first.data(), part.second.data(), &sums[Idx(4 * b)]);
            part.squares.Add(Dot(x.data(), x.data(), n));
        }
    };
    FirstFailure failure;
    if (RunPartsToValue(used, failure, work, threads)) {
        failed = failure.Error();
        return fit;
    }
    std::vector<Total> first(Idx(all)), second(Idx(all));
    Total squares;
    for (const Partial& part : parts) {
        if (part.readError) {
            readError = true;
            return fit;
        }
        for (int q = 0; q < all; ++q) {
            first[Idx(q)].Add(part.first[Idx(q)].sum);
            second[Idx(q)].Add(part.second[Idx(q)].sum);
        }
        squares.Add(part.squares.sum);
    }
    if (blockSums != nullptr)
        *blockSums = std::move(sums);
    // The model's columns among the sums: the constant, then each order's cos and sin.
    std::vector<int> columnOf{0};
    for (int h : model.orders) {
        columnOf.push_back(2 * h - 1);
        columnOf.push_back(2 * h);
    }
    std::vector<double> rhs(Idx(p)), rhsFirst(Idx(p)), rhsSecond(Idx(p));
    for (int q = 0; q < p; ++q) {
        rhsFirst[Idx(q)] = first[Idx(columnOf[Idx(q)])].sum;
        rhsSecond[Idx(q)] = second[Idx(columnOf[Idx(q)])].sum;
        rhs[Idx(q)] = rhsFirst[Idx(q)] + rhsSecond[Idx(q)];
    }
    std::vector<double> theta = rhs;
    if (!Solve(SpanGram(model, r.count, 0.0), theta, p))
        return fit;
    double explained = 0.0;
    for (int q = 0; q < p; ++q)
        explained += theta[Idx(q)] * rhs[Idx(q)];
    fit.theta = theta;
    fit.sumWeights = static_cast<double>(r.count);
    fit.meanSquare = squares.sum / fit.sumWeights;
    fit.explainedGap = std::max(squares.sum - explained, 0.0);
    fit.effectiveLength = static_cast<double>(r.count);
    // Each half fitted on its own, with the same origin of t: the fundamental's phase
    // turns between them by the frequency's error times their distance.
    const std::int64_t firstCount = middle, secondCount = r.count - middle;
    if (firstCount > 2 * p && secondCount > 2 * p) {
        const double firstMiddle = 0.5 * static_cast<double>(firstCount - 1) - centre;
        const double secondMiddle = static_cast<double>(middle) + 0.5 * static_cast<double>(secondCount - 1) - centre;
        if (Solve(SpanGram(model, firstCount, firstMiddle), rhsFirst, p) &&
            Solve(SpanGram(model, secondCount, secondMiddle), rhsSecond, p)) {
            const double phaseFirst = std::atan2(-rhsFirst[2], rhsFirst[1]);
            const double phaseSecond = std::atan2(-rhsSecond[2], rhsSecond[1]);
            fit.halvesPhase = std::remainder(phaseSecond - phaseFirst, 2.0 * kPi);
            fit.halvesDistance = secondMiddle - firstMiddle;
        }
    }
    fit.ok = true;
    return fit;
}

// The offset from omega of the span's strongest content within reach of it: the span's
// spectrum near omega, zoomed out of the blocks' sums against the fundamental's columns
// (a tone under wow is strongest at its carrier, which the middle frame may not show).
double CoarseOffset(const std::vector<double>& blockSums, double reach)
{
    const int blocks = static_cast<int>(blockSums.size() / 4);
    int m = RealFft::kMinLength;
    while (m < 8 * blocks && m < RealFft::kMaxLength)
        m *= 2;
    if (m < 2 * blocks)
        return 0.0;
    RealFft re(m), im(m);
    std::fill(re.Input(), re.Input() + m, 0.0);
    std::fill(im.Input(), im.Input() + m, 0.0);
    for (int b = 0; b < blocks; ++b) {
        re.Input()[b] = blockSums[Idx(4 * b)];
        im.Input()[b] = -blockSums[Idx(4 * b + 1)];
    }
    re.Execute();
    im.Execute();
    const auto power = [&](int j) {
        const int k = std::abs(j);
        const double sign = j < 0 ? -1.0 : 1.0;
        const double ur = re.Output()[2 * k], ui = sign * re.Output()[2 * k + 1];
        const double vr = im.Output()[2 * k], vi = sign * im.Output()[2 * k + 1];
        const double yr = ur - vi, yi = ui + vr;
        return yr * yr + yi * yi;
    };
    const int reachIndex = static_cast<int>(std::min(reach * m * kBlock / (2.0 * kPi), 0.4 * m));
    int best = 0;
    for (int j = -reachIndex; j <= reachIndex; ++j)
        if (power(j) > power(best))
            best = j;
    double offset = 0.0;
    if (std::abs(best) < reachIndex) {
        const double a = power(best - 1), b = power(best), c = power(best + 1);
        const double curve = a - 2.0 * b + c;
        if (curve < 0.0)
            offset = std::clamp(0.5 * (a - c) / curve, -0.5, 0.5);
    }
    return 2.0 * kPi * (best + offset) / (static_cast<double>(m) * kBlock);
}

// The fundamental's mean frequency over the span, less omega: the turn of its phase from
// one Hann window two blocks long to the next, a block on (each window's sum against the
// fundamental's columns, less what the fitted constant, the fundamental's mirror image
// and the harmonics put there; the window keeps other tones out), averaged under a
// Blackman-Harris window. Under wow that is the carrier, where the least-squares optimum
// would lean to a sideband; on a steady tone the two agree.
// jitter receives how far the noise alone moves that estimate (one standard deviation).
double MeanFrequencyOffset(const std::vector<double>& blockSums, const Model& model, const std::vector<double>& theta,
                           std::int64_t count, double& jitter)
{
    jitter = 0.0;
    const std::int64_t full = count / kBlock;  // the blocks of kBlock samples
    if (full < 6)
        return 0.0;
    const double centre = 0.5 * static_cast<double>(count - 1);
    const double w = model.omega;
    constexpr int span = 2 * kBlock;
    const double alpha = 2.0 * kPi / span;
    // Under the Hann window h(n) = 1/2 - cos(alpha (n + 1/2)) / 2 over the span, the sum of
    // exp(i th t), t from t0, is exp(i th (t0 + m)) K(th), m the span's middle: K is real,
    // D(th) / 2 + D(th + alpha) / 4 + D(th - alpha) / 4, D the Dirichlet kernel.
    const double m = 0.5 * (span - 1);
    const auto dirichlet = [](double th) {
        const double half = std::sin(0.5 * th);
        return std::fabs(half) < 1e-300 ? static_cast<double>(span) : std::sin(0.5 * span * th) / half;
    };
    // What the fitted model puts in each window: terms at th with a coefficient (re, im).
    struct Term {
        double th, re, im;
    };
    std::vector<Term> terms{{-w, theta[0], 0.0}};
    for (int k = 0; k < model.Sinusoids(); ++k) {
        const int h = model.orders[Idx(k)];
        // a cos + b sin = (c e^{ihwt} + conj(c) e^{-ihwt}) / 2, c = a - i b.
        const double cr = 0.5 * theta[Idx(1 + 2 * k)], ci = -0.5 * theta[Idx(2 + 2 * k)];
        if (h != 1)
            terms.push_back({(h - 1) * w, cr, ci});
        terms.push_back({-(h + 1) * w, cr, -ci});
    }
    for (Term& t : terms) {
        const double kernel = 0.5 * dirichlet(t.th) + 0.25 * dirichlet(t.th + alpha) + 0.25 * dirichlet(t.th - alpha);
        t.re *= kernel;
        t.im *= kernel;
    }
    const std::int64_t windows = full - 1;
    std::vector<double> phase(Idx(windows));
    constexpr int kExactWindows = 64;  // windows between exact phasors (their rotation drifts)
    std::vector<double> pr(terms.size()), pi(terms.size()), rr(terms.size()), ri(terms.size());
    for (std::size_t q = 0; q < terms.size(); ++q) {
        rr[q] = std::cos(terms[q].th * kBlock);
        ri[q] = std::sin(terms[q].th * kBlock);
    }
    for (std::int64_t b = 0; b < windows; ++b) {
        const double* a = &blockSums[Idx(4 * b)];
        const double* n = &blockSums[Idx(4 * (b + 1))];
        // z = sum h x exp(-i w t) = C - i S, the rising half in block b, the falling in b + 1.
        double zr = a[2] + (n[0] - n[2]);
        double zi = -(a[3] + (n[1] - n[3]));
        const double t0 = static_cast<double>(b * kBlock) - centre;
        for (std::size_t q = 0; q < terms.size(); ++q) {
            if (b % kExactWindows == 0) {
                pr[q] = std::cos(terms[q].th * (t0 + m));
                pi[q] = std::sin(terms[q].th * (t0 + m));
            } else {
                const double r = pr[q] * rr[q] - pi[q] * ri[q];
                pi[q] = pr[q] * ri[q] + pi[q] * rr[q];
                pr[q] = r;
            }
            zr -= terms[q].re * pr[q] - terms[q].im * pi[q];
            zi -= terms[q].re * pi[q] + terms[q].im * pr[q];
        }
        phase[Idx(b)] = std::atan2(zi, zr);
    }
    const int steps = static_cast<int>(windows - 1);
    const std::shared_ptr<const std::vector<double>> table = SharedTable(kLocateKind, steps + 2);
    const std::vector<double>& g = *table;
    std::vector<double> d(Idx(steps));
    double turn = 0.0, weights = 0.0;
    for (int b = 0; b < steps; ++b) {
        d[Idx(b)] = std::remainder(phase[Idx(b + 1)] - phase[Idx(b)], 2.0 * kPi);
        turn += g[Idx(b + 1)] * d[Idx(b)];
        weights += g[Idx(b + 1)];
    }
    if (!(weights > 0.0))
        return 0.0;
    const double mean = turn / weights;
    // The turns' scatter is twice the phases' noise; the mean of the turns telescopes to
    // the phases weighed by the window's steps.
    double scatter = 0.0, steps2 = 0.0;
    for (int b = 0; b < steps; ++b) {
        scatter += g[Idx(b + 1)] * (d[Idx(b)] - mean) * (d[Idx(b)] - mean);
        const double dg = g[Idx(b + 1)] - g[Idx(b)];
        steps2 += dg * dg;
    }
    const double phaseNoise = 0.5 * scatter / weights;
    jitter = std::sqrt(phaseNoise * steps2) / weights / kBlock;
    return mean / kBlock;
}

// A frame's columns: the constant and the sinusoids of the model, then its polynomials
// (Legendre in u, -1..1 over the frame).
void FrameColumns(const Model& m, int n, std::vector<double>& columns)
{
    const double centre = 0.5 * (n - 1);
    const std::size_t len = Idx(n);
    const int k = m.Sinusoids();
    if (m.Contiguous()) {
        Columns(m.omega, -centre, n, m.MaxOrder(), columns);
    } else {
        std::vector<double> every;
        Columns(m.omega, -centre, n, m.MaxOrder(), every);
        columns.resize(Idx(1 + 2 * k) * len);
        std::copy_n(every.begin(), len, columns.begin());
        for (int i = 0; i < k; ++i) {
            const int h = m.orders[Idx(i)];
            std::copy_n(every.begin() + static_cast<std::ptrdiff_t>(Idx(2 * h - 1) * len), 2 * len,
                        columns.begin() + static_cast<std::ptrdiff_t>(Idx(1 + 2 * i) * len));
        }
    }
    columns.resize(Idx(m.Params()) * len);
    if (m.polynomials == 0)
        return;
    const double scale = centre > 0.0 ? 1.0 / centre : 0.0;
    for (int i = 0; i < n; ++i) {
        const double u = (i - centre) * scale;
        double before = 1.0, now = u;
        for (int d = 1; d <= m.polynomials; ++d) {
            columns[Idx(1 + 2 * k + d - 1) * len + Idx(i)] = now;
            const double next = ((2 * d + 1) * u * now - d * before) / (d + 1);
            before = now;
            now = next;
        }
    }
}

// A frame's fit at the model's frequency: its window's squares as the weights.
struct FrameFit {
    Fit fit;
    std::vector<double> columns;
    std::vector<double> gram;  // before its factoring
};

FrameFit FitFrameAt(const std::vector<double>& x, const std::vector<double>& window, int n, const Model& model)
{
    FrameFit out;
    Fit& fit = out.fit;
    const int p = model.Params();
    FrameColumns(model, n, out.columns);
    const std::vector<double>& columns = out.columns;
    std::vector<double> w2(Idx(n)), wx(Idx(n));
    double s2 = 0.0, s4 = 0.0, squares = 0.0;
    for (int i = 0; i < n; ++i) {
        w2[Idx(i)] = window[Idx(i)] * window[Idx(i)];
        wx[Idx(i)] = w2[Idx(i)] * x[Idx(i)];
        s2 += w2[Idx(i)];
        s4 += w2[Idx(i)] * w2[Idx(i)];
        squares += wx[Idx(i)] * x[Idx(i)];
    }
    std::vector<double> rhs(Idx(p)), weighted(Idx(n));
    out.gram.assign(Idx(p * p), 0.0);
    for (int a = 0; a < p; ++a) {
        const double* ca = &columns[Idx(a) * Idx(n)];
        rhs[Idx(a)] = Dot(ca, wx.data(), n);
        for (int i = 0; i < n; ++i)
            weighted[Idx(i)] = ca[i] * w2[Idx(i)];
        for (int c = 0; c <= a; ++c)
            out.gram[Idx(a * p + c)] = out.gram[Idx(c * p + a)] = Dot(weighted.data(), &columns[Idx(c) * Idx(n)], n);
    }
    std::vector<double> theta = rhs;
    if (!(s2 > 0.0) || !Solve(out.gram, theta, p))
        return out;
    fit.weightedResidual.assign(Idx(n), 0.0);
    double residual = 0.0;
    for (int i = 0; i < n; ++i) {
        double m = 0.0;
        for (int q = 0; q < p; ++q)
            m += theta[Idx(q)] * columns[Idx(q) * Idx(n) + Idx(i)];
        const double e = window[Idx(i)] * (x[Idx(i)] - m);
        fit.weightedResidual[Idx(i)] = e;
        residual += e * e;
    }
    fit.theta = theta;
    fit.residual = residual;
    fit.sumWeights = s2;
    fit.meanSquare = squares / s2;
    fit.effectiveLength = s2 * s2 / s4;
    fit.ok = true;
    return out;
}

// The frame's fit with the fundamental's frequency refined (Gauss-Newton on the frequency,
// the harmonics moving with it), until the step is far below a bin; the figures are those
// of the fit at the frequency it ends at.
Fit FitFrame(const std::vector<double>& x, const std::vector<double>& window, int n, Model& model)
{
    FrameFit best = FitFrameAt(x, window, n, model);
    if (!best.fit.ok)
        return best.fit;
    const int p = model.Params();
    const double centre = 0.5 * (n - 1);
    const double maxStep = kPi / n;  // half a bin
    std::vector<double> g(Idx(n));
    for (int step = 0; step < kMaxFrameSteps; ++step) {
        // The model's derivative against omega, and its part the columns do not hold.
        const std::vector<double>& cols = best.columns;
        const std::vector<double>& theta = best.fit.theta;
        std::fill(g.begin(), g.end(), 0.0);
        for (int k = 0; k < model.Sinusoids(); ++k) {
            const double h = model.orders[Idx(k)];
            const double a = theta[Idx(1 + 2 * k)], b = theta[Idx(2 + 2 * k)];
            const double* c = &cols[Idx(1 + 2 * k) * Idx(n)];
            const double* s = c + n;
            for (int i = 0; i < n; ++i)
                g[Idx(i)] += h * (i - centre) * (b * c[i] - a * s[i]);
        }
        std::vector<double> wg(Idx(n));
        double gg = 0.0, gr = 0.0;
        for (int i = 0; i < n; ++i) {
            wg[Idx(i)] = window[Idx(i)] * window[Idx(i)] * g[Idx(i)];
            gg += wg[Idx(i)] * g[Idx(i)];
            gr += window[Idx(i)] * g[Idx(i)] * best.fit.weightedResidual[Idx(i)];
        }
        std::vector<double> u(Idx(p));
        for (int q = 0; q < p; ++q)
            u[Idx(q)] = Dot(&cols[Idx(q) * Idx(n)], wg.data(), n);
        std::vector<double> v = u;
        if (!Solve(best.gram, v, p))
            break;
        double projected = gg;
        for (int q = 0; q < p; ++q)
            projected -= u[Idx(q)] * v[Idx(q)];
        if (!(projected > 0.0))
            break;
        double delta = std::clamp(gr / projected, -maxStep, maxStep);
        // A turn of 1e-8 over the frame leaves some 1e-17 of the fundamental's power: done.
        if (std::fabs(delta) * n < 1e-8)
            break;
        // The columns go before the next are made: a long frame holds one set at a time.
        best.columns = std::vector<double>();
        bool moved = false;
        for (int tries = 0; tries < 3 && !moved; ++tries, delta *= 0.25) {
            Model trial = model;
            trial.omega += delta;
            FrameFit next = FitFrameAt(x, window, n, trial);
            if (next.fit.ok && next.fit.residual <= best.fit.residual) {
                model = trial;
                best = std::move(next);
                moved = true;
            }
        }
        if (!moved)
            break;
    }
    return best.fit;
}

// What the residual's spectrum is weighed with: the band (and weighting) and all of it.
struct BandWeights {
    std::vector<double> band, all;  // per bin, DC and half the rate once, the others twice
    double whiteShare = 0.0;        // what the band holds of white noise
};

BandWeights MakeBandWeights(int length, double rateHz, double lowHz, double highHz, Weighting weighting)
{
    BandWeights w;
    const int bins = length / 2 + 1;
    w.band.assign(Idx(bins), 0.0);
    w.all.assign(Idx(bins), 0.0);
    double band = 0.0, all = 0.0;
    for (int k = 0; k < bins; ++k) {
        const double hz = static_cast<double>(k) * rateHz / length;
        const double twice = k == 0 || 2 * k == length ? 1.0 : 2.0;
        w.all[Idx(k)] = twice;
        if (hz >= lowHz && hz <= highHz)
            w.band[Idx(k)] = twice * WeightingPowerGain(weighting, hz);
        band += w.band[Idx(k)];
        all += twice;
    }
    w.whiteShare = band / all;
    return w;
}

// The band's share of a residual given as one run of values (already under its weights),
// through the Kaiser window.
double FrameBandShare(const std::vector<double>& e, const BandWeights& w, double beta)
{
    const int n = static_cast<int>(e.size());
    const std::shared_ptr<const std::vector<double>> table = SharedTable(kKaiserWindow, n, beta);
    const std::vector<double>& kaiser = *table;
    RealFft fft(n);
    for (int i = 0; i < n; ++i)
        fft.Input()[i] = e[Idx(i)] * kaiser[Idx(i)];
    std::vector<double> power(Idx(fft.Bins()));
    fft.PowerOfInput(power.data());
    double band = 0.0, all = 0.0;
    for (std::size_t k = 0; k < power.size(); ++k) {
        band += w.band[k] * power[k];
        all += w.all[k] * power[k];
    }
    return all > 0.0 ? band / all : w.whiteShare;
}

// What the band's share of a frame's residual, times its sum of squares over the
// weights' sum, is for white noise of unit power: exactly, for this model, window and band.
// The residual is (I - A A^T) W n for an orthonormal basis A of the weighted columns; its
// spectrum under the Kaiser window k has at bin f the mean power
// |W k|^2 - 2 Re(sum_j Y_j conj(X_j)) + X^H (A^T W^2 A) X, X_j and Y_j the transforms of
// k a_j and w^2 k a_j there. Zero when it cannot be had (a frame too long to hold the basis).
double WhiteRawBand(const Model& m, int n, const std::vector<double>& window, const BandWeights& w, double beta)
{
    constexpr int kMaxLength = 65536;
    if (n > kMaxLength)
        return 0.0;
    std::vector<double> columns;
    FrameColumns(m, n, columns);
    const int p = m.Params();
    const std::size_t len = Idx(n);
    // The weighted columns made orthonormal (modified Gram-Schmidt, twice over).
    std::vector<std::vector<double>> a;
    for (int j = 0; j < p; ++j) {
        std::vector<double> q(len);
        for (std::size_t i = 0; i < len; ++i)
            q[i] = window[i] * columns[Idx(j) * len + i];
        for (int pass = 0; pass < 2; ++pass)
            for (const std::vector<double>& b : a) {
                const double c = Dot(q.data(), b.data(), n);
                for (std::size_t i = 0; i < len; ++i)
                    q[i] -= c * b[i];
            }
        const double norm = std::sqrt(Dot(q.data(), q.data(), n));
        if (!(norm > 1e-9))
            continue;  // a column the others hold
        for (double& v : q)
            v /= norm;
        a.push_back(std::move(q));
    }
    const int r = static_cast<int>(a.size());
    const std::vector<double>& k = *SharedTable(kKaiserWindow, n, beta);
    std::vector<double> w2(len);
    double s2 = 0.0, t0 = 0.0;
    for (std::size_t i = 0; i < len; ++i) {
        w2[i] = window[i] * window[i];
        s2 += w2[i];
        t0 += w2[i] * k[i] * k[i];
    }
    std::vector<double> g2(Idx(r * r));
    double trace = 0.0;
    for (int j = 0; j < r; ++j)
        for (int l = 0; l <= j; ++l) {
            double sum = 0.0;
            for (std::size_t i = 0; i < len; ++i)
                sum += a[Idx(j)][i] * w2[i] * a[Idx(l)][i];
            g2[Idx(j * r + l)] = g2[Idx(l * r + j)] = sum;
            if (j == l)
                trace += sum;
        }
    RealFft fft(n);
    const int bins = fft.Bins();
    std::vector<double> x(Idx(2 * r * bins)), y(Idx(2 * r * bins));
    for (int j = 0; j < r; ++j) {
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t i = 0; i < len; ++i)
                fft.Input()[i] = (pass == 0 ? 1.0 : w2[i]) * k[i] * a[Idx(j)][i];
            fft.Execute();
            std::copy_n(fft.Output(), 2 * bins, (pass == 0 ? x : y).begin() + static_cast<std::ptrdiff_t>(Idx(2 * j * bins)));
        }
    }
    double band = 0.0, all = 0.0;
    for (int f = 0; f < bins; ++f) {
        double v = t0;
        for (int j = 0; j < r; ++j) {
            const double xr = x[Idx(2 * (j * bins + f))], xi = x[Idx(2 * (j * bins + f) + 1)];
            const double yr = y[Idx(2 * (j * bins + f))], yi = y[Idx(2 * (j * bins + f) + 1)];
            v -= 2.0 * (yr * xr + yi * xi);
            for (int l = 0; l < r; ++l) {
                const double lr = x[Idx(2 * (l * bins + f))], li = x[Idx(2 * (l * bins + f) + 1)];
                v += g2[Idx(j * r + l)] * (xr * lr + xi * li);
            }
        }
        band += w.band[Idx(f)] * v;
        all += w.all[Idx(f)] * v;
    }
    if (!(all > 0.0) || !(s2 > trace))
        return 0.0;
    return band / all * (s2 - trace) / s2;
}

struct SpanResidual {
    double squares = 0.0;   // the residual's sum of squares, every sample
    double share = 1.0;     // the band's share of it
    bool readError = false;
};

// Where a span's residual spectrum is taken: segments of length, a hop apart.
struct Segments {
    int length = 0;  // 0: no spectrum
    std::int64_t hop = 0;
};

// The span's residual, taken sample by sample: its sum of squares and, with segments, the
// band's share of its spectrum (the segments under the Kaiser window, overlapping, so
// that the few bins below a low edge are seen through most of the span). The span is cut
// in pieces a hop long; each core takes a run of them, keeps the last segment's worth,
// and so makes each sample's residual once.
SpanResidual SpanResidualOf(const SignalSource& source, const DistortionRequest& r, const Model& model,
                            const std::vector<double>& theta, const Segments& segments, const BandWeights* weights)
{
    SpanResidual out;
    const bool spectrum = segments.length > 0 && weights != nullptr;
    const std::int64_t hop = spectrum ? segments.hop : kPlainSegment;
    const int perSegment = spectrum ? static_cast<int>(segments.length / hop) : 1;
    const std::int64_t pieces = (r.count + hop - 1) / hop;
    const std::int64_t spectra = spectrum ? (r.count - segments.length) / hop + 1 : 0;
    const double centre = 0.5 * static_cast<double>(r.count - 1);
    const std::vector<double> ab = EveryOrder(model, theta);
    std::shared_ptr<const std::vector<double>> kaiserTable;
    if (spectrum) {
        kaiserTable = SharedTable(kKaiserWindow, segments.length, kResidualBeta);
        RealFft::Prepare(segments.length);
    }
    struct Part {
        Total squares, band, all;
        bool readError = false;
    };
    const int used = static_cast<int>(std::clamp<std::int64_t>(pieces / 4, 1, ThreadsFor(r)));
    std::vector<Part> parts(Idx(used));
    RunOnCores(used, [&](int t) {
        Part& part = parts[Idx(t)];
        const std::int64_t first = pieces * t / used, last = pieces * (t + 1) / used;
        std::vector<double> ring(Idx(perSegment * hop)), m(Idx(kBlock));
        ValueScratch scratch;
        std::unique_ptr<RealFft> fft;
        std::vector<double> power;
        if (spectrum) {
            fft = std::make_unique<RealFft>(segments.length);
            power.resize(Idx(fft->Bins()));
        }
        for (std::int64_t p = std::max<std::int64_t>(0, first - (perSegment - 1)); p < last; ++p) {
            const std::int64_t at = p * hop;
            const int n = static_cast<int>(std::min<std::int64_t>(hop, r.count - at));
            double* x = &ring[Idx((p % perSegment) * hop)];
            if (source.Read(r.channel, r.start + at, Idx(n), x) != SourceError::None) {
                part.readError = true;
                return;
            }
            double sum = 0.0;
            for (int b = 0; b < n; b += kBlock) {
                const int len = std::min(kBlock, n - b);
                ModelValues(model.omega, static_cast<double>(at + b) - centre, len, theta[0], ab, m.data(), scratch);
                for (int i = 0; i < len; ++i) {
                    const double e = x[b + i] - m[Idx(i)];
                    x[b + i] = e;
                    sum += e * e;
                }
            }
            if (p >= first)
                part.squares.Add(sum);
            // The segment that ends with this piece.
            const std::int64_t j = p - (perSegment - 1);
            if (!spectrum || j < 0 || j >= spectra || p < first)
                continue;
            double* in = fft->Input();
            for (int q = 0; q < perSegment; ++q) {
                const double* piece = &ring[Idx(((j + q) % perSegment) * hop)];
                const double* k = &(*kaiserTable)[Idx(q * hop)];
                for (std::int64_t i = 0; i < hop; ++i)
                    in[q * hop + i] = piece[i] * k[i];
            }
            fft->PowerOfInput(power.data());
            double band = 0.0, all = 0.0;
            for (std::size_t k = 0; k < power.size(); ++k) {
                band += weights->band[k] * power[k];
                all += weights->all[k] * power[k];
            }
            part.band.Add(band);
            part.all.Add(all);
        }
    });
    Total squares, band, all;
    for (const Part& part : parts) {
        if (part.readError) {
            out.readError = true;
            return out;
        }
        squares.Add(part.squares.sum);
        band.Add(part.band.sum);
        all.Add(part.all.sum);
    }
    out.squares = squares.sum;
    if (spectrum)
        out.share = all.sum > 0.0 ? band.sum / all.sum : weights->whiteShare;
    return out;
}

// The segments of a span's residual spectrum: long enough that the band's low edge lies
// kSegmentEdgeBins up (or at least kMinEdgeBins in a short span, which takes several
// shorter segments rather than one), an eighth, a quarter (a short span) or a half (a
// long one) of one apart.
Segments SegmentsFor(std::int64_t count, double rateHz, double lowHz)
{
    Segments s;
    const double wanted = lowHz > 0.0 ? kSegmentEdgeBins * rateHz / lowHz : static_cast<double>(kPlainSegment);
    const double least = lowHz > 0.0 ? kMinEdgeBins * rateHz / lowHz : 4096.0;
    // The shortest length of the form 2^a 3^b 5^c, b, c <= 2 (FFTW's fast sizes), in eighths.
    std::int64_t length = RealFft::kMaxLength;
    for (const std::int64_t odd : {1, 3, 5, 9, 15, 25, 45, 75, 225})
        for (std::int64_t l = 8 * odd; l < RealFft::kMaxLength; l *= 2)
            if (static_cast<double>(l) >= wanted && l >= RealFft::kMinLength) {
                length = std::min(length, l);
                break;
            }
    const bool shortSpan = 2 * length > count;
    if (shortSpan) {
        const std::int64_t half = (count / 2) & ~std::int64_t{1};
        length = static_cast<double>(half) >= least ? half : count & ~std::int64_t{1};
    }
    length = std::clamp<std::int64_t>(length, RealFft::kMinLength, RealFft::kMaxLength);
    s.length = static_cast<int>(std::min<std::int64_t>(length, count) & ~std::int64_t{7});  // whole eighths
    // An eighth apart, every sample but those of the first and last half segment weighs
    // the same in the spectra under the narrow window (within 1 %; a quarter apart, its
    // weight swung by half between the segments' middles, and a share of the noise held
    // in a few bins below the band, such as pink noise's down to 0.1 Hz, read up to 0.4 dB
    // off). A long span's hundreds of segments, half a segment apart, sample it as evenly;
    // a short one's (a track's blocks), half of it long, a quarter apart as before.
    s.hop = count >= 64 * static_cast<std::int64_t>(s.length) ? s.length / 2 : shortSpan ? s.length / 4 : s.length / 8;
    return s;
}

// How many Legendre polynomials a frame of n samples needs to hold a sine below lowHz
// (to 1e-6 of it), or 0 where the frame is long enough to tell it apart in its spectrum.
int PolynomialsFor(int n, double rateHz, double lowHz)
{
    const double periods = lowHz * n / rateHz;
    if (!(lowHz > 0.0) || periods > kPolynomialPeriods)
        return 0;
    const double a = kPi * periods;  // the sine's half turn over the frame
    double term = 1.0;
    for (int d = 1; d <= kMaxPolynomials; ++d) {
        term *= 0.5 * a / d;  // (a/2)^d / d!, the size of the degree-d part
        if (term < 1e-6 && d >= 2)
            return d;
    }
    return kMaxPolynomials;
}

// At most most polynomials, as many as leave kDistinctShare of the fundamental's power
// (at omega, radians a sample, under the window) outside them and the constant.
int DistinctPolynomials(const std::vector<double>& window, int n, double omega, int most)
{
    if (most <= 0 || n < 2 || window.size() < Idx(n))
        return 0;
    const double centre = 0.5 * (n - 1);
    // The fundamental's cos and sin and the basis so far, under the window, by modified
    // Gram-Schmidt: each polynomial made orthogonal to those before it and the constant.
    std::vector<double> c(Idx(n)), s(Idx(n)), q(Idx(n)), before(Idx(n), 1.0), now(Idx(n));
    std::vector<std::vector<double>> basis;
    double cNorm = 0.0, sNorm = 0.0;
    for (int i = 0; i < n; ++i) {
        c[Idx(i)] = window[Idx(i)] * std::cos(omega * (i - centre));
        s[Idx(i)] = window[Idx(i)] * std::sin(omega * (i - centre));
        cNorm += c[Idx(i)] * c[Idx(i)];
        sNorm += s[Idx(i)] * s[Idx(i)];
        now[Idx(i)] = (i - centre) / centre;
    }
    const auto take = [&](std::vector<double>& v) {
        for (const std::vector<double>& b : basis) {
            const double d = Dot(v.data(), b.data(), n);
            for (int i = 0; i < n; ++i)
                v[Idx(i)] -= d * b[Idx(i)];
        }
    };
    const auto add = [&](const std::vector<double>& column) {
        for (int i = 0; i < n; ++i)
            q[Idx(i)] = window[Idx(i)] * column[Idx(i)];
        take(q);
        const double norm = std::sqrt(Dot(q.data(), q.data(), n));
        if (!(norm > 0.0))
            return false;
        for (double& v : q)
            v /= norm;
        basis.push_back(q);
        return true;
    };
    if (!add(before) || !(cNorm > 0.0) || !(sNorm > 0.0))
        return 0;
    for (int d = 1; d <= most; ++d) {
        if (!add(now))
            return d - 1;
        std::vector<double> cr = c, sr = s;
        take(cr);
        take(sr);
        if (Dot(cr.data(), cr.data(), n) < kDistinctShare * cNorm || Dot(sr.data(), sr.data(), n) < kDistinctShare * sNorm)
            return d - 1;
        for (int i = 0; i < n; ++i) {
            const double u = (i - centre) / centre;
            const double next = ((2 * d + 1) * u * now[Idx(i)] - d * before[Idx(i)]) / (d + 1);
            before[Idx(i)] = now[Idx(i)];
            now[Idx(i)] = next;
        }
    }
    return most;
}

// Whether a frame (under its window) is mostly a parabola: content slower than a period.
// Whether a frame without a tone still holds its power in few bins (a sweep or a voice
// passing, music), where noise spreads it over them all: the spectrum's flatness, the
// geometric over the arithmetic mean of the powers, is near 0.56 for white noise under
// any window and far lower there.
bool NotNoiseLike(const Frame& frame, const std::vector<double>& window)
{
    const int n = frame.Length();
    if (n < RealFft::kMinLength || n > RealFft::kMaxLength || window.size() != frame.samples.size())
        return false;
    RealFft fft(n);
    for (int i = 0; i < n; ++i)
        fft.Input()[i] = frame.samples[Idx(i)] * window[Idx(i)];
    fft.Execute();
    double logSum = 0.0, sum = 0.0;
    const int half = n / 2;
    for (int k = 1; k < half; ++k) {
        const double re = fft.Output()[2 * k], im = fft.Output()[2 * k + 1];
        const double power = re * re + im * im;
        if (!(power > 0.0))
            return false;  // digital silence somewhere: no telling
        logSum += std::log(power);
        sum += power;
    }
    const double bins = half - 1;
    return bins > 0.0 && std::exp(logSum / bins) / (sum / bins) < kNoiseFlatness;
}

bool MostlySlow(const std::vector<double>& x, const std::vector<double>& window, int n, double quantum, double fullScale)
{
    // The constant and Legendre's first two polynomials, fitted under the window.
    std::vector<double> w2(Idx(n)), cols(Idx(3 * n));
    const double centre = 0.5 * (n - 1);
    double s2 = 0.0, mean = 0.0;
    for (int i = 0; i < n; ++i) {
        const double u = centre > 0.0 ? (i - centre) / centre : 0.0;
        cols[Idx(i)] = 1.0;
        cols[Idx(n + i)] = u;
        cols[Idx(2 * n + i)] = 1.5 * u * u - 0.5;
        w2[Idx(i)] = window[Idx(i)] * window[Idx(i)];
        s2 += w2[Idx(i)];
        mean += w2[Idx(i)] * x[Idx(i)];
    }
    if (!(s2 > 0.0))
        return false;
    mean /= s2;
    std::vector<double> gram(9), rhs(3);
    for (int a = 0; a < 3; ++a) {
        for (int i = 0; i < n; ++i)
            rhs[Idx(a)] += w2[Idx(i)] * cols[Idx(a * n + i)] * x[Idx(i)];
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < n; ++i)
                gram[Idx(a * 3 + c)] += w2[Idx(i)] * cols[Idx(a * n + i)] * cols[Idx(c * n + i)];
    }
    std::vector<double> theta = rhs;
    if (!Solve(gram, theta, 3))
        return false;
    double ac = 0.0, left = 0.0;
    for (int i = 0; i < n; ++i) {
        const double m = theta[0] + theta[1] * cols[Idx(n + i)] + theta[2] * cols[Idx(2 * n + i)];
        ac += w2[Idx(i)] * (x[Idx(i)] - mean) * (x[Idx(i)] - mean);
        left += w2[Idx(i)] * (x[Idx(i)] - m) * (x[Idx(i)] - m);
    }
    const double floor = std::max(10.0 * quantum, 1e-6 * fullScale);
    return ac / s2 > floor * floor && (ac - left) > kSlowShare * ac;
}

// The noise power below which the samples' format holds nothing: the rounding of float
// samples to their significand, or far below the rounding step of integer ones.
double FormatFloorPower(const SignalFacts& facts, double quantum, double meanSquare)
{
    if (quantum > 0.0)
        return quantum * quantum / 12.0 * 1e-6;
    const int bits = facts.isFloat && facts.bitsPerSample <= 32 ? 24 : 53;
    return meanSquare * std::ldexp(1.0, -2 * bits) / 12.0;
}

// The band's width, each hertz weighed by the weighting's power gain (the midpoint rule
// on a fine grid: the gains are smooth).
double WeightedWidthHz(Weighting weighting, double lowHz, double highHz)
{
    if (weighting == Weighting::None)
        return highHz - lowHz;
    constexpr int kSteps = 20000;
    const double step = (highHz - lowHz) / kSteps;
    double sum = 0.0;
    for (int i = 0; i < kSteps; ++i)
        sum += WeightingPowerGain(weighting, lowHz + (i + 0.5) * step);
    return sum * step;
}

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
    const double high = std::min(request.bandHighHz.value_or(nyquist), nyquist);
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
    const std::vector<double> locateWindow = isFrame ? request.window : *SharedTable(kLocateKind, locateLength);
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
    const int realCount = isFrame ? read.frame.realCount : locateLength;
    const double periods = fundamental != nullptr ? fundamental->frequencyHz * static_cast<double>(request.count) / rate : 0.0;
    if (fundamental != nullptr && periods < 1.0) {
        result.error = DistortionError::ShorterThanPeriod;
        return result;
    }
    if (fundamental == nullptr || !(fundamental->frequencyHz < nyquist)) {
        const bool whole = isFrame || request.count <= kLocateLength;
        result.error = whole && !request.fundamentalHz && MostlySlow(read.frame.samples, locateWindow, realCount, request.quantum, request.fullScale)
                           ? DistortionError::ShorterThanPeriod
                       : !request.fundamentalHz && NotNoiseLike(frame, locateWindow) ? DistortionError::NotSteady
                                                                                     : DistortionError::NoFundamental;
        return result;
    }
    Model model;
    model.omega = 2.0 * kPi * fundamental->frequencyHz / rate;
    const double edge = kHalfRateBins * 2.0 * kPi / static_cast<double>(std::min<std::int64_t>(request.count, kLocateLength));
    model.orders = ChooseOrders(model.omega, request.harmonics, request.aliased, edge);
    const bool banded = low > 0.0 || high < nyquist || request.weighting != Weighting::None;

    Fit fit;
    double share = 1.0;
    double residual = 0.0;
    double whiteRaw = 0.0;  // a frame: what its estimate reads on white noise of unit power
    BandWeights weights;
    if (isFrame) {
        const int n = read.frame.realCount;
        // What lies below the band's low edge (and well below the fundamental) the frame
        // cannot tell apart by its spectrum: the model holds it.
        model.polynomials = DistinctPolynomials(request.window, n, model.omega,
                                                PolynomialsFor(n, rate, std::min(low, fundamental->frequencyHz / 3.0)));
        fit = FitFrame(read.frame.samples, request.window, n, model);
        if (fit.ok) {
            residual = fit.residual;
            weights = MakeBandWeights(n, rate, low, high, request.weighting);
            const double beta = model.polynomials > 0 ? kShortFrameBeta : kResidualBeta;
            if (banded) {
                share = FrameBandShare(fit.weightedResidual, weights, beta);
                whiteRaw = WhiteRawBand(model, n, request.window, weights, beta);
            }
        }
    } else {
        // The frequency: first the span's strongest content near the middle frame's tone,
        // then the fundamental's mean frequency from its phase block to block (a short
        // span: from the turn of its phase between its halves), until a step is within the
        // noise's reach. The figures are those of the last fit, at the frequency printed.
        const std::int64_t blocks = (request.count + kBlock - 1) / kBlock;
        const bool tracked = blocks >= 16;  // enough blocks to follow the phase through
        for (int pass = 0; pass < kMaxSpanPasses; ++pass) {
            bool readError = false;
            std::vector<double> blockSums;
            // The first pass of a long span only places the fundamental: it fits DC and
            // the fundamental alone, at a fifth of the cost, and never gives the figures.
            const bool placing = tracked && pass == 0 && model.Sinusoids() > 1;
            Model used = model;
            if (placing)
                used.orders = {1};
            WorkError failed = WorkError::None;
            fit = FitSpan(source, request, used, readError, tracked ? &blockSums : nullptr, failed);
            if (failed != WorkError::None) {
                result.error = failed == WorkError::OutOfMemory ? DistortionError::OutOfMemory : DistortionError::Failed;
                return result;
            }
            if (readError) {
                result.error = DistortionError::ReadError;
                return result;
            }
            if (!fit.ok || pass + 1 == kMaxSpanPasses)
                break;
            if (tracked && pass == 0) {
                const double reach = std::min(kNearBins * 2.0 * kPi / locateLength, 0.5 * model.omega);
                const double offset = CoarseOffset(blockSums, reach);
                if (std::fabs(offset) * static_cast<double>(request.count) > 0.3) {
                    model.omega += offset;
                    continue;
                }
            }
            double step = 0.0;
            if (tracked) {
                double jitter = 0.0;
                step = MeanFrequencyOffset(blockSums, used, fit.theta, request.count, jitter);
                // Within the noise's own reach: another pass would only follow the noise (a
                // frequency off by a few of its deviations leaves some 1 / L of the noise).
                if (std::fabs(step) <= kJitters * jitter && !placing)
                    break;
            } else {
                if (!(fit.halvesDistance > 0.0))
                    break;
                step = fit.halvesPhase / fit.halvesDistance;
            }
            // Fitted at a frequency off by step, the fundamental leaves about
            // A^2 (step L)^2 / 24 a sample: refit only where that is not far below the noise
            // (all the fit leaves, rumble too: a short span's own criterion).
            const double a2 = fit.theta[1] * fit.theta[1] + fit.theta[2] * fit.theta[2];
            const double drift = step * static_cast<double>(request.count);
            const double noise = std::max(fit.explainedGap / fit.sumWeights, a2 * 1e-30);
            if (!tracked && a2 * drift * drift / 24.0 < 1e-6 * noise)
                break;
            model.omega += step;
        }
        if (fit.ok) {
            // The band's share from segments that put its low edge well above their bins.
            Segments segments;
            if (banded) {
                segments = SegmentsFor(request.count, rate, low);
                weights = MakeBandWeights(segments.length, rate, low, high, request.weighting);
            }
            const SpanResidual span = SpanResidualOf(source, request, model, fit.theta, segments, banded ? &weights : nullptr);
            if (span.readError) {
                result.error = DistortionError::ReadError;
                return result;
            }
            residual = span.squares;
            share = span.share;
        }
    }
    if (!fit.ok) {
        result.error = DistortionError::NoFundamental;
        return result;
    }
    if (!banded)
        weights.whiteShare = 1.0;

    const auto powerOf = [&](int k) {
        const double a = fit.theta[Idx(1 + 2 * k)], b = fit.theta[Idx(2 + 2 * k)];
        return 0.5 * (a * a + b * b);
    };
    const double p1 = powerOf(0);
    const double ac = std::max(fit.meanSquare - fit.theta[0] * fit.theta[0], 0.0);
    if (!request.fundamentalHz && p1 < kMinFundamentalShare * ac) {
        result.error = DistortionError::NotSteady;
        return result;
    }
    const double L = fit.effectiveLength;
    const double fullScalePower = 0.5 * request.fullScale * request.fullScale;
    const auto inBand = [&](double hz) { return hz >= low && hz <= high; };
    const auto gainAt = [&](double hz) { return inBand(hz) ? WeightingPowerGain(request.weighting, hz) : 0.0; };
    // The noise: the residual's share in the band, over what of the band the fit took
    // (each sinusoid two degrees of freedom, the constant one, at their frequencies).
    const double rawBand = share * residual / fit.sumWeights;
    const double white = weights.whiteShare;
    double taken = low == 0.0 ? gainAt(0.0) : 0.0;
    for (int k = 0; k < model.Sinusoids(); ++k)
        taken += 2.0 * gainAt(model.Folded(model.orders[Idx(k)]) / (2.0 * kPi) * rate);
    const double guard = 0.1 * white;
    double noise = white > 0.0 ? rawBand * white / std::max(white - taken / L, guard) : 0.0;
    // THD+N: all but the fundamental, the harmonics' fits with the noise at them; only the
    // fundamental's own share of the noise is restored.
    const double f1Hz = model.omega / (2.0 * kPi) * rate;
    double othersNoise = white > 0.0 ? rawBand * white / std::max(white - 2.0 * gainAt(f1Hz) / L, guard) : 0.0;
    if (whiteRaw > 0.0 && white > 0.0) {
        // A frame's estimate, scaled by what it reads on white noise; THD+N less what the
        // harmonics' fits already hold of it.
        noise = rawBand * white / whiteRaw;
        double harmonicsHold = 0.0;
        for (int k = 1; k < model.Sinusoids(); ++k)
            harmonicsHold += 2.0 * gainAt(model.Folded(model.orders[Idx(k)]) / (2.0 * kPi) * rate) / L;
        othersNoise = noise * std::max(1.0 - harmonicsHold / white, 0.0);
    }
    const double floor = FormatFloorPower(facts, request.quantum, fit.meanSquare) * white;
    DistortionReading& m = result.reading;
    if (noise < floor) {
        noise = floor;
        m.noiseAtFloor = true;
    }

    m.fundamentalHz = f1Hz;
    m.fundamentalDbfs = Db(p1 / fullScalePower);
    m.dcOffset = fit.theta[0] / request.fullScale;
    m.bandLowHz = low;
    m.bandHighHz = high;
    double harmonicPower = 0.0;
    double strongestOther = 0.0;
    // A bin's noise power over the whole band, as the harmonics' snr_db have always been.
    const double p = model.Params();
    const double binNoise = 2.0 * (residual / fit.sumWeights) / std::max(1.0 - p / L, 1e-9) / L;
    for (int k = 1; k < model.Sinusoids(); ++k) {
        const int h = model.orders[Idx(k)];
        const double hz = model.Folded(h) / (2.0 * kPi) * rate;
        if (!inBand(hz))
            continue;
        const double ph = powerOf(k);
        harmonicPower += ph * gainAt(hz);
        strongestOther = std::max(strongestOther, ph);
        m.harmonics.push_back({h, hz, Db(ph / p1), Db(ph / binNoise), h * model.omega > kPi});
    }
    // Spurs: the readout's other tones, away from every harmonic.
    for (const ToneEstimate& t : tones) {
        bool harmonic = false;
        for (int h : model.orders)
            harmonic = harmonic || std::fabs(t.frequencyHz - model.Folded(h) / (2.0 * kPi) * rate) <= kNearBins * locateBinHz;
        if (harmonic || !inBand(t.frequencyHz))
            continue;
        strongestOther = std::max(strongestOther, 0.5 * t.amplitude * t.amplitude);
    }
    const double others = harmonicPower + std::max(othersNoise, floor);
    m.thdDb = Db(harmonicPower / p1);
    m.thdPercent = 100.0 * std::sqrt(harmonicPower / p1);
    m.thdNDb = Db(others / p1);
    m.thdNPercent = 100.0 * std::sqrt(others / p1);
    m.thdNTotalDb = Db(others / (p1 + others));
    m.thdNTotalPercent = 100.0 * std::sqrt(others / (p1 + others));
    m.snrDb = Db(p1 / noise);
    m.sinadDb = -m.thdNDb;
    m.enobBits = (m.sinadDb - 1.76) / 6.02;
    m.enobFullScaleBits = (m.sinadDb - m.fundamentalDbfs - 1.76) / 6.02;
    m.sfdrDb = Db(p1 / strongestOther);
    m.noiseDbfs = Db(noise / fullScalePower);
    m.noiseBandwidthHz = WeightedWidthHz(request.weighting, low, high);
    m.noiseDbfsPerHz = m.noiseDbfs - Db(m.noiseBandwidthHz);
    return result;
}

std::vector<DistortionTrackRow> MeasureDistortionTrack(const SignalSource& source, const DistortionRequest& request,
                                                       std::int64_t blockCount)
{
    std::vector<DistortionTrackRow> rows;
    if (blockCount <= 0)
        return rows;
    for (std::int64_t at = 0; at < request.count; at += blockCount) {
        const std::int64_t n = std::min(blockCount, request.count - at);
        if (n < blockCount && 2 * n < blockCount && !rows.empty())
            break;  // a last scrap of a block says nothing
        rows.push_back({request.start + at, n, {}});
    }
    std::atomic<std::size_t> next{0};
    RunOnCores(static_cast<int>(std::min<std::size_t>(Idx(ThreadsFor(request)), rows.size())), [&](int) {
        for (std::size_t i = next++; i < rows.size(); i = next++) {
            DistortionRequest block = request;
            block.start = rows[i].start;
            block.count = rows[i].count;
            block.window.clear();
            block.threads = 1;
            rows[i].result = MeasureDistortion(source, block);
        }
    });
    return rows;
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
