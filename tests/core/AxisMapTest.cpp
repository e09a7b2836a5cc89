// Axes beyond the plain ones: where a frequency and a level lie, the ticks and labels,
// and the traces drawn on them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/SpectrogramRows.h"
#include "gdi/CDC.h"
#include "plot/AxisMap.h"
#include "plot/OneSidedPlot.h"
#include "plot/SpectrumPlot.h"
#include "support/RecordingSurface.h"

namespace {

PlotSettings LogAxes(std::int32_t rateHz = 44100)
{
    PlotSettings s;
    s.freqMaxHz = rateHz;  // the plain axis's full scale: the rate
    s.dbMax = 160.0;
    s.sampleRateHz = rateHz;
    s.bitsPerSample = 16;
    s.axes.logFrequency = true;
    return s;
}

TEST(AxisMap, ALogAxisRunsFromItsFloorToHalfTheRateWithTicksAtOneTwoFive)
{
    const AxisMap map(LogAxes());
    ASSERT_TRUE(map.Valid());
    EXPECT_EQ(map.LowHz(), 10.0);
    EXPECT_EQ(map.HighHz(), 22050.0);
    EXPECT_DOUBLE_EQ(map.XOfHz(10.0), 0.0);
    EXPECT_DOUBLE_EQ(map.XOfHz(22050.0), SpectrumPlot::kWidth);
    // The geometric mean of the edges lies half-way; every decade is as wide.
    EXPECT_NEAR(map.XOfHz(std::sqrt(10.0 * 22050.0)), SpectrumPlot::kWidth / 2.0, 1e-9);
    EXPECT_NEAR(map.XOfHz(1000.0) - map.XOfHz(100.0), map.XOfHz(10000.0) - map.XOfHz(1000.0), 1e-9);
    EXPECT_NEAR(map.HzOfX(map.XOfHz(1234.5)), 1234.5, 1e-9);
    EXPECT_EQ(map.FrequencyTicks(),
              (std::vector<double>{10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000}));
    std::vector<std::string> labels;
    for (const double hz : map.FrequencyTicks())
        labels.push_back(AxisMap::FrequencyLabel(hz));
    EXPECT_EQ(labels, (std::vector<std::string>{"10", "20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"}));
    EXPECT_EQ(AxisMap::FrequencyLabel(2500.0), "2.5k");
    // Levels: 0 dB on top, minus the range at the bottom.
    EXPECT_DOUBLE_EQ(map.YOfDb(0.0), 0.0);
    EXPECT_DOUBLE_EQ(map.YOfDb(-160.0), SpectrumPlot::kHeight);
    EXPECT_DOUBLE_EQ(map.DbOfY(40.0), -40.0);
}

TEST(AxisMap, EdgesThatMakeNoAxisAreNotValid)
{
    struct Row {
        const char* what;
        std::optional<double> minHz;
        bool log;
        bool valid;
    };
    const Row rows[] = {
        {"log from 0 Hz", 0.0, true, false},      {"log from 20 Hz", 20.0, true, true},
        {"linear from 0 Hz", 0.0, false, true},   {"at the top", 22050.0, false, false},
        {"above the top", 30000.0, true, false},  {"NaN", std::numeric_limits<double>::quiet_NaN(), false, false},
    };
    for (const Row& row : rows) {
        PlotSettings s = LogAxes();
        s.axes.logFrequency = row.log;
        s.axes.freqMinHz = row.minHz;
        EXPECT_EQ(AxisMap(s).Valid(), row.valid) << row.what;
    }
    // Below its floor a log axis keeps three decades.
    PlotSettings low = LogAxes(100);
    EXPECT_DOUBLE_EQ(AxisMap(low).LowHz(), 0.05);
}

// A tone of the 256-point frame and of a long frame: its peak drawn where the log axis
// puts its frequency, at its level.
TEST(AxisMap, TracesPutATonesPeakWhereTheLogAxisPutsItsFrequency)
{
    const PlotSettings settings = LogAxes();
    const AxisMap map(settings);
    std::vector<double> spec(SpectrumPlot::kBins, 1.0);
    spec[32] = spec[256 - 32] = 256.0 * 32768.0 / 2.0;  // bin 32, 5512.5 Hz, at -6 dB
    test::RecordingSurface s;
    CDC dc(&s);
    SpectrumPlot(settings).Draw(&dc, 60, 100, spec.data());
    const auto red = s.linesWithColor(RGB(255, 0, 0));
    ASSERT_FALSE(red.empty());
    POINT top{0, 1000};
    for (const auto& op : red) {
        for (const POINT p : {op.logicalFrom, op.logicalTo}) {
            EXPECT_GE(p.x, 60);
            EXPECT_LE(p.x, 60 + SpectrumPlot::kWidth);
            EXPECT_GE(p.y, 100);
            EXPECT_LE(p.y, 100 + SpectrumPlot::kHeight);
            if (p.y < top.y)
                top = p;
        }
    }
    EXPECT_EQ(top.x, 60 + static_cast<int>(map.XOfHz(5512.5)));
    EXPECT_EQ(top.y, 100 + static_cast<int>(map.YOfDb(SpectrumPlot::MagnitudeDb(spec[32], 16))));
    // Bin 0 (0 Hz) has no place on a log axis; nothing is drawn left of the floor.
    EXPECT_GT(red.front().logicalFrom.x, 60);

    OneSidedTrace trace;
    trace.length = 65536;
    trace.sampleRateHz = 44100.0;
    trace.levelsDb.assign(32769, -120.0);
    trace.levelsDb[1486] = -3.0;  // 1000.0 Hz within a bin
    std::vector<int> xs;
    std::vector<double> levels;
    OneSidedPlot(settings).Points(trace, xs, levels);
    ASSERT_FALSE(xs.empty());
    const int column = static_cast<int>(map.XOfHz(1486 * 44100.0 / 65536));
    for (std::size_t i = 0; i < xs.size(); ++i) {
        EXPECT_DOUBLE_EQ(levels[i], xs[i] == column ? -map.YOfDb(-3.0) : -map.YOfDb(-120.0)) << xs[i];
        if (i > 0) {
            EXPECT_GT(xs[i], xs[i - 1]);
        }
    }
    EXPECT_EQ(xs.back(), SpectrumPlot::kWidth);  // up to half the rate
}

// The plain rows stay as they were; log rows run from the floor to the top, each taking
// the strongest bin of its own band.
TEST(SpectrogramRowScale, LogRowsSpanTheirBandsAndPlainRowsStayAsTheyWere)
{
    analysis::SpectrogramColumns columns;
    columns.columns = 1;
    columns.fftLength = 4096;
    columns.bins = 2049;
    columns.sampleRateHz = 44100.0;
    columns.levelsDb.assign(2049, -100.0f);
    columns.levelsDb[93] = -6.0f;  // 1001.3 Hz
    const std::vector<float> plain = analysis::SpectrogramRows(columns, 300, 22050.0);
    EXPECT_EQ(analysis::SpectrogramRows(columns, 300, analysis::SpectrogramRowScale{22050.0}), plain);

    const analysis::SpectrogramRowScale log{22050.0, 10.0, true};
    EXPECT_DOUBLE_EQ(log.RowHz(0, 300), 10.0);
    EXPECT_NEAR(log.RowHz(299, 300), 22050.0, 1e-9);
    const std::vector<float> rows = analysis::SpectrogramRows(columns, 300, log);
    int loudest = 0;
    for (int r = 0; r < 300; ++r)
        if (rows[static_cast<std::size_t>(r)] > rows[static_cast<std::size_t>(loudest)])
            loudest = r;
    EXPECT_EQ(rows[static_cast<std::size_t>(loudest)], -6.0f);
    EXPECT_LE(log.RowHz(loudest - 0.5, 300), 93 * 44100.0 / 4096);
    EXPECT_GE(log.RowHz(loudest + 0.5, 300), 93 * 44100.0 / 4096);
}

} // namespace
