#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "view/SonalyxView.h"
#include "analysis/WindowFigures.h"

namespace {

WindowFigures FiguresOfKind(int kind)
{
    CSonalyxView view;
    view.MakeWindow(kind);
    const std::optional<WindowFigures> f = WindowFigures::Compute(view.m_dWindow, CSonalyxView::kFftLength);
    EXPECT_TRUE(f.has_value()) << "kind " << kind;
    return f.value_or(WindowFigures{});
}

// The rectangle's transform in closed form: |sin(pi f) / (n sin(pi f / n))|.
double Dirichlet(double f, int n)
{
    const double pi = std::acos(-1.0);
    return std::fabs(std::sin(pi * f) / (n * std::sin(pi * f / n)));
}

// Where the main lobe of the closed form falls to `ratio`, by bisection on (0, 1).
double DirichletHalfWidth(double ratio, int n)
{
    double lo = 1e-9, hi = 1.0;
    for (int i = 0; i < 100; ++i) {
        const double mid = 0.5 * (lo + hi);
        (Dirichlet(mid, n) > ratio ? lo : hi) = mid;
    }
    return lo;
}

TEST(WindowFigures, RectangleAgreesWithItsClosedForm)
{
    const WindowFigures f = FiguresOfKind(0);
    EXPECT_EQ(f.coherentGain, 1.0);
    EXPECT_EQ(f.coherentGainDb, 0.0);
    EXPECT_EQ(f.enbwBins, 1.0);
    EXPECT_NEAR(f.scallopingLossDb, -20 * std::log10(Dirichlet(0.5, 256)), 1e-9);
    EXPECT_NEAR(f.bandwidth3DbBins, 2 * DirichletHalfWidth(std::pow(10.0, -3.0 / 20), 256), 0.002);
    EXPECT_NEAR(f.bandwidth6DbBins, 2 * DirichletHalfWidth(std::pow(10.0, -6.0 / 20), 256), 0.002);
    double sidelobe = 0.0;  // the first side lobe is the highest
    for (double x = 1.0; x <= 2.0; x += 1e-5)
        sidelobe = std::fmax(sidelobe, Dirichlet(x, 256));
    EXPECT_NEAR(f.highestSidelobeDb, 20 * std::log10(sidelobe), 0.005);
}

// The classic figures of each family. The windows with denominator 255 span 255 of the
// 256 samples, which widens lobes and noise bandwidth by about 256/255; the fall-off is
// measured over bins 8 to 32, where the sampled transform already bends by a few tenths
// of a dB. Widths and the Hamming loss are those of the exact windows (the oldest tables
// round or misstate a few of them).
struct Classic {
    int kind;
    double enbwBins, scallopDb, width3DbBins, width6DbBins, sidelobeDb, falloffDbPerOctave;
};

constexpr double kUnchecked = std::numeric_limits<double>::quiet_NaN();

const Classic kClassic[] = {
    {0, 1.00, 3.92, 0.88, 1.21, -13.26, -6.0},
    {1, 1.50, 1.42, 1.44, 2.00, -31.5, -18.0},
    {2, 1.36, 1.75, 1.30, 1.81, -42.7, -6.0},
    {3, 1.73, 1.10, 1.64, 2.30, -58.1, -18.0},
    // Its -6 dB/octave tail lies below -120 dB, beyond bin 30 of a 256-point window.
    {4, 2.00, 0.83, 1.90, 2.66, -92.0, kUnchecked},
    {5, 1.33, 1.82, 1.28, 1.78, -26.5, -12.0},
};

TEST(WindowFigures, EachFamilyNearItsClassicFigures)
{
    for (const Classic& c : kClassic) {
        SCOPED_TRACE(c.kind);
        const WindowFigures f = FiguresOfKind(c.kind);
        EXPECT_NEAR(f.enbwBins, c.enbwBins, 0.01 + c.enbwBins * 0.005);
        EXPECT_NEAR(f.scallopingLossDb, c.scallopDb, 0.02);
        EXPECT_NEAR(f.bandwidth3DbBins, c.width3DbBins, 0.01 + c.width3DbBins * 0.005);
        EXPECT_NEAR(f.bandwidth6DbBins, c.width6DbBins, 0.01 + c.width6DbBins * 0.005);
        EXPECT_NEAR(f.highestSidelobeDb, c.sidelobeDb, 0.2);
        if (!std::isnan(c.falloffDbPerOctave)) {
            EXPECT_NEAR(f.sidelobeFalloffDbPerOctave, c.falloffDbPerOctave, 0.5);
        }
        EXPECT_GT(f.bandwidth6DbBins, f.bandwidth3DbBins);
        EXPECT_LT(f.highestSidelobeDb, 0.0);
        EXPECT_GT(f.scallopingLossDb, 0.0);
    }
}

TEST(WindowFigures, MeasuredOnTheTableNotOnTheTextbookShape)
{
    // Textbook Hann: gain 0.5 and 1.5 bins. The table's cosine spans 255 samples.
    const WindowFigures hann = FiguresOfKind(1);
    EXPECT_NEAR(hann.coherentGain, 127.5000022 / 256, 1e-9);
    EXPECT_NEAR(hann.coherentGainDb, 20 * std::log10(127.5000022 / 256), 1e-7);
    EXPECT_NEAR(hann.enbwBins, 1.5 * 256 / 255, 1e-4);
    // Bartlett's two middle entries are equal and below 1: the sum is 127.4980392.
    EXPECT_NEAR(FiguresOfKind(5).coherentGain, 127.4980392 / 256, 1e-9);
}

TEST(WindowFigures, SideLobesOrderTheWindows)
{
    // From the highest side lobe to the lowest, each at least 3 dB below the one before.
    const int order[] = {0, 5, 1, 2, 3, 4};
    for (int i = 1; i < 6; ++i)
        EXPECT_LT(FiguresOfKind(order[i]).highestSidelobeDb, FiguresOfKind(order[i - 1]).highestSidelobeDb - 3.0)
            << "kind " << order[i] << " after " << order[i - 1];
}

TEST(WindowFigures, ScalingChangesOnlyTheGain)
{
    CSonalyxView view;
    view.MakeWindow(3);
    std::vector<double> doubled(view.m_dWindow, view.m_dWindow + 256);
    for (double& w : doubled)
        w *= 2.0;
    const WindowFigures a = *WindowFigures::Compute(view.m_dWindow, 256);
    const WindowFigures b = *WindowFigures::Compute(doubled.data(), 256);
    EXPECT_NEAR(b.coherentGain, 2 * a.coherentGain, 1e-12);
    EXPECT_NEAR(b.coherentGainDb, a.coherentGainDb + 20 * std::log10(2.0), 1e-9);
    EXPECT_NEAR(b.enbwBins, a.enbwBins, 1e-12);
    EXPECT_NEAR(b.scallopingLossDb, a.scallopingLossDb, 1e-9);
    EXPECT_NEAR(b.bandwidth3DbBins, a.bandwidth3DbBins, 1e-9);
    EXPECT_NEAR(b.highestSidelobeDb, a.highestSidelobeDb, 1e-9);
    EXPECT_NEAR(b.sidelobeFalloffDbPerOctave, a.sidelobeFalloffDbPerOctave, 1e-9);
}

TEST(WindowFigures, OtherLengthsScaleInBins)
{
    // In bins the rectangle looks the same at any length.
    std::vector<double> ones(1024, 1.0);
    const WindowFigures f = *WindowFigures::Compute(ones.data(), 1024);
    EXPECT_EQ(f.enbwBins, 1.0);
    EXPECT_NEAR(f.scallopingLossDb, 3.92, 0.01);
    EXPECT_NEAR(f.highestSidelobeDb, -13.26, 0.01);
    EXPECT_NEAR(f.sidelobeFalloffDbPerOctave, -6.0, 0.2);
}

TEST(WindowFigures, RefusesWhatHasNoFigures)
{
    std::vector<double> ones(256, 1.0);
    EXPECT_FALSE(WindowFigures::Compute(nullptr, 256));
    EXPECT_FALSE(WindowFigures::Compute(ones.data(), 0));
    EXPECT_FALSE(WindowFigures::Compute(ones.data(), 16));  // too short for an octave of side lobes
    EXPECT_FALSE(WindowFigures::Compute(ones.data(), -5));
    EXPECT_FALSE(WindowFigures::Compute(ones.data(), 100000));

    std::vector<double> w = ones;
    w[10] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(WindowFigures::Compute(w.data(), 256));
    w[10] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(WindowFigures::Compute(w.data(), 256));

    EXPECT_FALSE(WindowFigures::Compute(std::vector<double>(256, 0.0).data(), 256));
    EXPECT_FALSE(WindowFigures::Compute(std::vector<double>(256, -1.0).data(), 256));
    // One sample: a flat transform, no main lobe.
    std::vector<double> impulse(256, 0.0);
    impulse[100] = 1.0;
    EXPECT_FALSE(WindowFigures::Compute(impulse.data(), 256));
}

} // namespace
