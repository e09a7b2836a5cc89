// The sample buffers of large files, which the reader allocates with huge pages in mind:
// they must still read 0.0 wherever the file gives no sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/WaveBuilder.h"
#include "view/SonalyxView.h"

namespace {

std::vector<std::int16_t> NonZeroSamples(std::size_t n)
{
    std::vector<std::int16_t> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = static_cast<std::int16_t>(1 + (i * 7919) % 30000);
    return samples;
}

WaveLoadResult Load(CSonalyxView& view, std::uint16_t channels, const std::vector<std::int16_t>& samples,
                    std::int64_t statedBytes)
{
    test::WaveSpec s;
    s.channels = channels;
    s.data = test::Pcm16(samples);
    s.dataSizeOverride = statedBytes;
    test::MemoryFile f(test::MakeWave(s));
    return view.LoadWave(f.get());
}

} // namespace

TEST(SampleBuffers, LargeBuffersAreZeroWhereTheFileGivesNoSample)
{
    // A full stereo file first, so that the second load may get memory that held samples.
    constexpr std::int32_t kFrames = 1 << 20;  // 8 MiB per buffer
    CSonalyxView v;
    const std::vector<std::int16_t> full = NonZeroSamples(2 * kFrames);
    ASSERT_TRUE(Load(v, 2, full, -1));
    ASSERT_EQ(v.m_pRight[kFrames - 1], full[2 * kFrames - 1]);

    // Then 16-bit mono that states the same frames but holds only the first 1000.
    constexpr std::int32_t kPresent = 1000;
    const std::vector<std::int16_t> some = NonZeroSamples(kPresent);
    ASSERT_TRUE(Load(v, 1, some, 2 * static_cast<std::int64_t>(kFrames)));
    ASSERT_EQ(v.m_nFrames, kFrames);
    EXPECT_TRUE(std::equal(some.begin(), some.end(), v.m_pLeft));
    EXPECT_EQ(std::count(v.m_pLeft + kPresent, v.m_pLeft + kFrames, 0.0), kFrames - kPresent);
    EXPECT_EQ(std::count(v.m_pRight, v.m_pRight + kFrames, 0.0), kFrames);
}
