/*
 * Computes the bin powers of one long frame chunk by chunk. StoreWindowed deals the windowed
 * samples out to four transforms by index modulo 4, Execute turns each buffer into its spectrum in
 * place, and AddChunkPower joins the four spectra into bins of the full length. The whole frame
 * must be stored before Execute, and a chunk's powers must be taken before new samples are stored
 * in its place, because input and output share the buffers.
 */
#include "analysis/QuarterSplitFft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace analysis {

namespace {

constexpr std::size_t kLowTwiddles = 1024;

struct Complex {
    double re;
    double im;
};

inline Complex operator*(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
inline Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
inline Complex Conj(Complex a) { return {a.re, -a.im}; }
// -i * a
inline Complex MinusI(Complex a) { return {a.im, -a.re}; }
inline double Norm(Complex a) { return a.re * a.re + a.im * a.im; }

inline void Add(double* sums, std::size_t k, double power, bool max)
{
    // Sums that start at zero suit both modes, as a power is never negative.
    sums[k] = max ? std::max(sums[k], power) : sums[k] + power;
}

// The radix-4 step for quarter bins y[0..3] (already turned by the twiddles): bins m and m + N/4.
struct Butterfly {
    Complex sum02, diff02, sum13, diff13;
    Butterfly(Complex t0, Complex t1, Complex t2, Complex t3)
        : sum02(t0 + t2), diff02(t0 - t2), sum13(t1 + t3), diff13(t1 - t3)
    {
    }
    Complex Low() const { return sum02 + sum13; }               // X[m]
    Complex High() const { return diff02 + MinusI(diff13); }    // X[m + N/4]
    Complex Nyquist() const { return sum02 - sum13; }           // X[N/2], for m = 0
};

} // namespace

bool QuarterSplitFft::Splits(int length)
{
    // A multiple of 8 makes the quarter even, so bin N/8 exists and is its own mirror. 64 splits
    // into quarters of 16, but 56 does not split, as 14 is below the minimum.
    return length % 8 == 0 && length / 4 >= RealFft::kMinLength && length <= RealFft::kMaxLength;
}

void QuarterSplitFft::Prepare(int length) { RealFft::Prepare(length / 4); }

// The length must pass Splits: RealFft clamps what it is given, so for 32 the parts would take 16
// points while m_quarter is 8.
QuarterSplitFft::QuarterSplitFft(int length)
    : m_length(static_cast<std::size_t>(length)), m_quarter(static_cast<std::size_t>(length / 4))
{
    for (std::unique_ptr<RealFft>& part : m_parts)
        part = std::make_unique<RealFft>(length / 4);
    const std::size_t twiddles = m_quarter / 2 + 1;
    const double step = -2.0 * std::numbers::pi / static_cast<double>(m_length);
    // Two short tables replace one long one: at 2^20 points they hold 1024 and 129 factors instead
    // of 131073, for one extra complex multiplication a bin.
    m_low.resize(2 * kLowTwiddles);
    for (std::size_t a = 0; a < kLowTwiddles; ++a) {
        m_low[2 * a] = std::cos(step * static_cast<double>(a));
        m_low[2 * a + 1] = std::sin(step * static_cast<double>(a));
    }
    // The added entry covers the last, partly used block: bin 131072 needs high index 128, so 129
    // entries.
    const std::size_t high = twiddles / kLowTwiddles + 1;
    m_high.resize(2 * high);
    for (std::size_t b = 0; b < high; ++b) {
        const double angle = step * static_cast<double>(b * kLowTwiddles);
        m_high[2 * b] = std::cos(angle);
        m_high[2 * b + 1] = std::sin(angle);
    }
}

void QuarterSplitFft::StoreWindowed(std::size_t at, const double* samples, const double* window, std::size_t inside,
                                    std::size_t n)
{
    // Groups of four that lie wholly inside take the fast loop, and the rest goes one by one
    // below. With inside 10 and n 16, samples 0 to 7 go here, 8 and 9 are windowed below, and 10
    // to 15 become zero.
    const std::size_t whole = std::min(inside, n) / 4 * 4;
    double* in0 = m_parts[0]->Input() + at / 4;
    double* in1 = m_parts[1]->Input() + at / 4;
    double* in2 = m_parts[2]->Input() + at / 4;
    double* in3 = m_parts[3]->Input() + at / 4;
    for (std::size_t i = 0; i < whole; i += 4) {
        in0[i / 4] = samples[i] * window[i];
        in1[i / 4] = samples[i + 1] * window[i + 1];
        in2[i / 4] = samples[i + 2] * window[i + 2];
        in3[i / 4] = samples[i + 3] * window[i + 3];
    }
    for (std::size_t i = whole; i < n; ++i)
        m_parts[i % 4]->Input()[(at + i) / 4] = i < inside ? samples[i] * window[i] : 0.0;
}

void QuarterSplitFft::Execute()
{
    for (const std::unique_ptr<RealFft>& part : m_parts)
        part->Execute();
}

void QuarterSplitFft::AddChunkPower(std::size_t at, std::size_t n, double* sums, bool max) const
{
    const std::size_t last = m_quarter / 2 + 1;  // quarter bins 0 .. N/8
    // Each part stores bin m in doubles 2m and 2m + 1, the slots of frame samples 8m to 8m + 7.
    // With chunk edges at multiples of 8, a chunk's bins therefore fill just the slots its samples
    // used.
    const std::size_t m0 = at / 8;
    // The closing chunk also takes bin N/8, which lies past the sample slots. For N = 64 in chunks
    // of 16, the bins are 0-1, 2-3, 4-5 and 6-8.
    const std::size_t m1 = at + n >= m_length ? last : std::min(last, (at + n) / 8);
    AddQuarterBins(m0, m1, sums, max);
}

void QuarterSplitFft::AddQuarterBins(std::size_t m0, std::size_t m1, double* sums, bool max) const
{
    const std::size_t q = m_quarter;
    const std::size_t half = q / 2;
    const double* y0 = m_parts[0]->Output();
    const double* y1 = m_parts[1]->Output();
    const double* y2 = m_parts[2]->Output();
    const double* y3 = m_parts[3]->Output();
    for (std::size_t m = m0; m < m1; ++m) {
        const Complex a{y0[2 * m], y0[2 * m + 1]};
        const Complex b{y1[2 * m], y1[2 * m + 1]};
        const Complex c{y2[2 * m], y2[2 * m + 1]};
        const Complex d{y3[2 * m], y3[2 * m + 1]};
        const std::size_t lo = m % kLowTwiddles;
        const std::size_t hi = m / kLowTwiddles;
        // Bin 3000 multiplies low entry 952 by high entry 2, as 2 * 1024 + 952 = 3000.
        const Complex w1 = Complex{m_low[2 * lo], m_low[2 * lo + 1]} * Complex{m_high[2 * hi], m_high[2 * hi + 1]};
        const Complex w2 = w1 * w1;
        const Complex w3 = w2 * w1;
        const Butterfly x(a, w1 * b, w2 * c, w3 * d);
        // One m between 0 and N/8 yields four bins: for N = 64, m = 3 gives 3 and 19 here and 13
        // and 29 from the mirror.
        Add(sums, m, Norm(x.Low()), max);
        Add(sums, m + q, Norm(x.High()), max);
        // The mirror of bin 0 would add bin q a second time, so only N/2 is left to take.
        if (m == 0) {
            Add(sums, 2 * q, Norm(x.Nyquist()), max);
            continue;
        }
        if (m == half)
            continue;  // its mirror is itself
        // Bin q - m: the quarters' bins there are the conjugates of bin m's, and
        // e^(-2 pi i r (q - m) / N) = (-i)^r conj(w_r).
        const Butterfly mirror(Conj(a), MinusI(Conj(w1) * Conj(b)), Complex{-w2.re, w2.im} * Conj(c),
                               Complex{0.0, 1.0} * Conj(w3) * Conj(d));
        Add(sums, q - m, Norm(mirror.Low()), max);
        Add(sums, 2 * q - m, Norm(mirror.High()), max);
    }
}

} // namespace analysis
