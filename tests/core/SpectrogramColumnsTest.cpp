/*
 * Checks the spectrogram's computation, its mapping of bins to display rows and its choice of
 * transform length, on signals whose answer is known beforehand. Most tests generate samples, wrap
 * them in a VectorSignalSource, take a request for the whole signal from one helper and change a
 * field or two. They then look at the strongest bin of each column or at the levels in dB. The
 * source also counts its reads and can be told to fail, which the block and error tests use.
 * Random signals come from fixed seeds, and the checks on them rest on wide margins or on
 * comparing two runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "analysis/SpectrogramColumns.h"
#include "analysis/SpectrogramRows.h"
#include "support/VectorSignalSource.h"

using analysis::ComputeSpectrogram;
using analysis::SpectrogramError;
using analysis::SpectrogramRequest;
using test::VectorSignalSource;

namespace {

// At this rate a length of 256 spaces the bins 31.25 Hz apart, so tones of 500, 1000 and 2000 Hz
// fall exactly on bins 16, 32 and 64. That is why the tests can compare frequencies for equality.
constexpr double kRate = 8000.0;
// The amplitude that counts as 0 dB: samples are on the 16-bit scale, not between -1 and 1.
constexpr double kFullScale = 32768.0;
const double kPi = std::acos(-1.0);

std::vector<double> Sine(std::int64_t frames, double hz, double amplitude)
{
    std::vector<double> x(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * std::sin(2.0 * kPi * hz * static_cast<double>(i) / kRate);
    return x;
}

// A request over the whole signal. toFrame is the frame count, one past the last frame; the start,
// channel, window and thread count keep their defaults, and tests that need others change the
// returned copy.
SpectrogramRequest Whole(const SignalSource& source, int columns, int length)
{
    SpectrogramRequest r;
    r.fftLength = length;
    r.columns = columns;
    r.toFrame = source.Facts().frames;
    return r;
}

// max_element returns the first of equal levels, so a tie goes to the lowest bin and a column of
// equal levels, such as silence, would give bin 0.
int StrongestBin(const analysis::SpectrogramColumns& c, int column)
{
    const float* levels = c.Column(column);
    return static_cast<int>(std::max_element(levels, levels + c.bins) - levels);
}

} // namespace

// A full-scale sine on a bin reads 0 dB there, under every window.
TEST(SpectrogramColumnsTest, FullScaleSineReadsZeroDbAtItsBin)
{
    const VectorSignalSource source({Sine(8000, 1000.0, kFullScale)}, kRate);
    // The windows weaken a tone by different amounts, so reading 0 dB under each of them requires
    // the levels to be corrected for the window in use.
    for (const int kind : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(kind);
        SpectrogramRequest r = Whole(source, 3, 256);
        r.windowKind = kind;
        const analysis::SpectrogramResult result = ComputeSpectrogram(source, r);
        ASSERT_EQ(result.error, SpectrogramError::None);
        // A length of 256 gives 256 / 2 + 1 = 129 bins, from 0 Hz up to half the rate, and bin 32
        // lies at 32 x 8000 / 256 = 1000 Hz.
        ASSERT_EQ(result.columns.bins, 129);
        EXPECT_DOUBLE_EQ(result.columns.BinHz(32), 1000.0);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(StrongestBin(result.columns, c), 32);
            // The first and last frames reach past the signal into silence.
            EXPECT_NEAR(result.columns.Column(c)[32], 0.0, c == 1 ? 0.1 : 1.0);
        }
    }
}

// Two tones, one in each half, stay in their halves.
TEST(SpectrogramColumnsTest, ToneOfEachHalfInItsHalf)
{
    // Each half is 8000 frames, one second, so the tone changes at exactly 1.0 s.
    std::vector<double> x = Sine(8000, 500.0, 10000.0);
    const std::vector<double> second = Sine(8000, 2000.0, 10000.0);
    x.insert(x.end(), second.begin(), second.end());
    const VectorSignalSource source({x}, kRate);
    // With 2 or 8 columns the change falls on a column's edge. With 33 it falls inside column 16,
    // which runs from about 0.97 to 1.03 s.
    for (const int columns : {2, 8, 33}) {
        SCOPED_TRACE(columns);
        const analysis::SpectrogramResult result = ComputeSpectrogram(source, Whole(source, columns, 256));
        ASSERT_EQ(result.error, SpectrogramError::None);
        for (int c = 0; c < columns; ++c) {
            const double mid = (result.columns.ColumnStartS(c) + result.columns.ColumnStartS(c + 1)) / 2.0;
            // The limit of 0.05 s skips that middle column but keeps its neighbours, whose middles
            // lie about 0.06 s from the change.
            if (std::abs(mid - 1.0) < 0.05)
                continue;  // a column that holds both
            EXPECT_EQ(result.columns.BinHz(StrongestBin(result.columns, c)), mid < 1.0 ? 500.0 : 2000.0) << c;
        }
    }
}

// A 20 ms burst in faint noise stands out in its own column, however wide the column.
TEST(SpectrogramColumnsTest, ShortBurstShowsInItsColumnAtAnyWidth)
{
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<double> x(32000);
    for (double& v : x)
        v = 30.0 * noise(random);  // about -60 dB
    const std::int64_t burstStart = 20000;  // 2.5 s
    // 160 frames at 8000 Hz are the 20 ms of the burst.
    for (std::int64_t i = burstStart; i < burstStart + 160; ++i)
        x[static_cast<std::size_t>(i)] = 10000.0 * noise(random);
    const VectorSignalSource source({x}, kRate);
    // The columns run from 8000 frames wide, fifty times the burst, down to 160 frames, exactly
    // its length.
    for (const int columns : {4, 10, 40, 200}) {
        SCOPED_TRACE(columns);
        const analysis::SpectrogramResult result = ComputeSpectrogram(source, Whole(source, columns, 128));
        ASSERT_EQ(result.error, SpectrogramError::None);
        const analysis::SpectrogramColumns& c = result.columns;
        // Integer division rounds down to the column that holds the burst's first frame: with 10
        // columns 20000 x 10 / 32000 = 6.25 gives column 6, and with 200 it gives 125, whose 160
        // frames are the burst itself.
        const int burstColumn = static_cast<int>(burstStart * columns / 32000);
        std::vector<double> broadband(static_cast<std::size_t>(columns));
        for (int k = 0; k < columns; ++k) {
            double sum = 0.0;
            // The first and last bins, 0 Hz and half the rate, are left out, hence the division by
            // bins - 2. Noise spreads over the whole band, so the mean level is steadier than any
            // one bin.
            for (int b = 1; b < c.bins - 1; ++b)
                sum += c.Column(k)[b];
            broadband[static_cast<std::size_t>(k)] = sum / (c.bins - 2);
        }
        const auto strongest = std::max_element(broadband.begin(), broadband.end()) - broadband.begin();
        EXPECT_EQ(strongest, burstColumn);
        for (int k = 0; k < columns; ++k) {
            // Direct neighbours are exempt, because a transform placed near a column's edge can
            // reach over it and catch part of the burst.
            if (std::abs(k - burstColumn) > 1) {
                EXPECT_GT(broadband[static_cast<std::size_t>(burstColumn)], broadband[static_cast<std::size_t>(k)] + 20.0) << k;
            }
        }
    }
}

// The threads share the columns, never a column: any number gives the same bits.
TEST(SpectrogramColumnsTest, ThreadCountDoesNotChangeTheLevels)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> u(-20000.0, 20000.0);
    std::vector<double> x(50000);
    for (double& v : x)
        v = u(random);
    const VectorSignalSource source({x}, kRate);
    // 37 columns do not divide evenly among 7 threads, so the threads cannot all get equal shares.
    SpectrogramRequest r = Whole(source, 37, 512);
    r.threads = 1;
    const analysis::SpectrogramResult one = ComputeSpectrogram(source, r);
    r.threads = 7;
    const analysis::SpectrogramResult seven = ComputeSpectrogram(source, r);
    ASSERT_EQ(one.error, SpectrogramError::None);
    ASSERT_EQ(seven.error, SpectrogramError::None);
    // The levels are compared exactly, without a tolerance: even a different order of summing
    // could change the last bits and fail here.
    EXPECT_EQ(one.columns.levelsDb, seven.columns.levelsDb);
}

// A wide column is read in blocks, never as one piece.
TEST(SpectrogramColumnsTest, WideColumnIsReadInBlocks)
{
    // The single column spans 2^20 frames. With no read larger than 2^18 frames, covering it takes
    // at least four reads.
    const VectorSignalSource source({Sine(1 << 20, 1000.0, 1000.0)}, kRate);
    const analysis::SpectrogramResult result = ComputeSpectrogram(source, Whole(source, 1, 1024));
    ASSERT_EQ(result.error, SpectrogramError::None);
    EXPECT_GT(source.reads.load(), 2);
    EXPECT_LE(source.largestRead.load(), std::size_t{1} << 18);
    EXPECT_EQ(result.columns.BinHz(StrongestBin(result.columns, 0)), 1000.0);
}

// The stretch from..to alone is analysed, and the times follow it.
TEST(SpectrogramColumnsTest, StretchOfTheSignal)
{
    std::vector<double> x = Sine(8000, 500.0, 10000.0);
    const std::vector<double> second = Sine(8000, 2000.0, 10000.0);
    x.insert(x.end(), second.begin(), second.end());
    const VectorSignalSource source({x}, kRate);
    SpectrogramRequest r = Whole(source, 4, 256);
    // The stretch starts 1000 frames after the tone changes at frame 8000. That is far more than
    // the 256 frames of a transform, so the 500 Hz tone cannot leak into the first column.
    r.fromFrame = 9000;
    r.toFrame = 13000;
    const analysis::SpectrogramResult result = ComputeSpectrogram(source, r);
    ASSERT_EQ(result.error, SpectrogramError::None);
    // Times count from the start of the signal and not of the stretch: 9000 / 8000 = 1.125 s and
    // 13000 / 8000 = 1.625 s. Asking for column 4 of 4 gives the end of the last one.
    EXPECT_DOUBLE_EQ(result.columns.ColumnStartS(0), 1.125);
    EXPECT_DOUBLE_EQ(result.columns.ColumnStartS(4), 1.625);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(result.columns.BinHz(StrongestBin(result.columns, c)), 2000.0);
}

TEST(SpectrogramColumnsTest, RefusalsAndFailures)
{
    const VectorSignalSource source({Sine(4000, 1000.0, 1000.0)}, kRate);
    struct Case {
        const char* what;
        SpectrogramRequest request;
        SpectrogramError error;
    };
    const SpectrogramRequest ok = Whole(source, 4, 256);
    // Applies one change to a copy of the valid request, so each case is wrong in a single way and
    // its error can be put down to that.
    auto with = [&ok](auto change) {
        SpectrogramRequest r = ok;
        change(r);
        return r;
    };
    // An empty stretch is kept apart from a backwards one: equal ends are a proper request that
    // finds no signal, while an end before the start is a bad request.
    const Case cases[] = {
        {"odd length", with([](SpectrogramRequest& r) { r.fftLength = 255; }), SpectrogramError::BadRequest},
        {"short length", with([](SpectrogramRequest& r) { r.fftLength = 8; }), SpectrogramError::BadRequest},
        {"no column", with([](SpectrogramRequest& r) { r.columns = 0; }), SpectrogramError::BadRequest},
        {"backwards", with([](SpectrogramRequest& r) { r.fromFrame = 3000; r.toFrame = 2000; }), SpectrogramError::BadRequest},
        {"negative start", with([](SpectrogramRequest& r) { r.fromFrame = -1; }), SpectrogramError::BadRequest},
        {"empty stretch", with([](SpectrogramRequest& r) { r.fromFrame = r.toFrame = 100; }), SpectrogramError::NoSignal},
        {"no such channel", with([](SpectrogramRequest& r) { r.channel.index = 1; }), SpectrogramError::NoSuchChannel},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeSpectrogram(source, c.request).error, c.error) << c.what;

    VectorSignalSource failing({Sine(40000, 1000.0, 1000.0)}, kRate);
    // The failure comes after some reads have succeeded, so an error partway through must still
    // turn the whole result into ReadError.
    failing.failAfterReads = 3;
    EXPECT_EQ(ComputeSpectrogram(failing, Whole(failing, 16, 256)).error, SpectrogramError::ReadError);

    // The flag is set before the call, so the outcome does not depend on how fast the columns are
    // computed.
    std::atomic<bool> cancel{true};
    analysis::SpectrogramHooks hooks;
    hooks.cancel = &cancel;
    EXPECT_EQ(ComputeSpectrogram(source, ok, hooks).error, SpectrogramError::Cancelled);
}

// Past the end of a short signal there is silence: a file shorter than one frame
// still gives its columns.
TEST(SpectrogramColumnsTest, SignalShorterThanOneFrame)
{
    // 100 frames against a transform of 1024: more than nine tenths of each transform is silence,
    // yet the tone must remain the strongest bin in all five columns.
    const VectorSignalSource source({Sine(100, 1000.0, kFullScale)}, kRate);
    const analysis::SpectrogramResult result = ComputeSpectrogram(source, Whole(source, 5, 1024));
    ASSERT_EQ(result.error, SpectrogramError::None);
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(result.columns.BinHz(StrongestBin(result.columns, c)), 1000.0);
}

TEST(SpectrogramColumnsTest, ProgressCountsEveryColumnOnce)
{
    const VectorSignalSource source({Sine(40000, 1000.0, 1000.0)}, kRate);
    std::vector<int> seen;
    analysis::SpectrogramHooks hooks;
    // The callback appends to a plain vector without a lock, so the calls must not overlap. They
    // must also arrive as 1, 2, 3 up to 50, whatever order the columns are finished in.
    hooks.progress = [&seen](int done) { seen.push_back(done); };
    ASSERT_EQ(ComputeSpectrogram(source, Whole(source, 50, 256), hooks).error, SpectrogramError::None);
    ASSERT_EQ(seen.size(), 50u);
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], static_cast<int>(i) + 1);
}

TEST(SpectrogramRowsTest, RowsFromBins)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float levels[5] = {-10.0f, -20.0f, -30.0f, -40.0f, -50.0f};  // bins of 100 Hz
    struct Case {
        const char* what;
        int rows;
        double topHz;
        std::vector<float> expected;
    };
    // Rows run from 0 Hz up to topHz, both included. Three rows to 400 Hz stand at 0, 200 and 400,
    // and each takes the strongest bin within half a step, lower edge included: the row at 200
    // gets -20 from the bin at 100. Nine rows are 50 Hz apart, closer than the bins, so the row at
    // 50 Hz gets -15, halfway between -10 and -20. With a top of 800 Hz the last row has no bin
    // near it and gets minus infinity.
    const Case cases[] = {
        {"one row a bin", 5, 400.0, {-10.0f, -20.0f, -30.0f, -40.0f, -50.0f}},
        {"strongest bin of a row", 3, 400.0, {-10.0f, -20.0f, -40.0f}},
        {"between bins", 9, 400.0, {-10.0f, -15.0f, -20.0f, -25.0f, -30.0f, -35.0f, -40.0f, -45.0f, -50.0f}},
        {"above the bins", 3, 800.0, {-10.0f, -30.0f, -inf}},
    };
    for (const Case& c : cases) {
        std::vector<float> out(static_cast<std::size_t>(c.rows));
        analysis::SpectrogramColumnRows(levels, 5, 100.0, c.rows, c.topHz, out.data());
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

// A bin for every row, at a length FFTW transforms fast.
TEST(SpectrogramColumnsTest, LengthForTheRows)
{
    struct Case {
        int rows;
        double rateHz;
        double topHz;
        int maxLength;
        int length;
    };
    // The wanted length is (rows - 1) x rate / topHz, rounded up to a product of small primes: 512
    // x 2 = 1024, 452 x 2 = 904 and 100 x 20 = 2000. Two rows would ask for just 2 and are raised
    // to 16, and 16383 x 441 is over seven million, so the last case stops at maxLength.
    const Case cases[] = {
        {513, 44100.0, 22050.0, 65536, 1024},  // 1024 = 2^10
        {453, 44100.0, 22050.0, 65536, 960},   // 904 = 8 x 113: on to 960 = 2^6 x 3 x 5
        {2, 8000.0, 4000.0, 65536, 16},        // never below 16
        {101, 44100.0, 2205.0, 65536, 2000},   // a tenth of the band: ten times the bins
        {16384, 44100.0, 100.0, 65536, 65536}, // held to the most
    };
    for (const Case& c : cases)
        EXPECT_EQ(analysis::SpectrogramLengthForRows(c.rows, c.rateHz, c.topHz, c.maxLength), c.length) << c.rows;
}
