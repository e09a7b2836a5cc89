#include "wave/NonFiniteSamples.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// A sample is no number where its exponent bits are all set; the test on the bits
// vectorises, so that the scan runs at the speed of the read.
template <class Bits>
std::int64_t CountIn(const unsigned char* p, std::size_t samples, std::size_t stepBytes, Bits exponent, Bits beyond,
                     std::int64_t& beyondCount)
{
    std::int64_t count = 0;
    std::int64_t large = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        Bits bits = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&bits, p + i * stepBytes, sizeof bits);
        } else {
            for (std::size_t b = sizeof(Bits); b-- > 0;)
                bits = static_cast<Bits>((bits << 8) | p[i * stepBytes + b]);
        }
        count += (bits & exponent) == exponent ? 1 : 0;
        large += (bits & exponent) >= beyond ? 1 : 0;
    }
    beyondCount += large - count;
    return count;
}

} // namespace

std::int64_t CountNonFiniteSamples(FILE* fp, const WaveHeader& header, std::int64_t* beyondRange)
{
    std::int64_t beyond = 0;
    if (beyondRange != nullptr)
        *beyondRange = 0;
    if (!header.IsFloat() || (header.bytesPerSample != 4 && header.bytesPerSample != 8) || header.frames <= 0)
        return 0;
    const auto step = static_cast<std::size_t>(header.sampleStepBytes > 0 ? header.sampleStepBytes : header.bytesPerSample);
    const std::size_t frameBytes = step * static_cast<std::size_t>(header.channels);
    const std::size_t framesPerBlock = std::max<std::size_t>(1, kBlockBytes / frameBytes);
    if (fseeko(fp, static_cast<off_t>(header.dataOffset), SEEK_SET) != 0)
        return 0;
    std::vector<unsigned char> block(framesPerBlock * frameBytes);
    std::int64_t count = 0;
    for (std::int64_t done = 0; done < header.frames;) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(framesPerBlock), header.frames - done));
        const std::size_t frames = std::fread(block.data(), 1, want * frameBytes, fp) / frameBytes;
        const std::size_t samples = frames * static_cast<std::size_t>(header.channels);
        // A 32-bit float never reaches the limit; a 64-bit one does from exponent 1023 + 128 on.
        count += header.bytesPerSample == 4
                     ? CountIn<std::uint32_t>(block.data(), samples, step, 0x7F800000u, 0x7F800000u, beyond)
                     : CountIn<std::uint64_t>(block.data(), samples, step, 0x7FF0000000000000u, std::uint64_t{1023 + 128} << 52, beyond);
        if (frames < want)
            break;  // the file ends before its data chunk says
        done += static_cast<std::int64_t>(frames);
    }
    if (beyondRange != nullptr)
        *beyondRange = beyond;
    return count;
}
