// The power of a frame from its four quarter transforms is the whole transform's, bin
// for bin, whatever chunks the pass over the frame takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "analysis/QuarterSplitFft.h"
#include "analysis/RealFft.h"
#include "support/WindowedNoiseFrame.h"

namespace {

TEST(QuarterSplitFft, PowersAreTheWholeTransformsInAnyChunks)
{
    struct Case {
        int length;
        std::size_t chunk;  // samples a pass takes at a time, a multiple of 8
    };
    for (const Case c : {Case{64, 8}, Case{4104, 24}, Case{4104, 16384}, Case{1 << 18, 16384}, Case{1 << 18, 40000}}) {
        SCOPED_TRACE(std::to_string(c.length) + " " + std::to_string(c.chunk));
        const auto n = static_cast<std::size_t>(c.length);
        const test::WindowedNoiseFrame frame(c.length, static_cast<std::uint32_t>(c.length));
        const std::vector<double>& expected = frame.powers;

        analysis::QuarterSplitFft split(c.length);
        ASSERT_EQ(split.Bins(), expected.size());
        frame.StoreByChunks(split, c.chunk);
        split.Execute();
        std::vector<double> sums(expected.size(), 1.0);  // added to what is there
        std::vector<double> peaks(expected.size(), 0.0);
        for (std::size_t at = 0; at < n; at += c.chunk) {
            split.AddChunkPower(at, std::min(c.chunk, n - at), sums.data(), false);
            split.AddChunkPower(at, std::min(c.chunk, n - at), peaks.data(), true);
        }
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_NEAR(sums[k] - 1.0, expected[k], frame.Tolerance(k)) << k;
            ASSERT_NEAR(peaks[k], expected[k], frame.Tolerance(k)) << k;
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
