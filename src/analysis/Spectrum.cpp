/*
 * Builds a frame's magnitude spectrum with the 256-point transform and reads its bins as levels.
 */
#include "analysis/Spectrum.h"

#include "analysis/Fft256.h"
#include "analysis/SpectrumLevel.h"

namespace analysis {

double Spectrum::LevelDbfs(int bin) const
{
    return SpectrumLevelDbfs(magnitudes[static_cast<std::size_t>(bin)], length, fullScale);
}

Spectrum SpectrumOf(const Frame& frame, const std::vector<double>& window)
{
    Spectrum s;
    s.sampleRateHz = frame.sampleRateHz;
    s.fullScale = frame.fullScale;
    // The rate and full scale are already set; length stays 0 and magnitudes empty, so callers
    // must check before reading a bin.
    if (frame.Length() != kFft256Length || window.size() != frame.samples.size())
        return s;
    s.length = kFft256Length;
    s.magnitudes.resize(kFft256Length);
    Fft256Magnitudes(frame.samples.data(), window.data(), s.magnitudes.data());
    return s;
}

} // namespace analysis
