#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "support/SyntheticToneFrame.h"
#include "view/SonalyxView.h"
#include "analysis/SpectrumLevel.h"
#include "analysis/ToneEstimator.h"

namespace {

constexpr int kN = CSonalyxView::kFftLength;
constexpr double kRate = 48000.0;
constexpr double kFullScale = test::SyntheticToneFrame::kFullScale;
// Ten times the goals: a thousandth of a bin, a hundredth of a dB.
constexpr double kBinTolerance = 0.01;
constexpr double kDbTolerance = 0.1;
constexpr double kPhaseTolerance = 0.01;

const double kPi = std::acos(-1.0);

using TrueTone = test::SyntheticTone;

// 16-bit tones at 48 kHz with the view's window and spectrum of their first frame.
struct Frame : test::SyntheticToneFrame {
    Frame(int kind, const std::vector<TrueTone>& tones, int frames = kN) : SyntheticToneFrame(kind, tones, kRate, frames) {}
};

double Bins(const ToneEstimate& e) { return e.frequencyHz / kRate * kN; }

// The estimates, strongest first, against the true tones sorted the same way.
void ExpectTones(const Frame& f, std::vector<TrueTone> truth, const char* name, int kind)
{
    std::stable_sort(truth.begin(), truth.end(), [](const TrueTone& a, const TrueTone& b) { return a.levelDbfs > b.levelDbfs; });
    const std::vector<ToneEstimate> found = f.Estimate(static_cast<int>(truth.size()));
    ASSERT_EQ(found.size(), truth.size()) << name << ", window " << kind;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        const ToneEstimate& e = found[i];
        const TrueTone& t = truth[i];
        SCOPED_TRACE(testing::Message() << name << ", window " << kind << ", tone " << i);
        EXPECT_NEAR(Bins(e), t.bin, kBinTolerance);
        EXPECT_NEAR(e.levelDbfs, t.levelDbfs, kDbTolerance);
        EXPECT_NEAR(e.amplitude, kFullScale * std::pow(10.0, t.levelDbfs / 20), kFullScale * std::pow(10.0, t.levelDbfs / 20) * 0.0116);
        EXPECT_NEAR(std::remainder(e.phaseRad - t.phaseRad, 2 * kPi), 0.0, kPhaseTolerance);
        EXPECT_LE(std::fabs(e.bin - t.bin), 1.5);
        EXPECT_EQ(e.binFrequencyHz, e.bin * kRate / kN);
        EXPECT_EQ(e.binLevelDbfs, SpectrumLevelDbfs(f.view.m_dSpectrum[e.bin], kN, kFullScale));
    }
}

struct Case {
    const char* name;
    std::vector<TrueTone> tones;
    int frames = kN;
};

// One tone anywhere from bin 3 to 125 at 0 to -40 dBFS; two tones 20 dB apart 5 to 20
// bins apart (the weaker one above and below, and where the rectangle's skirt hides it);
// a signal shorter than the frame.
const Case kCases[] = {
    {"on a bin", {{3.0, -6.0, 0.0}}},
    {"between bins", {{3.5, -40.0, 2.5}}},
    {"quiet, off-centre", {{37.27, -40.0, -1.2}}},
    {"middle", {{64.5, -20.0, 3.1}}},
    {"full scale", {{100.77, -0.0001, -2.9}}},
    {"high", {{125.0, -12.0, 1.0}}},
    {"pair, 5 bins", {{40.5, -1.0, 0.4}, {45.5, -21.0, -2.0}}},
    {"pair, 5.2 bins below", {{60.3, -10.0, 1.7}, {55.1, -30.0, 0.9}}},
    {"pair, 12.6 bins", {{20.45, -3.0, -0.7}, {33.05, -23.0, 2.2}}},
    {"pair, 20 bins", {{90.0, -5.0, 0.0}, {110.0, -25.0, 1.0}}},
    {"short signal", {{20.3, -6.0, 0.5}}, 140},
};

TEST(ToneEstimator, SyntheticTonesInEveryWindow)
{
    for (int kind = 0; kind <= 5; ++kind)
        for (const Case& c : kCases) {
            const auto f = std::make_unique<Frame>(kind, c.tones, c.frames);
            ExpectTones(*f, c.tones, c.name, kind);
        }
}

TEST(ToneEstimator, TonesNextToTheEdgesOfTheSpectrum)
{
    // Near bin 0 and half the sampling rate a tone's main lobe meets its own mirror image
    // (under the wide windows bin 128 then outgrows bin 127); the fit models both.
    for (int kind = 0; kind <= 5; ++kind) {
        for (const TrueTone& t : {TrueTone{1.0, -6.0, 0.8}, TrueTone{127.0, -6.0, -0.3}}) {
            const auto f = std::make_unique<Frame>(kind, std::vector<TrueTone>{t});
            ExpectTones(*f, {t}, t.bin < 64 ? "low edge" : "high edge", kind);
        }
    }
}

TEST(ToneEstimator, SilenceAndUnusableFramesGiveNoTones)
{
    for (int kind = 0; kind <= 5; ++kind) {
        const auto silent = std::make_unique<Frame>(kind, std::vector<TrueTone>{});
        EXPECT_TRUE(silent->Estimate(4).empty()) << kind;
    }
    const auto f = std::make_unique<Frame>(1, std::vector<TrueTone>{{10.2, -6.0, 0.0}});
    EXPECT_TRUE(f->Estimate(0).empty());
    ToneFrame frame;
    frame.sampleCount = kN;
    frame.sampleRateHz = kRate;
    EXPECT_TRUE(ToneEstimator::Estimate(frame, 1).empty());  // no arrays
    frame.samples = f->samples;
    frame.window = f->view.m_dWindow;
    frame.spectrum = f->view.m_dSpectrum;
    EXPECT_EQ(ToneEstimator::Estimate(frame, 1).size(), 1u);
    frame.sampleCount = 3;  // too few samples to fit a tone
    EXPECT_TRUE(ToneEstimator::Estimate(frame, 1).empty());
    frame.sampleCount = kN;
    frame.fullScale = 0.0;
    EXPECT_TRUE(ToneEstimator::Estimate(frame, 1).empty());
}

TEST(ToneEstimator, NonFiniteValuesGiveOnlyFiniteEstimates)
{
    // Not from a file, but the window will draw whatever comes back: no NaN may reach it,
    // and the fit must end.
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    for (int kind = 0; kind <= 5; ++kind)
        for (const bool inSpectrum : {false, true})
            for (const double bad : {nan, inf, -inf}) {
                auto f = std::make_unique<Frame>(kind, std::vector<TrueTone>{{10.2, -6.0, 0.0}, {40.7, -30.0, 1.0}});
                (inSpectrum ? f->view.m_dSpectrum[20] : f->samples[17]) = bad;
                for (const ToneEstimate& e : f->Estimate(64)) {
                    SCOPED_TRACE(testing::Message() << "window " << kind << (inSpectrum ? ", bin 20 " : ", sample 17 ") << bad);
                    EXPECT_TRUE(std::isfinite(e.frequencyHz) && std::isfinite(e.amplitude) && std::isfinite(e.levelDbfs) &&
                                std::isfinite(e.phaseRad));
                }
            }
}

TEST(ToneEstimator, MoreTonesAskedThanPresentComeStrongestFirst)
{
    // One tone and its 16-bit rounding: the tone alone, however many are asked for (the
    // rounding's residue is no tone), and it reads the same.
    for (int kind = 0; kind <= 5; ++kind) {
        const auto f = std::make_unique<Frame>(kind, std::vector<TrueTone>{{30.4, -10.0, 1.0}});
        const std::vector<ToneEstimate> found = f->Estimate(4);
        ASSERT_EQ(found.size(), 1u) << kind;
        EXPECT_NEAR(Bins(found[0]), 30.4, kBinTolerance);
        EXPECT_NEAR(Bins(f->Estimate(1)[0]), Bins(found[0]), 1e-4);
    }
    // Two tones, four asked: strongest first.
    const auto two = std::make_unique<Frame>(2, std::vector<TrueTone>{{20.2, -30.0, 0.0}, {70.7, -10.0, 1.0}});
    const std::vector<ToneEstimate> found = two->Estimate(4);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_GE(found[0].amplitude, found[1].amplitude);
    EXPECT_NEAR(Bins(found[0]), 70.7, kBinTolerance);
}

} // namespace
