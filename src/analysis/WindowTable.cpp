/*
 * Computes the coefficients of a window for a kind and a length, and maps the long-frame kinds to
 * and from their names and parameters. A table is filled by cutting its index range into parts
 * that run on several cores. Each part evaluates one kind's formula for its own indices and writes
 * only those elements of the caller's buffer, so the parts share no changing state. Every formula
 * therefore takes the full length N beside the range first..end - 1, since the shape depends on N
 * and not on the part.
 */
#include "analysis/WindowTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <thread>

#include "analysis/GrantedCores.h"
#include "analysis/OnCores.h"

namespace analysis {

namespace {

// A sum of cosines over -pi..pi, as scipy.signal.windows.general_cosine sums them.
template <std::size_t K>
void FillGeneralCosine(int N, const double (&a)[K], int first, int end, double* out)
{
    const double pi = std::numbers::pi;
    for (int i = first; i < end; ++i) {
        // For N = 5 x is -pi, -pi/2, 0, pi/2, pi. A single point takes x = 0, the peak, which also
        // avoids dividing by N - 1 = 0.
        const double x = N > 1 ? -pi + ((2.0 * pi) * i) / (N - 1) : 0.0;
        double w = 0.0;
        for (std::size_t k = 0; k < K; ++k)
            w += a[k] * std::cos(static_cast<double>(k) * x);
        out[i] = w;
    }
}

// scipy.signal.windows.flattop's coefficients.
void FillFlatTop(int N, int first, int end, double* out)
{
    // All terms are positive because x starts at -pi: at the middle they add up to about 1, at the
    // ends the signs alternate and leave about -0.00042, so the table has slightly negative
    // values.
    static constexpr double kA[] = {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368};
    FillGeneralCosine(N, kA, first, end, out);
}

void FillKaiser(int N, double beta, int first, int end, double* out)
{
    const double half = (N - 1) / 2.0;
    // Dividing by the value at the middle makes the peak 1. The function is defined for arguments
    // from 0 up and is even in beta, hence fabs.
    const double norm = std::cyl_bessel_i(0.0, std::fabs(beta));
    for (int i = first; i < end; ++i) {
        const double r = half > 0.0 ? (i - half) / half : 0.0;
        // The clamp keeps rounding from handing sqrt a negative number, which would give NaN.
        const double root = std::sqrt(std::max(0.0, 1.0 - r * r));
        out[i] = std::cyl_bessel_i(0.0, std::fabs(beta) * root) / norm;
    }
}

void FillGaussian(int N, double sigma, int first, int end, double* out)
{
    const double half = (N - 1) / 2.0;
    const double deviation = sigma * half;
    for (int i = first; i < end; ++i) {
        const double n = i - half;
        // For N = 9 and sigma 0.5 the deviation is 2 samples and the end, n = 4, gets exp(-2),
        // about 0.135. A deviation of 0 (one point, or sigma 0) would divide by zero, so only the
        // exact middle gets 1.
        out[i] = deviation > 0.0 ? std::exp(-(n * n) / (2.0 * deviation * deviation)) : (n == 0.0 ? 1.0 : 0.0);
    }
}

// Cosine tapers over alpha (N - 1) / 2 samples at each end, as scipy.signal.windows.tukey.
void FillTukey(int N, double alpha, int first, int end, double* out)
{
    const double pi = std::numbers::pi;
    // The taper formulas below divide by alpha and by N - 1, so both must be non-zero past this
    // point.
    if (alpha <= 0.0 || N < 2) {
        for (int i = first; i < end; ++i)
            out[i] = 1.0;
        return;
    }
    if (alpha >= 1.0) {
        static constexpr double kHann[] = {0.5, 0.5};
        FillGeneralCosine(N, kHann, first, end, out);
        return;
    }
    // For N = 9 and alpha 0.5 width is 2: indices 0..2 rise 0, 0.5, 1, indices 3..5 are flat and
    // 6..8 fall 1, 0.5, 0.
    const int width = static_cast<int>(std::floor(alpha * (N - 1) / 2.0));
    for (int i = first; i < end; ++i) {
        if (i <= width)
            out[i] = 0.5 * (1.0 + std::cos(pi * (-1.0 + 2.0 * i / alpha / (N - 1))));
        else if (i < N - width - 1)
            out[i] = 1.0;
        else
            out[i] = 0.5 * (1.0 + std::cos(pi * (-2.0 / alpha + 1.0 + 2.0 * i / alpha / (N - 1))));
    }
}

struct LongKind {
    const char* name;
    const char* parameter;
};

// Indexed by kind - kFlatTopWindow, so the order must follow the enum and each kind below
// kWindowKindCount needs an entry.
constexpr LongKind kLongKinds[] = {
    {"flat-top", nullptr}, {"kaiser", "beta"}, {"gaussian", "sigma"}, {"tukey", "alpha"},
};

// The six kinds' coefficients first..end - 1 of a table of N.
void FillDialogKindRange(int kind, int N, int first, int end, double* out)
{
    const double P = 3.1415926;  // the window's own angle constant, not the FFT's
    // Regrouping these sums or using a more exact pi can change the last bits of the tables.
    const double P2 = P + P;
    const double P4 = P2 + P2;
    switch (kind) {
    case 1:  // Hanning
        for (int i = first; i < end; ++i) {
            const double theta = (P2 * i) / (N - 1);
            out[i] = (1.0 - std::cos(theta)) * 0.5;
        }
        break;
    case 2:  // Hamming
        for (int i = first; i < end; ++i) {
            const double theta = (P2 * i) / (N - 1);
            out[i] = 0.54 - (std::cos(theta) * 0.46);
        }
        break;
    case 3:  // Blackman
        for (int i = first; i < end; ++i) {
            const double theta = (P2 * i) / (N - 1);
            const double t = 0.42 - (std::cos(theta) * 0.5);
            const double theta2 = (P4 * i) / (N - 1);
            out[i] = (std::cos(theta2) * 0.08) + t;
        }
        break;
    case 4:  // Blackman-Harris, sampled half an index to the right over N
        for (int i = first; i < end; ++i) {
            const double x = i + 0.5;
            const double theta1 = (P2 * x) / N;
            const double theta2 = (P4 * x) / N;
            const double theta3 = ((P2 * 3.0) * x) / N;
            const double t1 = 0.35875 - (std::cos(theta1) * 0.48829);
            const double t2 = (std::cos(theta2) * 0.14128) + t1;
            out[i] = t2 - (std::cos(theta3) * 0.01168);
        }
        break;
    case 5: {  // Bartlett: rising then falling around the middle
        // An odd N peaks at 1 on mid; an even one has two equal tops below 1, as 6/7 at indices 3
        // and 4 for N = 8.
        const int mid = (N - 1) / 2;
        for (int i = first; i < end; ++i)
            out[i] = i <= mid ? static_cast<double>(i + i) / (N - 1) : 2.0 - (static_cast<double>(i + i) / (N - 1));
        break;
    }
    default:  // the rectangle
        for (int i = first; i < end; ++i)
            out[i] = 1.0;
        break;
    }
}

void FillRange(int kind, int length, const WindowParameters& parameters, int first, int end, double* out)
{
    switch (kind) {
    case kFlatTopWindow:
        FillFlatTop(length, first, end, out);
        return;
    case kKaiserWindow:
        FillKaiser(length, parameters.kaiserBeta, first, end, out);
        return;
    case kGaussianWindow:
        FillGaussian(length, parameters.gaussianSigma, first, end, out);
        return;
    case kTukeyWindow:
        FillTukey(length, parameters.tukeyAlpha, first, end, out);
        return;
    default:
        FillDialogKindRange(kind, length, first, end, out);
        return;
    }
}

// Below this many coefficients a part costs less than starting its thread; a Kaiser
// table of 2^20 takes a third of a second on one core.
constexpr int kCoefficientsPerPart = 16384;

// Each coefficient depends on its index alone, so the parts give the very table one pass would.
template <class FillPart>
void FillInParts(int length, FillPart fill)
{
    const int cores = GrantedCores();
    // A length of 100000 gives 6 parts, one below 32768 a single part. The clamp needs
    // GrantedCores to be at least 1, or its upper bound falls below its lower.
    const int parts = std::clamp(length / kCoefficientsPerPart, 1, 4 * cores);
    RunPartsOnCores(parts, [&](int p) {
        // Each part ends where the next begins, so no index is missed or written twice. The
        // product needs 64 bits: 2^26 times part 40 already exceeds an int.
        fill(static_cast<int>(static_cast<std::int64_t>(length) * p / parts),
             static_cast<int>(static_cast<std::int64_t>(length) * (p + 1) / parts));
    });
}

} // namespace

void FillWindowTable(int kind, int length, const WindowParameters& parameters, double* out)
{
    FillInParts(length, [&](int first, int end) { FillRange(kind, length, parameters, first, end, out); });
}

// Goes straight to the dialog's formulas, so kinds 6 to 9 come out as the rectangle here, while
// MakeWindowTable without parameters shapes them with the defaults.
void FillWindowTable(int kind, int length, double* out)
{
    FillInParts(length, [&](int first, int end) { FillDialogKindRange(kind, length, first, end, out); });
}

std::vector<double> MakeWindowTable(int kind, int length, const WindowParameters& parameters)
{
    // A negative length must become 0 before the cast, which would otherwise turn it into a huge
    // size.
    std::vector<double> table(static_cast<std::size_t>(length > 0 ? length : 0));
    if (length > 0)
        FillWindowTable(kind, length, parameters, table.data());
    return table;
}

std::vector<double> MakeWindowTable(int kind, int length) { return MakeWindowTable(kind, length, WindowParameters{}); }

const char* LongFrameKindName(int kind)
{
    return IsLongFrameKind(kind) ? kLongKinds[kind - kFlatTopWindow].name : nullptr;
}

std::optional<int> LongFrameKindFromName(std::string_view name)
{
    for (int kind = kFlatTopWindow; kind < kWindowKindCount; ++kind)
        if (name == kLongKinds[kind - kFlatTopWindow].name)
            return kind;
    // A second accepted spelling; LongFrameKindName still returns "flat-top".
    if (name == "flattop")
        return kFlatTopWindow;
    return std::nullopt;
}

const char* WindowParameterName(int kind)
{
    return IsLongFrameKind(kind) ? kLongKinds[kind - kFlatTopWindow].parameter : nullptr;
}

double WindowParameterOf(int kind, const WindowParameters& parameters)
{
    switch (kind) {
    case kKaiserWindow:
        return parameters.kaiserBeta;
    case kGaussianWindow:
        return parameters.gaussianSigma;
    case kTukeyWindow:
        return parameters.tukeyAlpha;
    default:
        // A real parameter can be 0 too, so WindowParameterName tells whether the kind has one.
        return 0.0;
    }
}

} // namespace analysis
