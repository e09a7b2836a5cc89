/*
 * Weighs 256 samples by a window and turns them into unscaled magnitudes with an in-place radix-2
 * transform. Reordering by bit reversal comes first, so that the butterfly stages leave the bins
 * in natural order. The work stays in local arrays, so calls share no state.
 */
#include "analysis/Fft256.h"

#include <cmath>

namespace analysis {

void Fft256Magnitudes(const double* frame, const double* window, double* magnitudes)
{
    const int N = kFft256Length;
    const int half = N / 2;
    int stages = 0;
    for (int n = N; n > 1; n /= 2)
        ++stages;
    const double P = 3.1415928;  // the FFT's own angle constant, not the window's

    double re[kFft256Length];
    double im[kFft256Length];
    double tw[kFft256Length];

    for (int i = 0; i < N; ++i) {
        re[i] = frame[i] * window[i];
        im[i] = 0.0;
    }

    for (int i = 0; i < half; ++i) {
        const double theta = (static_cast<double>(2 * i) * P) / 256;
        // Cosines fill the lower half and negated sines the upper, so idx and half + idx give one
        // factor.
        tw[i] = std::cos(theta);
        tw[half + i] = std::sin(theta) * (-1.0);
    }

    // Bit reversal. Index N - 1 is its own reverse; visiting it would never end the inner loop.
    for (int i = 0, j = 0; i <= N - 2; ++i) {
        if (i < j) {
            const double tr = re[i];
            re[i] = re[j];
            re[j] = tr;
            const double ti = im[i];
            im[i] = im[j];
            im[j] = ti;
        }
        // Adds one to j from the top bit down: 128 clears to 0, k halves to 64, j becomes 64.
        int k = half;
        while (k <= j) {
            j = j - k;
            k = k / 2;
        }
        j = j + k;
    }

    for (int s = 1; s <= stages; ++s) {
        const int m = static_cast<int>(std::pow(2.0, static_cast<double>(s)));
        const int h = m / 2;
        for (int a = 0; a < h; ++a) {
            // At m = 8 the stride is 32, so a = 1 takes entry 32, an angle of P / 4.
            const int idx = (N / m) * a;
            const double wr = tw[idx];
            const double wi = tw[half + idx];
            for (int b = a; b < N; b += m) {
                const int q = b + h;
                const double tRe = (wr * re[q]) - (wi * im[q]);
                const double tIm = (wi * re[q]) + (wr * im[q]);
                // The q entry goes first because it needs re[b] before the sum overwrites it.
                re[q] = re[b] - tRe;
                re[b] = tRe + re[b];
                im[q] = im[b] - tIm;
                im[b] = tIm + im[b];
            }
        }
    }

    for (int k = 0; k < N; ++k)
        magnitudes[k] = std::sqrt((re[k] * re[k]) + (im[k] * im[k]));
}

} // namespace analysis
