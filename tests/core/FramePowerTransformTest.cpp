// The factory's frame transforms give the powers of the whole transform, bin for bin,
// over a pass of chunks: exactly where the frame is transformed whole, to rounding where
// it is split in quarters; only a transform made for the spectrum is bound to hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/FramePowerTransform.h"
#include "analysis/RealFft.h"
#include "support/UniformNoise.h"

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
        const std::vector<double> x = test::UniformNoise(n, static_cast<std::uint32_t>(c.length) + 3);
        std::vector<double> window(n);
        for (std::size_t i = 0; i < n; ++i)
            window[i] = 0.25 + 0.25 * static_cast<double>(i % 4);
        const std::size_t inside = n - 7;  // the frame's last samples lie past the span
        std::vector<double> frame(n, 0.0);
        for (std::size_t i = 0; i < inside; ++i)
            frame[i] = x[i] * window[i];
        analysis::RealFft whole(c.length);
        std::vector<double> expected(static_cast<std::size_t>(whole.Bins()));
        whole.Power(frame.data(), expected.data());

        analysis::PrepareFramePowerTransform(c.length, c.need);
        const std::unique_ptr<analysis::FramePowerTransform> transform = analysis::MakeFramePowerTransform(c.length, c.need);
        ASSERT_EQ(transform->Length(), n);
        for (std::size_t at = 0; at < n; at += c.chunk) {
            const std::size_t count = std::min(c.chunk, n - at);
            transform->StoreWindowed(at, x.data() + at, window.data() + at,
                                     std::clamp<std::size_t>(inside, at, at + count) - at, count);
        }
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
        double total = 0.0;
        for (const double p : expected)
            total += p;
        const double floor = 1e-13 * total / static_cast<double>(expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_NEAR(sums[k], expected[k], 1e-11 * expected[k] + floor) << k;
            ASSERT_EQ(peaks[k], sums[k]) << k;
        }
    }
}

} // namespace
