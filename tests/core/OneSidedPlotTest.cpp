// The one-sided plot's trace on the plain plot's axes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "plot/OneSidedPlot.h"

namespace {

PlotSettings Axes(double freqMaxHz, double dbMax)
{
    PlotSettings s;
    s.freqMaxHz = freqMaxHz;
    s.dbMax = dbMax;
    s.sampleRateHz = 8000;
    s.bitsPerSample = 16;
    return s;
}

// A frequency maps as the plain plot maps a bin's: f x 512 / freqMax across; a level as
// dB x height / dbMax up; a zero bin lies on the bottom edge.
TEST(OneSidedPlot, BinsLieWhereThePlainPlotPutsTheirFrequencies)
{
    OneSidedTrace trace;
    trace.length = 64;
    trace.sampleRateHz = 8000.0;  // 125 Hz a bin
    for (int k = 0; k <= 32; ++k)
        trace.levelsDb.push_back(-2.0 * k);
    trace.levelsDb[5] = -std::numeric_limits<double>::infinity();
    std::vector<int> xs;
    std::vector<double> levels;
    OneSidedPlot(Axes(4000.0, 160.0)).Points(trace, xs, levels);
    ASSERT_EQ(xs.size(), 32u);  // bin 32 would lie at 512, past the plot's width
    for (int k = 0; k < 32; ++k) {
        EXPECT_EQ(xs[static_cast<std::size_t>(k)], k * 16) << k;  // 125 Hz x 512 / 4000 = 16
        if (k != 5) {
            EXPECT_DOUBLE_EQ(levels[static_cast<std::size_t>(k)], -2.0 * k * 160 / 160.0) << k;
        }
    }
    EXPECT_EQ(levels[5], -160.0);
    // The plain plot's own mapping, bin i of 256 at i x 2 x rate / freqMax: 2000 Hz is bin 64 there.
    EXPECT_EQ(xs[16], static_cast<int>(64 * (2.0 * 8000 / 4000)));

    // A full scale above half the rate ends the axis there: nothing of a one-sided
    // spectrum lies beyond it, and the plot is not left half empty.
    std::vector<int> atRate;
    std::vector<double> atRateLevels;
    OneSidedPlot(Axes(8000.0, 160.0)).Points(trace, atRate, atRateLevels);
    EXPECT_EQ(atRate, xs);
    EXPECT_EQ(atRateLevels, levels);
}

// Many bins to a pixel column: the column's highest level, so no peak is lost; bins
// beyond the plot's width are left out.
TEST(OneSidedPlot, AColumnOfManyBinsKeepsItsHighestLevel)
{
    OneSidedTrace trace;
    trace.length = 1 << 20;
    trace.sampleRateHz = 8000.0;
    trace.levelsDb.assign((1 << 19) + 1, -120.0);
    trace.levelsDb[123457] = -3.0;
    std::vector<int> xs;
    std::vector<double> levels;
    OneSidedPlot(Axes(2000.0, 120.0)).Points(trace, xs, levels);
    ASSERT_EQ(xs.size(), 511u);  // columns 0..510, then the plot's edge
    for (std::size_t i = 1; i < xs.size(); ++i)
        EXPECT_EQ(xs[i], xs[i - 1] + 1);
    const int peakColumn = static_cast<int>(123457 * (8000.0 / (1 << 20)) * 512.0 / 2000.0);
    for (std::size_t i = 0; i < xs.size(); ++i)
        EXPECT_DOUBLE_EQ(levels[i], xs[i] == peakColumn ? -3.0 * 160 / 120 : -160.0) << i;
}

// The reading under the pointer is the bin the trace draws there.
TEST(OneSidedPlot, TheReadingIsTheBinDrawnUnderThePointer)
{
    OneSidedTrace sparse;
    sparse.length = 64;
    sparse.sampleRateHz = 8000.0;
    for (int k = 0; k <= 32; ++k)
        sparse.levelsDb.push_back(-1.0 * k);
    const PlotSettings axes = Axes(8000.0, 160.0);
    // The axis ends at half the rate: bins every 16 units.
    const std::optional<BinReading> near = ReadOneSidedBinAt(axes, sparse, 35, 50);
    ASSERT_TRUE(near);
    EXPECT_EQ(near->bin, 2);
    EXPECT_DOUBLE_EQ(near->frequencyHz, 250.0);
    EXPECT_DOUBLE_EQ(near->levelDb, -2.0);
    const std::optional<BinReading> right = ReadOneSidedBinAt(axes, sparse, 500, 50);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->bin, 31);
    EXPECT_FALSE(ReadOneSidedBinAt(axes, sparse, 509, 50));  // bin 32, 4000 Hz, lies at 512
    EXPECT_FALSE(ReadOneSidedBinAt(axes, sparse, 19, -1));
    EXPECT_FALSE(ReadOneSidedBinAt(axes, sparse, -1, 50));

    OneSidedTrace dense;
    dense.length = 1 << 20;
    dense.sampleRateHz = 8000.0;
    dense.levelsDb.assign((1 << 19) + 1, -120.0);
    dense.levelsDb[123457] = -3.0;
    const PlotSettings zoomed = Axes(2000.0, 120.0);
    const int column = static_cast<int>(123457 * (8000.0 / (1 << 20)) * 512.0 / 2000.0);
    const std::optional<BinReading> peak = ReadOneSidedBinAt(zoomed, dense, column, 10);
    ASSERT_TRUE(peak);
    EXPECT_EQ(peak->bin, 123457);
    EXPECT_DOUBLE_EQ(peak->levelDb, -3.0);
    const std::optional<BinReading> beside = ReadOneSidedBinAt(zoomed, dense, column + 1, 10);
    ASSERT_TRUE(beside);
    EXPECT_GT(beside->bin, 123457);
    EXPECT_DOUBLE_EQ(beside->levelDb, -120.0);
}

} // namespace
