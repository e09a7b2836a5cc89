// The transform of one frame of an average, fed by chunks and read as the powers of its
// bins (or as its spectrum, where the caller asks for one). The factory picks the
// implementation from the length and that need: long frames whose powers are only added up
// go through four quarter transforms, which fit the caches one long transform does not.
#pragma once

#include <cstddef>
#include <memory>

namespace analysis {

enum class FrameNeed {
    Powers,    // only the bins' powers, summed or maxed
    Spectrum,  // the bins themselves, through Spectrum()
};

class FramePowerTransform {
public:
    virtual ~FramePowerTransform() = default;

    virtual std::size_t Length() const = 0;
    // Frame samples at .. at + n - 1 (at a multiple of 4): samples[i] * window[i] for
    // i < inside, zero after.
    virtual void StoreWindowed(std::size_t at, const double* samples, const double* window, std::size_t inside,
                               std::size_t n) = 0;
    virtual void Execute() = 0;
    // After Execute: the powers of the bins that frame samples at .. at + n - 1 hold, added
    // into sums (or kept where greater, for max). The chunks of a pass over the frame give
    // every bin once; the chunk at a sample's place may then be overwritten with the next
    // frame's samples.
    virtual void AddChunkPower(std::size_t at, std::size_t n, double* sums, bool max) const = 0;
    // After Execute: the one-sided bins as interleaved real and imaginary parts, or nullptr
    // for a transform made for FrameNeed::Powers that does not hold them.
    virtual const double* Spectrum() const = 0;
};

// The power of bin k of a Spectrum().
inline double BinPower(const double* spectrum, std::size_t k)
{
    return (spectrum[2 * k] * spectrum[2 * k]) + (spectrum[2 * k + 1] * spectrum[2 * k + 1]);
}

// length must lie in RealFft::kMinLength..RealFft::kMaxLength.
std::unique_ptr<FramePowerTransform> MakeFramePowerTransform(int length, FrameNeed need);
// Makes the shared plans that MakeFramePowerTransform(length, need) uses now;
// std::bad_alloc when the memory for them is not there.
void PrepareFramePowerTransform(int length, FrameNeed need);

} // namespace analysis
