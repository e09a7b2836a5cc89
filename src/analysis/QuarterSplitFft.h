// The one-sided power of a real frame of N points, N a multiple of 8, from four
// transforms of N / 4 points (one over each of the samples 4n + r), joined by the
// transform's last radix-4 step as the powers are taken. Four quarter transforms fit the
// caches that one long transform does not (at 2^20 points it is 8 MB), and the last step
// costs no pass over memory of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "analysis/FramePowerTransform.h"
#include "analysis/RealFft.h"

namespace analysis {

class QuarterSplitFft final : public FramePowerTransform {
public:
    // Whether a length splits: a multiple of 8 whose quarter FFTW can transform.
    static bool Splits(int length);
    // Makes the quarter length's shared plan now; std::bad_alloc when the memory is not there.
    static void Prepare(int length);

    explicit QuarterSplitFft(int length);

    std::size_t Length() const override { return m_length; }
    std::size_t Bins() const { return m_length / 2 + 1; }

    // Frame samples at .. at + n - 1 (at a multiple of 4): samples[i] * window[i] for
    // i < inside, zero after.
    void StoreWindowed(std::size_t at, const double* samples, const double* window, std::size_t inside,
                       std::size_t n) override;
    // The four quarter transforms, in place.
    void Execute() override;
    // After Execute: the powers of the bins the quarter bins of frame samples at ..
    // at + n - 1 hold, added into sums (or kept where greater, for max). The chunks of a
    // pass over the frame give every bin once; the chunk at a sample's place may then be
    // overwritten with the next frame's samples.
    void AddChunkPower(std::size_t at, std::size_t n, double* sums, bool max) const override;
    // Its bins are never whole: only their powers are taken.
    const double* Spectrum() const override { return nullptr; }

private:
    void AddQuarterBins(std::size_t m0, std::size_t m1, double* sums, bool max) const;

    std::size_t m_length;
    std::size_t m_quarter;  // N / 4
    std::unique_ptr<RealFft> m_parts[4];
    // e^(-2 pi i m / N) = low[m % kLowTwiddles] * high[m / kLowTwiddles], m < N / 8 + 1:
    // as interleaved real and imaginary parts.
    std::vector<double> m_low;
    std::vector<double> m_high;
};

} // namespace analysis
