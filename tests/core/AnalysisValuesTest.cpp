/*
 * Holds the analysis functions, which work on a sample source and plain frames, to the results of
 * CSonalyxView on the same record. The tests follow the path of the data: where a frame starts,
 * which samples it holds, its windowed spectrum, and the tones estimated from it. Where both sides
 * compute the same thing they must agree exactly, not within a tolerance. The view takes the
 * window kind and the position from its members, so a test sets those before it calls AnalyseFrame
 * or CopyFrame.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/Fft256.h"
#include "analysis/Frame.h"
#include "analysis/Spectrum.h"
#include "analysis/SpectrumLevel.h"
#include "analysis/ToneEstimator.h"
#include "analysis/WindowTable.h"
#include "support/WaveBuilder.h"
#include "view/SonalyxView.h"

namespace {

// Channel indices count from 0 here, so index 0 is the left or only channel.
const ChannelChoice kLeft{ChannelChoice::Kind::Index, 0};

// Comparing bit patterns is stricter than comparing doubles: 0.0 and -0.0 differ, and a NaN equals
// itself if its bits are the same.
std::vector<std::uint64_t> Bits(const double* v, std::size_t n)
{
    std::vector<std::uint64_t> bits;
    for (std::size_t i = 0; i < n; ++i)
        bits.push_back(std::bit_cast<std::uint64_t>(v[i]));
    return bits;
}

// A loaded record of two tones and a little noise, 16-bit (or 8-bit) mono or stereo.
struct LoadedTones {
    // n runs over interleaved samples, so in stereo the left channel takes the even n and the
    // right the odd ones, and the two differ. That lets a test notice if the wrong channel is
    // read.
    LoadedTones(std::int32_t frames, std::uint16_t channels, std::uint16_t bits = 16)
    {
        test::WaveSpec spec;
        spec.channels = channels;
        spec.bitsPerSample = bits;
        spec.sampleRate = 8000;
        std::uint32_t seed = 5;
        for (std::int32_t n = 0; n < frames * channels; ++n) {
            // A linear congruential generator that wraps at 32 bits gives the same noise on each
            // run; its top ten bits add 0 to 1023. The sum stays between -12000 and 13023, which
            // fits 16 bits, and after division by 256 also 8 bits.
            seed = seed * 1664525u + 1013904223u;
            const double x = 9000.0 * std::sin(0.3 * n) + 3000.0 * std::cos(1.1 * n) + static_cast<double>(seed >> 22);
            const auto v = static_cast<std::int16_t>(std::lround(bits == 16 ? x : x / 256.0));
            if (bits == 16) {
                // 16-bit WAVE samples are stored low byte first.
                spec.data.push_back(static_cast<unsigned char>(v & 0xFF));
                spec.data.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
            } else {
                // 8-bit WAVE samples are unsigned with silence at 128.
                spec.data.push_back(static_cast<unsigned char>(v + 128));
            }
        }
        test::TempFile wav(test::MakeWave(spec));
        // A constructor cannot use ASSERT_TRUE, which returns from the function, so a failed load
        // is recorded and the test goes on.
        EXPECT_TRUE(view.LoadWave(wav.path().c_str()));
    }
    CSonalyxView view;
};

TEST(AnalysisFrame, StartsWhereTheRecordsFrameStartsForAnyLength)
{
    struct Case {
        std::int64_t frames, percent;
        int length;
        std::int64_t start;
    };
    // 90 % of 1000 frames is 900. A frame of 100 fits there exactly, but one of 256 would run past
    // the end and is moved back to 1000 - 256 = 744. A record shorter than the frame and a
    // negative position both give 0.
    const Case cases[] = {
        {1000, 90, 256, 744}, {1000, 90, 100, 900}, {1000, 90, 1000, 0}, {1000, 100, 1, 999},
        {100, 50, 256, 0}, {0, 50, 256, 0}, {1000, -10, 256, 0},
        // Beyond what the record's 32 bits hold.
        {std::int64_t{1} << 40, 50, 65536, std::int64_t{1} << 39},
        {std::int64_t{1} << 40, 100, 65536, (std::int64_t{1} << 40) - 65536},
    };
    for (const Case& c : cases)
        EXPECT_EQ(analysis::FrameStart(c.frames, c.percent, c.length), c.start)
            << c.frames << " at " << c.percent << " %, " << c.length;
    // For the view's own length of 256 both functions must agree. The largest 32-bit frame count
    // is included because multiplying it by a percentage no longer fits 32 bits.
    for (const std::int32_t frames : {1, 255, 256, 257, 1000, 44100, 2147483647})
        for (const std::int32_t pos : {0, 1, 50, 99, 100})
            EXPECT_EQ(analysis::FrameStart(frames, pos, 256), CSonalyxView::FrameStart(frames, pos));
}

TEST(AnalysisFrame, HoldsTheSamplesTheRecordCopiesAndCountsTheSignalsOwn)
{
    struct Case {
        std::int32_t frames;
        int pos;
        int realCount;
    };
    // At 20 % and 100 % of 3000 frames the frame is full, the second after moving back to 2744.
    // Records of 100 frames and of 1 frame fill only that many places.
    const Case cases[] = {{3000, 20, 256}, {3000, 100, 256}, {100, 50, 100}, {1, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        LoadedTones tones(c.frames, 2);
        CSonalyxView& view = tones.view;
        // CopyFrame is given no start, so the position has to be set in the view first.
        view.m_nFftPos = c.pos;
        const std::int64_t start = analysis::FrameStart(view.m_nFrames, view.m_nFftPos, 256);
        const analysis::FrameRead read = analysis::ReadFrame(view.RecordSource(), kLeft, start, 256);
        ASSERT_EQ(read.error, SourceError::None);
        double copied[256];
        EXPECT_EQ(read.frame.realCount, view.CopyFrame(view.m_pLeft, copied));
        EXPECT_EQ(read.frame.realCount, c.realCount);
        // All 256 places are compared, so what follows the real samples in a short record must
        // agree too.
        EXPECT_EQ(Bits(read.frame.samples.data(), 256), Bits(copied, 256));
        EXPECT_EQ(read.frame.start, start);
        EXPECT_EQ(read.frame.sampleRateHz, 8000.0);
        EXPECT_EQ(read.frame.fullScale, 32768.0);
    }
    // A frame past the end holds none of the signal; a channel the source lacks is an error.
    LoadedTones mono(500, 1, 8);
    // The start equals the record's 500 frames, one past the last. Full scale follows the sample
    // format: 128 for 8 bits, 32768 for 16.
    const analysis::FrameRead past = analysis::ReadFrame(mono.view.RecordSource(), kLeft, 500, 256);
    EXPECT_EQ(past.frame.realCount, 0);
    EXPECT_EQ(past.frame.fullScale, 128.0);
    const analysis::FrameRead none = analysis::ReadFrame(mono.view.RecordSource(), {ChannelChoice::Kind::Index, 1}, 0, 256);
    EXPECT_EQ(none.error, SourceError::NoSuchChannel);
    // Even with an error the frame has the length asked for, filled with zeros.
    EXPECT_EQ(none.frame.samples, std::vector<double>(256, 0.0));
}

TEST(AnalysisSpectrum, IsTheRecordsSpectrumToTheBitForEveryKindAndPosition)
{
    LoadedTones tones(5000, 1);
    CSonalyxView& view = tones.view;
    // -1 and 6 lie just outside the kinds 0 to 5. The view gets the raw number and the other side
    // goes through WindowKind::Normal, and both must still end with the same table.
    for (int kind = -1; kind <= 6; ++kind)
        for (const int pos : {0, 37, 100}) {
            SCOPED_TRACE(::testing::Message() << "kind " << kind << " at " << pos);
            view.m_nWinType = kind;
            view.m_nFftPos = pos;
            // Fills m_dWindow and m_dSpectrum for the kind and position just set; without it the
            // comparison would use the previous pass.
            view.AnalyseFrame();
            const std::vector<double> window = analysis::MakeWindowTable(WindowKind::Normal(kind), 256);
            const analysis::FrameRead read = analysis::ReadFrame(
                view.RecordSource(), kLeft, analysis::FrameStart(view.m_nFrames, pos, 256), 256);
            const analysis::Spectrum s = analysis::SpectrumOf(read.frame, window);
            ASSERT_EQ(s.length, 256);
            EXPECT_EQ(Bits(s.magnitudes.data(), 256), Bits(view.m_dSpectrum, 256));
            EXPECT_EQ(Bits(window.data(), 256), Bits(view.m_dWindow, 256));
            for (const int bin : {0, 1, 77, 128, 255})
                EXPECT_EQ(s.LevelDbfs(bin), SpectrumLevelDbfs(view.m_dSpectrum[bin], 256, 32768.0));
            // Bin 32 of 256 at 8000 Hz is 32 * 8000 / 256 = 1000 Hz.
            EXPECT_EQ(s.BinFrequencyHz(32), 1000.0);
        }
}

// A length of 0 marks a refused input. 512 samples are refused although the window matches them,
// and 256 samples are refused with a window of 255.
TEST(AnalysisSpectrum, OnlyTheTransformsLengthIsTaken)
{
    analysis::Frame frame;
    frame.samples.assign(512, 1.0);
    EXPECT_EQ(analysis::SpectrumOf(frame, std::vector<double>(512, 1.0)).length, 0);
    frame.samples.assign(256, 1.0);
    EXPECT_EQ(analysis::SpectrumOf(frame, std::vector<double>(255, 1.0)).length, 0);
    const analysis::Spectrum s = analysis::SpectrumOf(frame, std::vector<double>(256, 1.0));
    // 256 ones under a window of ones add up to 256 in bin 0 and cancel to exactly zero in bin 1,
    // whose level is therefore minus infinity.
    EXPECT_EQ(s.magnitudes[0], 256.0);
    EXPECT_TRUE(std::isinf(s.LevelDbfs(1)) && s.LevelDbfs(1) < 0);
}

TEST(AnalysisTones, AFrameAndItsWindowGiveTheTonesOfTheRecordsAnalysis)
{
    LoadedTones tones(3000, 2);
    CSonalyxView& view = tones.view;
    for (const int kind : {0, 1, 4})
        for (const int pos : {10, 100}) {
            view.m_nWinType = kind;
            view.m_nFftPos = pos;
            view.AnalyseFrame();
            // Up to four tones are asked for on both sides.
            const std::vector<ToneEstimate> fromView = view.EstimateTones(4);
            const analysis::FrameRead read = analysis::ReadFrame(
                view.RecordSource(), kLeft, analysis::FrameStart(view.m_nFrames, pos, 256), 256);
            const std::vector<ToneEstimate> fromFrame =
                ToneEstimator::Estimate(read.frame, analysis::MakeWindowTable(kind, 256), 4);
            // Equal counts keep the indexing below in range, and a non-empty result keeps the loop
            // from passing without comparing anything.
            ASSERT_EQ(fromFrame.size(), fromView.size());
            ASSERT_FALSE(fromFrame.empty());
            for (std::size_t i = 0; i < fromView.size(); ++i) {
                EXPECT_EQ(fromFrame[i].frequencyHz, fromView[i].frequencyHz);
                EXPECT_EQ(fromFrame[i].levelDbfs, fromView[i].levelDbfs);
                EXPECT_EQ(fromFrame[i].bin, fromView[i].bin);
            }
        }
    // Frame and window match at 128, but the estimator gives no tones for a length other than the
    // transform's 256.
    analysis::Frame shorter;
    shorter.samples.assign(128, 1.0);
    shorter.sampleRateHz = 8000.0;
    EXPECT_TRUE(ToneEstimator::Estimate(shorter, std::vector<double>(128, 1.0), 1).empty());
}

} // namespace
