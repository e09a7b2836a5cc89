// The factory's frame transforms give the powers of the whole transform, bin for bin,
// over a pass of chunks: exactly where the frame is transformed whole, to rounding where
// it is split in quarters; only a transform made for the spectrum is bound to hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/FramePowerTransform.h"
#include "support/WindowedNoiseFrame.h"

namespace {

using analysis::FrameNeed;

TEST(FramePowerTransform, PowersAreTheWholeTransformsAndOnlyLongSummedFramesSplit)
{
    struct Case {
        int length;
        FrameNeed need;
        std::size_t chunk;  // samples a pass takes at a time, a multiple of 8
        bool quarters;      // split in quarters: no spectrum, powers to rounding
    };
    for (const Case c : {Case{4096, FrameNeed::Powers, 1024, false}, Case{1 << 17, FrameNeed::Powers, 16384, false},
                         Case{(1 << 17) + 8, FrameNeed::Powers, 16384, true}, Case{1 << 18, FrameNeed::Powers, 16384, true},
                         Case{1 << 18, FrameNeed::Spectrum, 16384, false}, Case{300001, FrameNeed::Powers, 16384, false},
                         Case{1000004, FrameNeed::Powers, 16384, false}, Case{4104, FrameNeed::Spectrum, 24, false}}) {
        SCOPED_TRACE(std::to_string(c.length) + (c.need == FrameNeed::Powers ? " powers" : " spectrum"));
        const auto n = static_cast<std::size_t>(c.length);
        const test::WindowedNoiseFrame frame(c.length, static_cast<std::uint32_t>(c.length) + 3);
        const std::vector<double>& expected = frame.powers;

        analysis::PrepareFramePowerTransform(c.length, c.need);
        const std::unique_ptr<analysis::FramePowerTransform> transform = analysis::MakeFramePowerTransform(c.length, c.need);
        ASSERT_EQ(transform->Length(), n);
        frame.StoreByChunks(*transform, c.chunk);
        transform->Execute();
        EXPECT_EQ(transform->Spectrum() == nullptr, c.quarters);
        std::vector<double> sums(expected.size(), 0.0);
        std::vector<double> peaks(expected.size(), 0.0);
        for (std::size_t at = 0; at < n; at += c.chunk) {
            transform->AddChunkPower(at, std::min(c.chunk, n - at), sums.data(), false);
            transform->AddChunkPower(at, std::min(c.chunk, n - at), peaks.data(), true);
        }
        if (!c.quarters) {
            ASSERT_EQ(sums, expected);
            ASSERT_EQ(peaks, expected);
            for (std::size_t k = 0; k < expected.size(); ++k)
                ASSERT_EQ(analysis::BinPower(transform->Spectrum(), k), expected[k]) << k;
            continue;
        }
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_NEAR(sums[k], expected[k], frame.Tolerance(k)) << k;
            ASSERT_EQ(peaks[k], sums[k]) << k;
        }
    }
}

} // namespace
