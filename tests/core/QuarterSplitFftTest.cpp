// The power of a frame from its four quarter transforms is the whole transform's, bin
// for bin, whatever chunks the pass over the frame takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "analysis/QuarterSplitFft.h"
#include "analysis/RealFft.h"
#include "support/UniformNoise.h"

namespace {

std::vector<double> Noise(std::size_t n, std::uint32_t seed) { return test::UniformNoise(n, seed); }

TEST(QuarterSplitFft, PowersAreTheWholeTransformsInAnyChunks)
{
    struct Case {
        int length;
        std::size_t chunk;  // samples a pass takes at a time, a multiple of 8
    };
    for (const Case c : {Case{64, 8}, Case{4104, 24}, Case{4104, 16384}, Case{1 << 18, 16384}, Case{1 << 18, 40000}}) {
        SCOPED_TRACE(std::to_string(c.length) + " " + std::to_string(c.chunk));
        const auto n = static_cast<std::size_t>(c.length);
        const std::vector<double> x = Noise(n, static_cast<std::uint32_t>(c.length));
        std::vector<double> window(n);
        for (std::size_t i = 0; i < n; ++i)
            window[i] = 0.5 + 0.25 * static_cast<double>(i % 3);
        // The frame's last samples lie past the span: zeros.
        const std::size_t inside = n - 5;
        std::vector<double> frame(n, 0.0);
        for (std::size_t i = 0; i < inside; ++i)
            frame[i] = x[i] * window[i];
        analysis::RealFft whole(c.length);
        std::vector<double> expected(static_cast<std::size_t>(whole.Bins()));
        whole.Power(frame.data(), expected.data());

        analysis::QuarterSplitFft split(c.length);
        ASSERT_EQ(split.Bins(), expected.size());
        for (std::size_t at = 0; at < n; at += c.chunk) {
            const std::size_t count = std::min(c.chunk, n - at);
            split.StoreWindowed(at, x.data() + at, window.data() + at, std::clamp<std::size_t>(inside, at, at + count) - at, count);
        }
        split.Execute();
        std::vector<double> sums(expected.size(), 1.0);  // added to what is there
        std::vector<double> peaks(expected.size(), 0.0);
        for (std::size_t at = 0; at < n; at += c.chunk) {
            split.AddChunkPower(at, std::min(c.chunk, n - at), sums.data(), false);
            split.AddChunkPower(at, std::min(c.chunk, n - at), peaks.data(), true);
        }
        double total = 0.0;
        for (const double p : expected)
            total += p;
        const double floor = 1e-13 * total / static_cast<double>(expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_NEAR(sums[k] - 1.0, expected[k], 1e-11 * expected[k] + floor) << k;
            ASSERT_NEAR(peaks[k], expected[k], 1e-11 * expected[k] + floor) << k;
        }
    }
}

TEST(QuarterSplitFft, LengthsThatSplit)
{
    EXPECT_TRUE(analysis::QuarterSplitFft::Splits(1 << 20));
    EXPECT_TRUE(analysis::QuarterSplitFft::Splits(4104));
    EXPECT_TRUE(analysis::QuarterSplitFft::Splits(64));
    EXPECT_FALSE(analysis::QuarterSplitFft::Splits(56));       // a quarter of 14 points
    EXPECT_FALSE(analysis::QuarterSplitFft::Splits(300001));
    EXPECT_FALSE(analysis::QuarterSplitFft::Splits(1000004));  // a multiple of 4, not of 8
}

} // namespace
