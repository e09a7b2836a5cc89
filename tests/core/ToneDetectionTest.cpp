// The readout lists only what is there (nothing from noise, a constant, rounding residue
// or at half the rate) and reads the whole band, at any frame length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "analysis/RealFft.h"
#include "analysis/WindowTable.h"
#include "analysis/ToneEstimator.h"
#include "support/ColouredNoise.h"

namespace {

constexpr double kRate = 48000.0;
constexpr double kFullScale = 32768.0;
const double kPi = std::acos(-1.0);

struct Sine {
    double bin;
    double levelDbfs;
    double phaseRad;
};

// A frame of length samples of the sines plus white noise of noiseRms, rounded to
// integers when rounded is set, analysed under the window of kind.
struct TestFrame {
    int length;
    std::vector<double> samples;
    std::vector<double> window;
    bool rounded;
    int real;

    TestFrame(int kind, int n, const std::vector<Sine>& sines, bool round, double noiseRms = 0.0, std::uint64_t seed = 1,
              int realSamples = -1)
        : length(n), samples(static_cast<std::size_t>(n), 0.0), window(analysis::MakeWindowTable(kind, n)), rounded(round),
          real(realSamples < 0 ? n : realSamples)
    {
        std::mt19937_64 rng(seed);
        std::normal_distribution<double> noise(0.0, noiseRms > 0.0 ? noiseRms : 1.0);
        for (int i = 0; i < real; ++i) {
            double x = noiseRms > 0.0 ? noise(rng) : 0.0;
            for (const Sine& s : sines)
                x += kFullScale * std::pow(10.0, s.levelDbfs / 20.0) * std::cos(2.0 * kPi * s.bin * i / n + s.phaseRad);
            samples[static_cast<std::size_t>(i)] = round ? std::nearbyint(x) : x;
        }
    }

    std::vector<ToneEstimate> Estimate(int count) const
    {
        ToneFrame f;
        f.samples = samples.data();
        f.sampleCount = real;
        f.window = window.data();
        f.sampleRateHz = kRate;
        f.fullScale = kFullScale;
        f.length = length;
        f.quantum = rounded ? 1.0 : 0.0;
        return ToneEstimator::Estimate(f, count);
    }
};

double Bins(const ToneEstimate& e, int n) { return e.frequencyHz / kRate * n; }

TEST(ToneDetection, WhiteNoiseGivesNoToneInAtLeast99PercentOfFrames)
{
    // Any level (a tenth of a step to a thousand times that), rounded or not, every window.
    const struct {
        int length;
        int frames;
    } sizes[] = {{256, 300}, {4096, 40}};
    for (const auto& size : sizes)
        for (int kind = 0; kind <= 5; ++kind) {
            int withTones = 0;
            for (int i = 0; i < size.frames; ++i) {
                const double rms = 0.1 * std::pow(10.0, i % 5);
                const TestFrame f(kind, size.length, {}, i % 2 == 0, rms, static_cast<std::uint64_t>(1000 * kind + i));
                withTones += f.Estimate(64).empty() ? 0 : 1;
            }
            EXPECT_LE(withTones, size.frames / 100) << "length " << size.length << ", window " << kind;
        }
}

TEST(ToneDetection, SlopingNoiseFloorsGiveNoToneInAtLeast99PercentOfFrames)
{
    // Pink and brown noise, and hiss under a rumble 40 dB stronger, 16-bit, at levels from
    // -50 to -20 dBFS: the floor falls 3 or 6 dB an octave, or steeply above 20 Hz, so a
    // noise estimate taken as flat across the band calls its low end tones (in 10 to 100 %
    // of the frames). In a 256-point frame a rumble below 20 Hz is a drift of less than a
    // period, which no fit tells from a tone below one bin: that cell is not asked.
    const struct {
        test::NoiseColour colour;
        int length;
        int frames;
    } cells[] = {
        {test::NoiseColour::kPink, 256, 200},   {test::NoiseColour::kBrown, 256, 200},
        {test::NoiseColour::kPink, 4096, 10},   {test::NoiseColour::kBrown, 4096, 10},
        {test::NoiseColour::kHissWithRumble, 4096, 10},
        {test::NoiseColour::kPink, 65536, 2},   {test::NoiseColour::kBrown, 65536, 2},
        {test::NoiseColour::kHissWithRumble, 65536, 2},
    };
    for (const auto& cell : cells)
        for (int kind = 0; kind <= 5; ++kind) {
            if (cell.length == 65536 && kind != 1)
                continue;  // the longest in one window, for the suite's time
            int withTones = 0;
            for (int i = 0; i < cell.frames; ++i) {
                TestFrame f(kind, cell.length, {}, true);
                const double rms = kFullScale * std::pow(10.0, (-50.0 + 10.0 * (i % 4)) / 20.0);
                const std::vector<double> noise =
                    test::ColouredNoise(cell.colour, cell.length, kRate, rms, static_cast<std::uint64_t>(100 * kind + i));
                for (std::size_t k = 0; k < noise.size(); ++k)
                    f.samples[k] = std::clamp(std::nearbyint(noise[k]), -32768.0, 32767.0);
                withTones += f.Estimate(8).empty() ? 0 : 1;
            }
            EXPECT_LE(withTones, cell.frames / 100)
                << test::NoiseColourName(cell.colour) << ", length " << cell.length << ", window " << kind;
        }
}

TEST(ToneDetection, NoToneFromAConstantOrRoundingResidue)
{
    const struct {
        const char* name;
        std::vector<Sine> sines;
        double constant;
        std::size_t tones;  // the tones there are
    } cases[] = {
        {"a constant", {}, 1234.5, 0},
        {"a negative constant", {}, -20000.0, 0},
        {"a float tone", {{20.25, -6.0, 0.3}}, 0.0, 1},
        {"a float tone on a bin", {{32.0, -3.0, 0.0}}, 0.0, 1},
        {"two float tones and a constant", {{10.5, -6.0, 1.0}, {90.1, -40.0, 2.0}}, 300.0, 2},
    };
    for (int kind = 0; kind <= 5; ++kind)
        for (const auto& c : cases) {
            TestFrame f(kind, 256, c.sines, false);
            for (double& x : f.samples)
                x += c.constant;
            const std::vector<ToneEstimate> found = f.Estimate(8);
            EXPECT_EQ(found.size(), c.tones) << c.name << ", window " << kind;
            for (const ToneEstimate& e : found)
                EXPECT_GT(e.levelDbfs, -50.0) << c.name << ", window " << kind;
        }
}

TEST(ToneDetection, NoHalfRatePhantomInRandomFrames)
{
    // One or two tones anywhere from bin 3 to 125, 16-bit: never a tone at half the rate,
    // never more tones than there are.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> bin(3.0, 125.0), level(-40.0, -1.0), phase(-kPi, kPi);
    for (int kind = 0; kind <= 5; ++kind)
        for (int i = 0; i < 60; ++i) {
            std::vector<Sine> sines = {{bin(rng), level(rng), phase(rng)}};
            if (i % 2 == 1)
                sines.push_back({bin(rng), level(rng) - 6.0, phase(rng)});
            const TestFrame f(kind, 256, sines, true);
            const std::vector<ToneEstimate> found = f.Estimate(3);
            EXPECT_LE(found.size(), sines.size()) << "window " << kind << ", frame " << i;
            for (const ToneEstimate& e : found)
                EXPECT_LT(Bins(e, 256), 127.0) << "window " << kind << ", frame " << i << ", " << e.levelDbfs << " dBFS";
        }
}

TEST(ToneDetection, NoHalfRatePhantomBesideATopTone)
{
    // A 16-bit tone 0.5 to 0.8 bin below half the rate: its lobe meets its mirror there, and
    // what the fit's freedom in frequency takes must not read as a half-rate component, nor
    // a half-rate term that is not there blur the tone (with noise 33 dB below it, 4096
    // points; at 256 points, half a bin from its mirror under a wide window, such a tone
    // still reads up to 1 dB off).
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> offset(0.5, 0.8), level(-40.0, -1.0), phase(-kPi, kPi);
    for (const bool noisy : {false, true})
        for (const int n : {256, 4096})
            for (int kind = 0; kind <= 5; ++kind)
                for (int i = 0; i < (n == 256 ? 40 : 8) && !(noisy && n == 256); ++i) {
                    const Sine sine = {n / 2 - offset(rng), noisy ? -20.0 : level(rng), phase(rng)};
                    const double rms = noisy ? kFullScale * std::pow(10.0, -53.0 / 20.0) : 0.0;
                    const TestFrame f(kind, n, {sine}, true, rms, static_cast<std::uint64_t>(i + 1));
                    const std::vector<ToneEstimate> found = f.Estimate(3);
                    SCOPED_TRACE(testing::Message() << "length " << n << ", window " << kind << ", bin " << sine.bin
                                                    << (noisy ? ", noise" : ""));
                    ASSERT_FALSE(found.empty());
                    EXPECT_NEAR(Bins(found[0], n), sine.bin, noisy ? 0.02 : 0.005);
                    if (noisy) {
                        EXPECT_NEAR(found[0].levelDbfs, sine.levelDbfs, 0.1);
                    }
                    for (const ToneEstimate& e : found)
                        EXPECT_LT(Bins(e, n), n / 2 - 0.25) << e.levelDbfs << " dBFS";
                }
}

TEST(ToneDetection, TwoMaximaTwoToFourBinsApartAreTwoTones)
{
    // Two 16-bit tones 2 to 4 bins apart, the second up to 10 dB weaker: wherever the
    // windowed spectrum shows two maxima, both are listed at their own frequency and level.
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> gap(2.0, 4.0), weaker(0.0, 10.0), phase(-kPi, kPi);
    for (const int n : {256, 4096})
        for (int kind = 0; kind <= 5; ++kind) {
            std::uniform_real_distribution<double> where(10.0, n / 2 - 20.0);
            int shown = 0;
            for (int i = 0; i < (n == 256 ? 40 : 8); ++i) {
                const Sine first = {where(rng), -6.0, phase(rng)};
                const Sine second = {first.bin + gap(rng), -6.0 - weaker(rng), phase(rng)};
                const TestFrame f(kind, n, {first, second}, true);
                std::vector<double> power(static_cast<std::size_t>(n / 2 + 1));
                std::vector<double> windowed(static_cast<std::size_t>(n));
                for (std::size_t k = 0; k < windowed.size(); ++k)
                    windowed[k] = f.samples[k] * f.window[k];
                analysis::RealFft(n).Power(windowed.data(), power.data());
                int maxima = 0;
                for (int k = static_cast<int>(first.bin) - 1; k <= static_cast<int>(second.bin) + 2; ++k)
                    maxima += power[static_cast<std::size_t>(k)] > power[static_cast<std::size_t>(k - 1)] &&
                                      power[static_cast<std::size_t>(k)] >= power[static_cast<std::size_t>(k + 1)]
                                  ? 1
                                  : 0;
                if (maxima < 2)
                    continue;
                ++shown;
                const std::vector<ToneEstimate> found = f.Estimate(2);
                SCOPED_TRACE(testing::Message() << "length " << n << ", window " << kind << ", bins " << first.bin << " and "
                                                << second.bin);
                ASSERT_EQ(found.size(), 2u);
                for (const Sine& s : {first, second}) {
                    const ToneEstimate& e =
                        std::fabs(Bins(found[0], n) - s.bin) < std::fabs(Bins(found[1], n) - s.bin) ? found[0] : found[1];
                    EXPECT_NEAR(Bins(e, n), s.bin, 0.005);
                    EXPECT_NEAR(e.levelDbfs, s.levelDbfs, 0.05);
                }
            }
            EXPECT_GT(shown, 0) << "length " << n << ", window " << kind;
        }
}

TEST(ToneDetection, WholeBandInEveryWindow)
{
    // From half a bin to half a bin short of half the rate, float and 16-bit, a real
    // half-rate component at its true amplitude; a weaker tone beside some of them.
    const struct {
        Sine sine;
        std::vector<Sine> others;
    } cases[] = {
        {{0.5, -6.0, 0.3}, {}},
        {{0.8, -3.0, -2.0}, {}},
        {{1.5, -10.0, 1.0}, {}},
        {{2.3, -6.0, 0.0}, {{40.0, -30.0, 0.0}}},
        {{126.8, -6.0, 1.0}, {}},
        {{127.2, -6.0, 2.5}, {}},
        {{127.5, -6.0, 0.3}, {{60.3, -20.0, 0.0}}},
        {{128.0, -6.0, 0.0}, {}},
        {{128.0, -12.0, kPi}, {{100.5, -6.0, 1.0}}},
    };
    for (int kind = 0; kind <= 5; ++kind)
        for (const bool rounded : {false, true})
            for (const auto& c : cases) {
                std::vector<Sine> all = c.others;
                all.push_back(c.sine);
                const TestFrame f(kind, 256, all, rounded);
                const std::vector<ToneEstimate> found = f.Estimate(static_cast<int>(all.size()));
                SCOPED_TRACE(testing::Message() << "bin " << c.sine.bin << ", window " << kind << (rounded ? ", 16-bit" : ", float"));
                ASSERT_EQ(found.size(), all.size());
                const ToneEstimate* e = &found[0];
                for (const ToneEstimate& t : found)
                    if (std::fabs(Bins(t, 256) - c.sine.bin) < std::fabs(Bins(*e, 256) - c.sine.bin))
                        e = &t;
                EXPECT_NEAR(Bins(*e, 256), c.sine.bin, 0.005);
                EXPECT_NEAR(e->levelDbfs, c.sine.levelDbfs, 0.05);
                EXPECT_NEAR(std::remainder(e->phaseRad - c.sine.phaseRad, 2 * kPi), 0.0, 0.01);
            }
}

TEST(ToneDetection, LongFramesKeepAThousandthOfABin)
{
    // 16-bit tones from bin 3 to N/2 - 3 at several lengths: a thousandth of a bin and a
    // hundredth of a dB, every window; a frame shorter than the file's own is read too.
    for (const int n : {1000, 4096, 65536})
        for (int kind = 0; kind <= 5; ++kind) {
            if (n == 65536 && kind != 1 && kind != 4)
                continue;  // the longest in two windows, for the suite's time
            const std::vector<Sine> sines = {{3.0, -6.0, 0.5}, {n / 4 + 0.37, -20.0, -1.0}, {n / 2 - 3.2, -12.0, 2.0}};
            const TestFrame f(kind, n, sines, true);
            const std::vector<ToneEstimate> found = f.Estimate(3);
            ASSERT_EQ(found.size(), 3u) << n << ", window " << kind;
            for (const Sine& s : sines) {
                const ToneEstimate* e = &found[0];
                for (const ToneEstimate& t : found)
                    if (std::fabs(Bins(t, n) - s.bin) < std::fabs(Bins(*e, n) - s.bin))
                        e = &t;
                SCOPED_TRACE(testing::Message() << "length " << n << ", window " << kind << ", bin " << s.bin);
                EXPECT_NEAR(Bins(*e, n), s.bin, 0.001);
                EXPECT_NEAR(e->levelDbfs, s.levelDbfs, 0.01);
                EXPECT_GT(e->snrDb, 60.0);
            }
        }
}

TEST(ToneDetection, SnrIsTheTonesBinPowerOverOneNoiseBinUnderEveryWindow)
{
    // A -20 dBFS tone in white noise of rms 10: its bin holds (A/2 sum w)^2, a noise bin
    // s^2 sum w^2 on average, so the ratio is the same under every window (it once read
    // 2.9 dB low under Hann and 6.2 dB under the flat-top). 0.5 dB: one frame's noise.
    for (int kind = 0; kind < analysis::kWindowKindCount; ++kind) {
        const TestFrame f(kind, 4096, {{1000.3, -20.0, 0.4}}, false, 10.0, static_cast<std::uint64_t>(kind + 40));
        double sum = 0.0, squares = 0.0;
        for (const double w : f.window) {
            sum += w;
            squares += w * w;
        }
        const double amplitude = kFullScale * 0.1;
        const double truth = 10.0 * std::log10(0.25 * amplitude * amplitude * sum * sum / (100.0 * squares));
        const std::vector<ToneEstimate> found = f.Estimate(1);
        ASSERT_EQ(found.size(), 1u) << "window " << kind;
        EXPECT_NEAR(found[0].snrDb, truth, 0.5) << "window " << kind;
        EXPECT_NEAR(truth, 10.0 * std::log10(0.25 * amplitude * amplitude * 4096 / 100.0) - 10.0 * std::log10(4096 * squares / (sum * sum)), 1e-9);
    }
}

TEST(ToneDetection, LowHumAndTooShortFrames)
{
    // 50 Hz hum at 44.1 kHz in a 4096-point frame (4.6 bins) under the rectangle.
    {
        TestFrame f(0, 4096, {{50.0 * 4096 / 44100, -20.0, 0.0}}, true, 3.0);
        ToneFrame frame;
        frame.samples = f.samples.data();
        frame.sampleCount = 4096;
        frame.window = f.window.data();
        frame.sampleRateHz = 44100.0;
        frame.fullScale = kFullScale;
        frame.length = 4096;
        frame.quantum = 1.0;
        const std::vector<ToneEstimate> found = ToneEstimator::Estimate(frame, 2);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NEAR(found[0].frequencyHz, 50.0, 0.01);
        EXPECT_NEAR(found[0].levelDbfs, -20.0, 0.05);
    }
    // A file shorter than a quarter of the frame gives nothing rather than a guess.
    for (int kind = 0; kind <= 5; ++kind)
        for (const int real : {8, 40, 63}) {
            const TestFrame f(kind, 256, {{5.33, -6.0, 0.0}}, true, 0.0, 1, real);
            EXPECT_TRUE(f.Estimate(4).empty()) << real << " samples, window " << kind;
        }
}

} // namespace
