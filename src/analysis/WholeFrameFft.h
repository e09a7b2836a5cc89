// A frame's transform in one piece, on RealFft: any length, and its spectrum.
#pragma once

#include "analysis/FramePowerTransform.h"
#include "analysis/RealFft.h"

namespace analysis {

class WholeFrameFft final : public FramePowerTransform {
public:
    explicit WholeFrameFft(int length) : m_fft(length) {}

    std::size_t Length() const override { return static_cast<std::size_t>(m_fft.Length()); }
    void StoreWindowed(std::size_t at, const double* samples, const double* window, std::size_t inside,
                       std::size_t n) override;
    void Execute() override { m_fft.Execute(); }
    // Bin k lies where samples 2k and 2k + 1 went; the last chunk takes the bins after them.
    void AddChunkPower(std::size_t at, std::size_t n, double* sums, bool max) const override;
    const double* Spectrum() const override { return m_fft.Output(); }

private:
    RealFft m_fft;
};

} // namespace analysis
