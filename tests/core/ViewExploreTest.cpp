// The view's direct changes and the bin reading, without a window.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/SampleFullScale.h"
#include "plot/OneSidedPlot.h"
#include "support/WaveBuilder.h"
#include "view/SonalyxView.h"
#include "source/FileSignalSource.h"
#include "wave/WaveFileReader.h"

namespace {

// An out-of-range position or kind is brought back into range before the delta is added: position
// 150 counts as 100 and steps down to 99, -7 counts as 0 and steps up to 1. The result is then
// held to 0..100, however large the delta.
TEST(ViewExplore, StepsKeepThePositionInTheSlidersRangeAndCycleTheKinds)
{
    struct Case {
        int from;
        int delta;
        int expected;
    };
    for (const Case& c : {Case{20, 1, 21}, Case{100, 1, 100}, Case{0, -1, 0}, Case{95, 10, 100}, Case{3, -10, 0},
                          Case{150, -1, 99}, Case{-7, 1, 1}, Case{50, 1000000, 100}}) {
        CSonalyxView view;
        view.m_nFftPos = c.from;
        view.StepFftPos(c.delta);
        EXPECT_EQ(view.m_nFftPos, c.expected) << c.from << " " << c.delta;
    }
    // The six kinds 0 to 5 wrap round in both directions, so 2 + 13 = 15 gives 3. A stored kind
    // outside them counts as 0, not as its remainder: 9 steps up to 1 and -1 steps down to 5.
    for (const Case& c : {Case{0, 1, 1}, Case{5, 1, 0}, Case{0, -1, 5}, Case{-1, -1, 5}, Case{9, 1, 1}, Case{2, 13, 3}}) {
        CSonalyxView view;
        view.m_nWinType = c.from;
        view.StepWindowKind(c.delta);
        EXPECT_EQ(view.m_nWinType, c.expected) << c.from << " " << c.delta;
    }
}

TEST(ViewExplore, OnlyAChangeRepaints)
{
    // A new view already stands at position 20 and kind 0, so the first two calls change nothing.
    // The 140 is limited to 100 before it is stored, still differs from 20 and makes one repaint;
    // the new kind makes the second.
    CSonalyxView view;
    view.SetFftPos(20);
    view.SetWindowKind(0);
    EXPECT_EQ(view.GetInvalidateCount(), 0);
    view.SetFftPos(140);
    EXPECT_EQ(view.m_nFftPos, 100);
    view.SetWindowKind(2);
    EXPECT_EQ(view.GetInvalidateCount(), 2);
}

TEST(ViewExplore, EveryChangeAndOnlyAChangeTellsTheListener)
{
    test::TempFile wave(test::ToneWave16(44100, 1, 2000, {{1000.0, 8000.0}}));
    CSonalyxView view;
    int heard = 0;
    view.SetChangeListener([&heard] { ++heard; });
    struct Step {
        const char* what;
        std::function<void()> change;
        int told;  // how many times the listener hears of it
    };
    // The steps share one view and must run in this order: "same position" is told nothing only
    // because the step before it set 55.
    const Step steps[] = {
        {"load", [&] { view.LoadWaveNamed(wave.path().c_str()); }, 1},
        {"position", [&] { view.SetFftPos(55); }, 1},
        {"same position", [&] { view.SetFftPos(55); }, 0},
        {"step", [&] { view.StepFftPos(-10); }, 1},
        {"kind", [&] { view.SetWindowKind(3); }, 1},
        {"same kind", [&] { view.SetWindowKind(3); }, 0},
        {"peak marks", [&] { view.SetPeakMarks(CSonalyxView::kMaxPeakMarks); }, 1},
        {"same peak marks", [&] { view.SetPeakMarks(CSonalyxView::kMaxPeakMarks); }, 0},
        {"marks off", [&] { view.SetPeakMarks(0); }, 1},
    };
    // Both counters are taken just before the step, so a call missing in one step cannot be made
    // up by an extra one in another.
    for (const Step& step : steps) {
        const int before = heard;
        const int repaints = view.GetInvalidateCount();
        step.change();
        EXPECT_EQ(heard - before, step.told) << step.what;
        EXPECT_EQ(view.GetInvalidateCount() - repaints, step.told) << step.what;
    }
    view.SetChangeListener(nullptr);
    view.SetFftPos(0);
    EXPECT_EQ(view.m_nFftPos, 0);
}

TEST(ViewExplore, TonesReadBeforeAnyPaintAreThoseThePaintMarks)
{
    test::TempFile wave(test::ToneWave16(44100, 1, 4000, {{1000.0, 8000.0}, {5000.0, 900.0}}));
    CSonalyxView view;
    ASSERT_TRUE(view.LoadWave(wave.path().c_str()));
    view.m_nWinType = 1;
    // What the tables hold must not matter: nothing has been analysed into them yet.
    for (int i = 0; i < CSonalyxView::kFftLength; ++i) {
        // NaN spreads through arithmetic, so an estimate that used these entries would come out
        // wrong, and a NaN still here afterwards shows that the tables were not written.
        view.m_dWindow[i] = std::numeric_limits<double>::quiet_NaN();
        view.m_dSpectrum[i] = std::numeric_limits<double>::quiet_NaN();
    }
    const std::vector<ToneEstimate> before = view.EstimateTones(2);
    EXPECT_TRUE(std::isnan(view.m_dSpectrum[0]));  // the record's tables are left alone
    ASSERT_EQ(before.size(), 2u);
    EXPECT_NEAR(before[0].frequencyHz, 1000.0, 0.01);
    view.AnalyseFrame();
    // The same frame again, now with its tables filled. The values must be equal, not just close,
    // because both calls should do the same arithmetic on the same samples.
    const std::vector<ToneEstimate> after = view.EstimateTones(2);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].frequencyHz, before[i].frequencyHz);
        EXPECT_EQ(after[i].binLevelDbfs, before[i].binLevelDbfs);
    }
    // The bin reading is the analysed spectrum's too, also before a paint.
    const auto reading = view.BinAt(CSonalyxView::kPlotLeft + 12, 150);
    ASSERT_TRUE(reading);
    EXPECT_TRUE(std::isfinite(reading->levelDb));
}

TEST(ViewExplore, TheBinUnderAPointFollowsThePlotsFrequencyScale)
{
    test::TempFile wave(test::ToneWave16(44100, 1, 8192, {{1000.0, 8000.0}}));
    CSonalyxView view;
    EXPECT_FALSE(view.BinAt(100, 150));  // nothing loaded
    ASSERT_TRUE(view.LoadWave(wave.path().c_str()));

    struct Case {
        double freqMax;
        int x, y;
        int bin;  // -1: no bin
    };
    // The plot spans x 60 to 570 and y 100 to 260, edges included. At 44100 Hz a bin takes two
    // pixels and the nearest one is read: x 61 lies 0.5 bins in and gives 1. At 22050 Hz a bin
    // takes four: x 568 is 508 / 4 = 127, while x 570 comes to 127.5 and gives none. A range of
    // zero or below has no bins to read.
    const Case cases[] = {
        {44100, 60, 150, 0},   {44100, 61, 150, 1},  {44100, 72, 100, 6},   {44100, 570, 260, 255},
        {44100, 59, 150, -1},  {44100, 571, 150, -1}, {44100, 100, 99, -1}, {44100, 100, 261, -1},
        {22050, 568, 150, 127}, {22050, 570, 150, -1}, {0, 100, 150, -1},   {-44100, 100, 150, -1},
    };
    for (const Case& c : cases) {
        view.m_dFreqMax = c.freqMax;
        const auto reading = view.BinAt(c.x, c.y);
        ASSERT_EQ(reading.has_value(), c.bin >= 0) << c.freqMax << " " << c.x << "," << c.y;
        if (reading) {
            EXPECT_EQ(reading->bin, c.bin) << c.freqMax << " " << c.x;
            EXPECT_DOUBLE_EQ(reading->frequencyHz, c.bin * 44100.0 / 256);
        }
    }
}

TEST(ViewExplore, TheReadingIsTheLevelAsPlotted)
{
    test::TempFile wave(test::ToneWave16(44100, 1, 8192, {{1000.0, 8000.0}}));
    CSonalyxView view;
    ASSERT_TRUE(view.LoadWave(wave.path().c_str()));
    const auto reading = view.BinAt(72, 150);
    ASSERT_TRUE(reading);
    // The expected level is worked out apart from BinAt: the magnitude over the 256 samples of the
    // frame and the 16-bit full scale of 32768, in dB. Bin 6 lies at x 72, since 12 pixels at two
    // a bin make 6.
    view.MakeWindow(view.m_nWinType);
    view.Fft(view.m_pLeft, view.m_dSpectrum);
    const double db = 20.0 * std::log10(view.m_dSpectrum[6] / 256 / 32768);
    EXPECT_NEAR(reading->levelDb, db, 1e-9);
    // Another dB range moves the trace, not the reading.
    view.m_dDbMax = 80;
    EXPECT_NEAR(view.BinAt(72, 150)->levelDb, db, 1e-9);
}

// Counts the reads it passes on.
class CountingSource : public SignalSource {
public:
    // Holds a reference, not a copy, so the source passed in must outlive this object.
    explicit CountingSource(const SignalSource& inner) : m_inner(inner) {}
    const SignalFacts& Facts() const override { return m_inner.Facts(); }
    SourceError Read(const ChannelChoice& channel, std::int64_t start, std::size_t count, double* out) const override
    {
        ++reads;
        return m_inner.Read(channel, start, count, out);
    }
    // Mutable because Read is const. It goes up before the read is passed on, so a failed read
    // counts too.
    mutable int reads = 0;

private:
    const SignalSource& m_inner;
};

// A long frame is read and transformed once for the paint and the pointer's readings,
// not again on every move, and again once anything it comes from changes.
TEST(ViewExplore, ALongFramesReadingsTakeTheTraceOnceMade)
{
    test::TempFile wave(test::ToneWave16(44100, 1, 200000, {{1000.0, 8000.0}}));
    WaveHeader header;
    ASSERT_TRUE(WaveFileReader::ReadFacts(wave.path().c_str(), header));
    WaveLoadResult opened;
    const std::unique_ptr<FileSignalSource> file = FileSignalSource::Open(wave.path().c_str(), opened);
    ASSERT_NE(file, nullptr);
    // The file and this wrapper are declared before the view and so are destroyed after it; the
    // view still reads through the wrapper in later BinAt calls.
    const CountingSource counting(*file);
    CSonalyxView view;
    view.ShowSource(header, counting);
    analysis::LongAnalysisSettings settings;
    settings.kind = 1;
    settings.length = 65536;
    view.SetLongAnalysis(settings);
    // Reads the view's current long spectrum through the plot's own function, which counts pixels
    // from the plot's corner: x 72 becomes 12. LongSpectrum is dereferenced unchecked, so call
    // this only after a BinAt has had the spectrum made.
    const auto readingAt = [&](int x) {
        const std::optional<BinReading> expected =
            ReadOneSidedBinAt(view.GetPlotSettings(), OneSidedTraceOf(*view.LongSpectrum(), analysis::SampleFullScale(counting.Facts())),
                              x - CSonalyxView::kPlotLeft, 150 - CSonalyxView::kPlotTop);
        return expected;
    };
    const std::optional<BinReading> first = view.BinAt(72, 150);
    ASSERT_TRUE(first);
    const int reads = counting.reads;
    EXPECT_GT(reads, 0);
    for (int x = 60; x < 300; x += 3)
        (void)view.BinAt(x, 150);
    EXPECT_EQ(counting.reads, reads);
    EXPECT_EQ(view.BinAt(72, 150)->levelDb, readingAt(72)->levelDb);
    // Another position means other samples, so the next reading must go back to the source and
    // match the new spectrum, not the kept one.
    view.SetFftPos(50);
    const int before = counting.reads;
    const std::optional<BinReading> moved = view.BinAt(72, 150);
    EXPECT_GT(counting.reads, before);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->levelDb, readingAt(72)->levelDb);
}

TEST(ViewExplore, ReadingsAreFormattedWithoutTheLocale)
{
    struct Case {
        BinReading reading;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Negative values carry the sign U+2212, not a hyphen. The sign goes by the rounded value, so
    // -0.001 is written as a plain 0.00.
    const Case cases[] = {
        {{6, 1033.59375, -21.0749}, "bin 6  1033.59 Hz  \u221221.07 dB"},
        {{0, 0.0, 0.0}, "bin 0  0.00 Hz  0.00 dB"},
        {{1, 172.265625, -0.001}, "bin 1  172.27 Hz  0.00 dB"},
        {{255, 43921.875, -inf}, "bin 255  43921.88 Hz  \u2212inf dB"},
        {{3, 516.796875, std::nan("")}, "bin 3  516.80 Hz  nan dB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatBinReading(c.reading), c.text);
}

} // namespace

namespace {

// A reader of the record on another thread is told before the buffers it reads go:
// at each load that replaces them and at the view's end, while they are still there;
// a refused file keeps them and says nothing.
TEST(ViewExplore, TheRecordsBuffersAreAnnouncedBeforeTheyAreFreed)
{
    const test::TempFile first(test::ToneWave16(8000, 1, 4000, {{500.0, 1000.0}}), "first.wav");
    const test::TempFile second(test::ToneWave16(8000, 2, 2000, {{700.0, 1000.0}}), "second.wav");
    const test::TempFile refused(test::Bytes{'n', 'o', 'p', 'e'}, "refused.wav");
    std::vector<double> seen;  // the first sample of the buffers about to go
    int calls = 0;
    {
        CSonalyxView view;
        // Runs inside LoadWave and again when the view is destroyed, so the old samples must still
        // be readable through m_pLeft. The variables it writes to live outside the block because
        // the last call comes as the view ends.
        view.m_fnBeforeBuffersFreed = [&] {
            ++calls;
            seen.push_back(view.m_pLeft[1]);
        };
        ASSERT_TRUE(view.LoadWave(first.path().c_str()));
        EXPECT_EQ(calls, 0) << "there was nothing to free";
        const double firstSample = view.m_pLeft[1];
        ASSERT_TRUE(view.LoadWave(second.path().c_str()));
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(seen.back(), firstSample);
        EXPECT_FALSE(view.LoadWave(refused.path().c_str()));
        EXPECT_EQ(calls, 1);
    }
    EXPECT_EQ(calls, 2);
}

} // namespace
