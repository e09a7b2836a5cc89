/*
 * Pins the 256 magnitudes that CSonalyxView::Fft writes into m_dSpectrum, and where in the signal
 * FrameStart places the 256-sample frame. Most tests go through a fixture that sets the frame
 * count and position, builds the window and transforms once; others drive a view by hand to change
 * the position or keep the signal short. The window has to be made before Fft, which reads the
 * position again on each call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "view/SonalyxView.h"

namespace {

// A view whose left channel is the given frame (rectangle window unless told).
struct FrameFixture {
    CSonalyxView view;
    std::vector<double> signal;

    explicit FrameFixture(std::vector<double> s, int kind = 0) : signal(std::move(s))
    {
        view.m_nFrames = static_cast<std::int32_t>(signal.size());
        view.m_nFftPos = 0;
        // kind picks the window; 0 leaves the samples unweighted, so bin 0 is their plain sum.
        view.MakeWindow(kind);
        view.Fft(signal.data(), view.m_dSpectrum);
    }
    double bin(int k) const { return view.m_dSpectrum[k]; }
};

TEST(Fft, ConstantFrameGivesTheSumInBinZeroOnly)
{
    FrameFixture f(std::vector<double>(256, 1.0));
    EXPECT_EQ(f.bin(0), 256.0);
    for (int k = 1; k < 256; ++k)
        EXPECT_EQ(f.bin(k), 0.0) << k;
}

TEST(Fft, ImpulseAtAnyIndexIsFlat)
{
    for (int at : {0, 1, 77, 128, 255}) {
        std::vector<double> s(256, 0.0);
        s[static_cast<std::size_t>(at)] = 1.0;
        FrameFixture f(s);
        for (int k = 0; k < 256; ++k)
            ASSERT_NEAR(f.bin(k), 1.0, 1e-15) << "impulse at " << at << ", bin " << k;
    }
}

TEST(Fft, CosineOnBinEightShowsTheAngleConstant)
{
    const double pi = std::acos(-1.0);
    std::vector<double> s(256);
    for (int n = 0; n < 256; ++n)
        s[static_cast<std::size_t>(n)] = 1000 * std::cos(2 * pi * 8 * n / 256);
    FrameFixture f(s);
    // An exact transform would put 1000 * 256 / 2 = 128000 in both bins. The expected values lie
    // 0.0029442 above and below that, and the 1e-6 tolerance is tight enough to tell the
    // difference.
    EXPECT_NEAR(f.bin(8), 128000.0029442, 1e-6);
    EXPECT_NEAR(f.bin(248), 127999.9970558, 1e-6);
    for (int k = 0; k < 256; ++k) {
        if (k != 8 && k != 248) {
            EXPECT_LT(f.bin(k), 0.0094) << k;
        }
    }
}

TEST(Fft, HanningWindowedConstant)
{
    FrameFixture f(std::vector<double>(256, 1.0), 1);
    EXPECT_NEAR(f.bin(0), 127.5000022, 1e-7);
    EXPECT_NEAR(f.bin(1), 64.12363607, 1e-8);
    EXPECT_NEAR(f.bin(2), 0.1683999422, 1e-10);
    // Bins 1 and 255 of a real signal mirror each other in exact arithmetic; here they differ by
    // about 3e-6, so each is pinned separately.
    EXPECT_NEAR(f.bin(255), 64.12363308, 1e-8);
}

TEST(Fft, AllZeroFrameGivesZeros)
{
    FrameFixture f(std::vector<double>(1000, 0.0), 3);
    for (int k = 0; k < 256; ++k)
        EXPECT_EQ(f.bin(k), 0.0);
}

TEST(Fft, FrameStart)
{
    struct Case {
        std::int32_t frames, pos, start;
    };
    // The start is frames * pos / 100, pulled back so that 256 samples still fit: 1000 at 90 %
    // gives 900, which becomes 1000 - 256 = 744, while 1280 at 80 % gives 1024 and just fits.
    const Case cases[] = {
        {256, 0, 0},   {256, 50, 0},    {256, 100, 0},      {1000, 0, 0},        {1000, 50, 500},
        {1000, 90, 744}, {1000, 100, 744}, {1280, 80, 1024}, {44100, 20, 8820},
        // A product past 2^31 - 1 still gives the truncated quotient.
        {2147483647, 99, 2126008810}, {30000000, 80, 24000000},
        // Shorter than the frame: from the first sample.
        {1, 50, 0}, {255, 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSonalyxView::FrameStart(c.frames, c.pos), c.start) << c.frames << " at " << c.pos << " %";
}

TEST(Fft, TakesTheFrameAtThePosition)
{
    // A constant frame at 50 % of an otherwise silent signal.
    std::vector<double> s(1000, 0.0);
    for (std::size_t i = 500; i < 756; ++i)
        s[i] = 1.0;
    CSonalyxView view;
    view.m_nFrames = 1000;
    view.m_nFftPos = 50;
    view.MakeWindow(0);
    view.Fft(s.data(), view.m_dSpectrum);
    EXPECT_EQ(view.m_dSpectrum[0], 256.0);
    // Only the position changes: the frame is now samples 0 to 255, all silent, and the window
    // made above still serves.
    view.m_nFftPos = 0;
    view.Fft(s.data(), view.m_dSpectrum);
    EXPECT_EQ(view.m_dSpectrum[0], 0.0);
}

TEST(Fft, ShortSignalIsPaddedWithZerosAndReadsNothingPastItsEnd)
{
    // Exactly 3 readable doubles: the sanitizer build catches any read past them.
    std::vector<double> s = {1.0, 1.0, 1.0};
    CSonalyxView view;
    view.m_nFrames = 3;
    view.m_nFftPos = 100;
    view.MakeWindow(0);
    view.Fft(s.data(), view.m_dSpectrum);
    EXPECT_EQ(view.m_dSpectrum[0], 3.0);
    EXPECT_NEAR(view.m_dSpectrum[128], 1.0, 1e-12);  // 1 - 1 + 1
}

} // namespace
