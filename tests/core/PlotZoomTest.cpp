// Zoom and pan of the plot's axes as values.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "plot/AxisMap.h"
#include "plot/PlotZoom.h"

namespace {

PlotSettings Shown(bool log)
{
    PlotSettings s;
    s.freqMaxHz = 48000.0;
    s.dbMax = 160.0;
    s.sampleRateHz = 48000;
    s.bitsPerSample = 16;
    s.axes.logFrequency = log;
    return s;
}

TEST(PlotZoom, TheFrequencyUnderThePointerStaysOnEitherAxis)
{
    for (const bool log : {false, true}) {
        SCOPED_TRACE(log);
        PlotSettings s = Shown(log);
        // Zoomed, even the plain linear axis runs from 0 to half the rate only.
        PlotSettings axis = s;
        axis.axes.freqMinHz = log ? std::nullopt : std::optional<double>(0.0);
        const double under = AxisMap(axis).HzOfX(300.0);
        s.axes = PlotZoom::ZoomFrequency(s, 300.0, 0.5);
        const AxisMap zoomed(s);
        EXPECT_NEAR(zoomed.HzOfX(300.0), under, 1e-6);
        const double span = log ? std::log(zoomed.HighHz() / zoomed.LowHz()) : zoomed.HighHz() - zoomed.LowHz();
        EXPECT_NEAR(span, log ? std::log(24000.0 / 10.0) / 2.0 : 24000.0 / 2.0, 1e-6);
        // Out again past the whole axis: the unzoomed axes, nothing set.
        s.axes = PlotZoom::ZoomFrequency(s, 300.0, 4.0);
        EXPECT_FALSE(s.axes.freqMinHz);
        EXPECT_FALSE(s.axes.freqMaxHz);
        EXPECT_EQ(s.axes.IsPlain(), !log);
    }
}

TEST(PlotZoom, ALinearZoomKeepsThePointersFrequencyAndPansStayWithinTheAxis)
{
    PlotSettings s = Shown(false);
    s.axes.freqMinHz = 0.0;  // the axis beyond the plain one: 0 to half the rate
    const double under = AxisMap(s).HzOfX(102.0);
    s.axes = PlotZoom::ZoomFrequency(s, 102.0, 0.25);
    EXPECT_NEAR(AxisMap(s).HzOfX(102.0), under, 1e-6);
    EXPECT_NEAR(AxisMap(s).HighHz() - AxisMap(s).LowHz(), 6000.0, 1e-6);
    // A pan far to the right stops at 0 Hz, the range kept.
    s.axes = PlotZoom::Pan(s, 100000.0, 0.0);
    EXPECT_NEAR(AxisMap(s).LowHz(), 0.0, 1e-9);
    EXPECT_NEAR(AxisMap(s).HighHz(), 6000.0, 1e-6);
    s.axes = PlotZoom::Pan(s, -100000.0, 0.0);
    EXPECT_NEAR(AxisMap(s).HighHz(), 24000.0, 1e-6);
    // The narrowest range is a part in 10^4 of the axis.
    for (int i = 0; i < 40; ++i)
        s.axes = PlotZoom::ZoomFrequency(s, 255.0, 0.5);
    EXPECT_NEAR(AxisMap(s).HighHz() - AxisMap(s).LowHz(), 2.4, 1e-6);
}

TEST(PlotZoom, LevelsRectanglesAndTheWayBack)
{
    PlotSettings s = Shown(true);
    s.axes = PlotZoom::ZoomLevel(s, 40.0, 0.5);  // -40 dB under the pointer
    EXPECT_NEAR(AxisMap(s).DbOfY(40.0), -40.0, 1e-9);
    EXPECT_NEAR(*s.axes.dbTop - *s.axes.dbBottom, 80.0, 1e-9);
    const AxisMap before(s);
    s.axes = PlotZoom::ZoomToRect(s, 400.0, 120.0, 100.0, 20.0);  // corners in any order
    EXPECT_NEAR(AxisMap(s).LowHz(), before.HzOfX(100.0), 1e-6);
    EXPECT_NEAR(AxisMap(s).HighHz(), before.HzOfX(400.0), 1e-6);
    EXPECT_NEAR(AxisMap(s).TopDb(), before.DbOfY(20.0), 1e-9);
    EXPECT_NEAR(AxisMap(s).BottomDb(), before.DbOfY(120.0), 1e-9);
    // A flat rectangle zooms the frequencies alone.
    const PlotAxes flat = PlotZoom::ZoomToRect(s, 10.0, 50.0, 200.0, 50.0);
    EXPECT_EQ(flat.dbTop, s.axes.dbTop);
    EXPECT_NE(flat.freqMaxHz, s.axes.freqMaxHz);
    const PlotAxes back = PlotZoom::Unzoomed(s.axes);
    EXPECT_TRUE(back.logFrequency);
    EXPECT_FALSE(back.freqMinHz || back.freqMaxHz || back.dbTop || back.dbBottom);
}

} // namespace
