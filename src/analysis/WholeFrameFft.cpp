/*
 * Windows a frame into the transform's input chunk by chunk and, once Execute has run, folds its
 * bin powers into the caller's sums or maxima.
 */
#include "analysis/WholeFrameFft.h"

#include <algorithm>

namespace analysis {

void WholeFrameFft::StoreWindowed(std::size_t at, const double* samples, const double* window, std::size_t inside,
                                  std::size_t n)
{
    double* to = m_fft.Input() + at;
    for (std::size_t i = 0; i < inside; ++i)
        to[i] = samples[i] * window[i];
    // Without this, samples of an earlier frame could remain in the reused buffer.
    std::fill(to + inside, to + n, 0.0);
}

void WholeFrameFft::AddChunkPower(std::size_t at, std::size_t n, double* sums, bool max) const
{
    const auto bins = static_cast<std::size_t>(m_fft.Bins());
    const std::size_t first = at / 2;
    // Adjacent chunks meet at this bound, so no bin counts twice: 16 samples in chunks of 8 give
    // bins 0..3, then 4..8.
    const std::size_t end = at + n >= Length() ? bins : std::min(bins, (at + n) / 2);
    const double* out = m_fft.Output();
    if (max) {
        for (std::size_t k = first; k < end; ++k)
            sums[k] = std::max(sums[k], BinPower(out, k));
    } else {
        for (std::size_t k = first; k < end; ++k)
            sums[k] += BinPower(out, k);
    }
}

} // namespace analysis
