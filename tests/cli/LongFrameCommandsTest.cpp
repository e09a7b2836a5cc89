// Long frames, frames to the sample and averages, through sonalyx-cli, against scipy
// (Debian's /usr/bin/python3 with python3-scipy) on the same samples and window tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliRunner.h"
#include "support/WaveBuilder.h"

namespace {

using test::Lines;
using test::Q;
using test::RunCli;

constexpr const char* kPython = "/usr/bin/python3";
// The build must define this macro as a string literal. The directory holds the two scripts run
// below, welch_levels.py and window_table.py.
const std::string kReferenceDir = SONALYX_REFERENCE_DIR;

// Infinities are matched by their exact spelling first. Any other text that does not begin with a
// number makes stod throw, which gtest reports as a failure of the running test.
double ToDouble(const std::string& text)
{
    if (text == "-inf")
        return -std::numeric_limits<double>::infinity();
    if (text == "inf")
        return std::numeric_limits<double>::infinity();
    return std::stod(text);
}

// An empty line gives no cells, and a trailing comma adds no empty last cell, so callers check the
// count or index with at().
std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');)
        cells.push_back(cell);
    return cells;
}

// Tones over pseudo-random noise, so that no bin is an exact zero or a rounding residue.
std::vector<double> Signal(int frames, double rateHz)
{
    std::vector<double> x(static_cast<std::size_t>(frames));
    // The seed is fixed and the unsigned arithmetic wraps modulo 2^32, so every run gets the same
    // samples, and a shorter signal at the same rate is a prefix of a longer one.
    std::uint32_t state = 12345;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits give a value in [0, 1), so the noise lies in [-450, 450). With the two
        // tones the sum stays within 9000 + 2500 + 450 = 11950 either way, which both Wave16 and
        // Wave8 rely on to avoid overflow.
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 900.0;
        x[static_cast<std::size_t>(i)] = 9000.0 * std::sin(2 * pi * 440.0 * i / rateHz) +
                                         2500.0 * std::sin(2 * pi * 1234.5 * i / rateHz + 0.3) + noise;
    }
    return x;
}

// Samples are interleaved. The first channel carries x and any further one carries -x/3, so a
// stereo file gives different levels depending on which channel is read.
test::Bytes Wave16(const std::vector<double>& x, std::uint32_t rate, std::uint16_t channels = 1)
{
    std::vector<std::int16_t> samples;
    for (const double v : x)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<std::int16_t>(std::lround(c == 0 ? v : -v / 3)));
    test::WaveSpec spec;
    spec.channels = channels;
    spec.sampleRate = rate;
    spec.data = test::Pcm16(samples);
    return test::MakeWave(spec);
}

// Eight-bit WAVE samples are unsigned around 128. Dividing by 100 maps Signal's bound of 11950 to
// 119.5, so values run from about 9 to 248 and fit a byte.
test::Bytes Wave8(const std::vector<double>& x, std::uint32_t rate)
{
    test::WaveSpec spec;
    spec.sampleRate = rate;
    spec.bitsPerSample = 8;
    for (const double v : x)
        spec.data.push_back(static_cast<unsigned char>(std::lround(128.0 + v / 100.0)));
    return test::MakeWave(spec);
}

// The levels of a one-sided CSV: its header checked, then (level, density) per bin.
std::vector<std::pair<double, double>> OneSidedLevels(const std::string& csv, int length, double rateHz)
{
    const std::vector<std::string> lines = Lines(csv);
    // One header line plus length/2 + 1 bins, from zero to half the rate: a length of 256 gives
    // 129 bins and 130 lines. The checks here are EXPECT and not ASSERT because a gtest ASSERT
    // cannot return from a function that has a value.
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(length / 2 + 2));
    // With EXPECT the function runs on after a failure, so this guard keeps lines[0] from being
    // read out of range. The empty result then also fails the caller's size check.
    if (lines.empty())
        return {};
    EXPECT_EQ(lines[0], "bin,frequency_hz,level_dbfs,density_dbfs_hz");
    std::vector<std::pair<double, double>> levels;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = Cells(lines[i]);
        EXPECT_EQ(cells.size(), 4u) << lines[i];
        if (cells.size() != 4)
            return {};
        EXPECT_EQ(cells[0], std::to_string(i - 1));
        // The CSV must carry enough digits for the frequency to come back within four units in the
        // last place of i x rate / length.
        EXPECT_DOUBLE_EQ(ToDouble(cells[1]), static_cast<double>(i - 1) * rateHz / length);
        levels.emplace_back(ToDouble(cells[2]), ToDouble(cells[3]));
    }
    return levels;
}

// Runs the reference script over the span of count samples from start and reads the level and
// density from the first two cells of each line. If the script fails, the empty or short result is
// caught by the size check in ExpectSameLevels, and a line with fewer than two cells makes at()
// throw.
std::vector<std::pair<double, double>> ScipyLevels(const std::string& wav, const std::string& windowFile, int noverlap,
                                                   const std::string& average, std::int64_t start, std::int64_t count)
{
    const test::CliResult r = test::RunProgramBytes(
        kPython, {kReferenceDir + "/welch_levels.py", wav, windowFile, std::to_string(noverlap), average,
                  std::to_string(start), std::to_string(count)});
    EXPECT_EQ(r.exitCode, 0) << "scipy's welch failed (python3-scipy installed?): " << r.err;
    std::vector<std::pair<double, double>> levels;
    for (const std::string& line : Lines(r.out)) {
        const std::vector<std::string> cells = Cells(line);
        levels.emplace_back(ToDouble(cells.at(0)), ToDouble(cells.at(1)));
    }
    return levels;
}

void ExpectSameLevels(const std::vector<std::pair<double, double>>& ours,
                      const std::vector<std::pair<double, double>>& scipy, double toleranceDb)
{
    // These two stop the comparison before scipy[k] could run out of range, and keep two empty
    // results from passing as equal. They return from this function only, and the calling test
    // goes on.
    ASSERT_EQ(ours.size(), scipy.size());
    ASSERT_FALSE(ours.empty());
    for (std::size_t k = 0; k < ours.size(); ++k) {
        EXPECT_NEAR(ours[k].first, scipy[k].first, toleranceDb) << "level of bin " << k;
        EXPECT_NEAR(ours[k].second, scipy[k].second, toleranceDb) << "density of bin " << k;
    }
}

// One span average. The options given to sonalyx-cli (shape, overlap, span) and the sample range
// given to scipy (start, count) are written separately, so the conversion from seconds to samples
// is tested as well.
struct WelchCase {
    int length;
    const char* window;
    std::vector<const char*> shape;  // the window's parameter option, if any
    double overlap;
    const char* average;
    std::vector<const char*> span;   // --whole, or --from/--to
    std::int64_t start;              // the span's samples, floor(S x rate + 0.5)
    std::int64_t count;
    bool eightBit = false;
};

constexpr std::uint32_t kRate = 8000;
// Five frames of 65536 and a tail of 1234. At half overlap the hop is 32768, so nine frames cover
// 327680 samples and the tail is left over. scipy's welch drops such a tail, and an average that
// padded it into a tenth frame would differ.
constexpr int kFrames = 5 * 65536 + 1234;

TEST(CliAverage, EqualsScipyWelchWithTheSameWindowTable)
{
    // Times become samples by rounding: 1.00006 s x 8000 = 8000.48, so that span starts at 8000,
    // and 0.5 s to 3.7 s is 4000 to 29600, a count of 25600. The short span of 800 samples at 0.9
    // overlap still yields 21 frames, with a hop of 256 - 230 = 26.
    const WelchCase cases[] = {
        {256, "hann", {}, 0.5, "mean", {"--whole"}, 0, kFrames},
        {1000, "kaiser", {"--beta", "5"}, 0.25, "median", {"--from", "0.5", "--to", "3.7"}, 4000, 25600},
        {4096, "flat-top", {}, 0.75, "max", {"--from", "1.00006"}, 8000, kFrames - 8000},
        {65536, "blackman-harris", {}, 0.5, "mean", {"--whole"}, 0, kFrames},
        {65536, "hamming", {}, 0.3, "median", {"--to", "40"}, 0, kFrames},
        {1000, "tukey", {"--alpha", "0.2"}, 0.0, "median", {"--whole"}, 0, kFrames},
        {4096, "gaussian", {"--sigma", "0.3"}, 0.6, "mean", {"--to", "2.5"}, 0, 20000},
        {256, "bartlett", {}, 0.9, "median", {"--from", "0.1", "--to", "0.2"}, 800, 800},
        {256, "hann", {}, 0.5, "median", {"--whole"}, 0, kFrames},  // 2568 frames: the bounded selection
        {1000, "blackman", {}, 0.5, "mean", {"--whole"}, 0, kFrames, true},
    };
    const std::vector<double> x = Signal(kFrames, kRate);
    // Two channels that differ, so both programs must take the same one or combine them in the
    // same way to agree.
    test::TempFile wav16(Wave16(x, kRate, 2));
    test::TempFile wav8(Wave8(x, kRate), "eight.wav");
    test::TempDir dir;
    for (const WelchCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " " + c.window + " " + c.average + (c.eightBit ? " 8-bit" : ""));
        const std::string& wav = c.eightBit ? wav8.path() : wav16.path();
        QStringList windowArgs{"window", c.window, "--length", QString::number(c.length)};
        for (const char* a : c.shape)
            windowArgs << a;
        // scipy is given the table that sonalyx-cli itself prints for this kind and length, so a
        // difference in the levels comes from the transform, scaling or averaging and not from the
        // window. The tables themselves are checked in the CliWindowTable tests.
        const test::CliResult table = RunCli(windowArgs);
        ASSERT_EQ(table.exitCode, 0) << table.err;
        // The same file is rewritten for each case, so it has to be written before ScipyLevels
        // runs and must not be shared between cases running at once.
        const std::string windowFile = dir.file("window.txt");
        test::WriteFileBytes(windowFile, test::Bytes(table.out.begin(), table.out.end()));

        QStringList args{"spectrum", Q(wav), "--window", c.window, "--length", QString::number(c.length),
                         "--overlap", QString::number(c.overlap), "--average", c.average};
        for (const char* a : c.shape)
            args << a;
        for (const char* a : c.span)
            args << a;
        const test::CliResult r = RunCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // A fractional overlap is rounded down to whole samples: 0.3 x 65536 = 19660.8 gives
        // 19660, and 0.9 x 256 = 230.4 gives 230. Rounding up would shift every frame after the
        // first.
        const int noverlap = static_cast<int>(std::floor(c.overlap * c.length));
        ExpectSameLevels(OneSidedLevels(r.out, c.length, kRate),
                         ScipyLevels(wav, windowFile, noverlap, c.average, c.start, c.count), 1e-6);
    }
}

// --at rounds to the nearest sample; the frame then is scipy's one-segment welch there.
TEST(CliAverage, AtStartsTheFrameAtTheNearestSample)
{
    struct AtCase {
        const char* seconds;
        std::int64_t sample;
    };
    // The samples follow from seconds x 8000. 0.00006249 s is 0.49992 and stays at 0, while
    // 0.0000625 s is exactly one half and goes up to 1. 2.0001 s is 16000.8, so 16001, and 3.14159
    // s is 25132.72, so 25133.
    const AtCase cases[] = {{"0", 0}, {"0.00006249", 0}, {"0.0000625", 1}, {"1", 8000}, {"2.0001", 16001}, {"3.14159", 25133}};
    const std::vector<double> x = Signal(40000, kRate);
    test::TempFile wav(Wave16(x, kRate));
    test::TempDir dir;
    const std::string windowFile = dir.file("window.txt");
    const test::CliResult table = RunCli({"window", "hann", "--length", "1000"});
    test::WriteFileBytes(windowFile, test::Bytes(table.out.begin(), table.out.end()));
    for (const AtCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        const test::CliResult at = RunCli({"spectrum", Q(wav.path()), "--window", "hann", "--length", "1000", "--at", c.seconds});
        ASSERT_EQ(at.exitCode, 0) << at.err;
        const test::CliResult sample = RunCli({"spectrum", Q(wav.path()), "--window", "hann", "--length", "1000",
                                               "--at-sample", QString::number(c.sample)});
        EXPECT_EQ(at.out, sample.out);
        // Shows that the equality above means something: a frame one sample later must print
        // different levels, so an error of one sample cannot go unnoticed.
        const test::CliResult next = RunCli({"spectrum", Q(wav.path()), "--window", "hann", "--length", "1000",
                                             "--at-sample", QString::number(c.sample + 1)});
        EXPECT_NE(at.out, next.out);
        // A count equal to the length leaves scipy one segment, so the overlap of 0 and the mean
        // have no effect on the result.
        ExpectSameLevels(OneSidedLevels(at.out, 1000, kRate), ScipyLevels(wav.path(), windowFile, 0, "mean", c.sample, 1000),
                         1e-6);
    }
}

// A frame that runs past the end reads zeros there: as if the file held them.
TEST(CliAverage, AFramePastTheEndIsPaddedWithZeros)
{
    std::vector<double> x = Signal(3000, kRate);
    test::TempFile cut(Wave16(x, kRate));
    // The frame from 2500 ends at 6596, while the first file has 3000 samples. The longer file has
    // 7096, so it holds the whole frame, with 500 samples of signal followed by real zeros.
    x.resize(3000 + 4096, 0.0);
    test::TempFile padded(Wave16(x, kRate), "padded.wav");
    const QStringList options{"--length", "4096", "--at-sample", "2500", "--window", "kaiser"};
    const test::CliResult a = RunCli(QStringList{"spectrum", Q(cut.path())} + options);
    const test::CliResult b = RunCli(QStringList{"spectrum", Q(padded.path())} + options);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
    // 4096 / 2 + 1 = 2049 bins and the header. Equal outputs alone would also pass if both were
    // cut short.
    EXPECT_EQ(Lines(a.out).size(), 2050u);
}

// A sine of the format's full amplitude on bin 64 of frames of the length.
test::Bytes FullScaleSine(int length, int bits, bool isFloat)
{
    test::WaveSpec spec;
    // The rate grows with the length so that a bin is always 16 Hz wide and 1024 Hz falls exactly
    // on bin 64. Off a bin, the level would depend on the window's shape.
    spec.sampleRate = 16 * static_cast<std::uint32_t>(length);  // bin 64 at 1024 Hz
    spec.bitsPerSample = static_cast<std::uint16_t>(bits);
    // The WAVE format tags: 3 is IEEE float, 1 is integer PCM.
    spec.formatTag = isFloat ? 3 : 1;
    const double pi = std::acos(-1.0);
    test::ByteWriter w;
    for (int i = 0; i < 4 * length; ++i) {
        const double s = std::sin(2 * pi * 1024.0 * i / spec.sampleRate);
        if (isFloat) {
            const float f = static_cast<float>(s);
            std::uint32_t u;
            // Copies the bit pattern of the float. Reading it through a cast pointer would break
            // the aliasing rules.
            std::memcpy(&u, &f, 4);
            w.u32(u);
        } else if (bits == 8) {
            w.bytes({static_cast<unsigned char>(std::lround(128 + 127 * s))});
        } else {
            // The peak is 2^(bits-1) - 1, for example 32767 at 16 bits, because the positive side
            // of two's complement ends there.
            const long v = std::lround(s * (std::ldexp(1.0, bits - 1) - 1));
            // WAVE stores the low byte first. The cast to unsigned makes the shift of a negative
            // value well defined: -32767 at 16 bits is 0x8001 and is written as 01 80.
            for (int b = 0; b < bits / 8; ++b)
                w.bytes({static_cast<unsigned char>((static_cast<unsigned long>(v) >> (8 * b)) & 0xFF)});
        }
    }
    spec.data = w.data();
    return test::MakeWave(spec);
}

// A full-scale sine on a bin reads 0 dB in every window, length and sample format.
TEST(CliAverage, AFullScaleSineOnABinReadsZeroDecibels)
{
    struct Format {
        int bits;
        bool isFloat;
        double amplitude;  // of the sine written, over full scale
    };
    // Integer peaks fall short of full scale by one step. At 8 bits 127/128 is -0.068 dB, which is
    // outside the tolerance of 0.01 and has to be allowed for. At 24 bits the difference is about
    // a millionth of a dB, so 1.0 will do.
    const Format formats[] = {{16, false, 32767.0 / 32768}, {8, false, 127.0 / 128}, {24, false, 1.0}, {32, true, 1.0}};
    for (const Format& f : formats) {
        for (const int length : {256, 1024, 8192}) {
            test::TempFile wav(FullScaleSine(length, f.bits, f.isFloat));
            // The kinds are given by number here; 5, 7 and 9 are Bartlett, Kaiser and Tukey, as
            // the table tests below use them.
            for (int kind = 0; kind <= 9; ++kind) {
                SCOPED_TRACE(std::to_string(f.bits) + "-bit, " + std::to_string(length) + ", kind " + std::to_string(kind));
                const test::CliResult r = RunCli({"spectrum", Q(wav.path()), "--window", QString::number(kind), "--length",
                                                  QString::number(length), "--whole"});
                ASSERT_EQ(r.exitCode, 0) << r.err;
                const auto levels = OneSidedLevels(r.out, length, 16.0 * length);
                // Must stop the test on a mismatch, since levels[64] is read next. The shortest
                // length, 256, has 129 bins.
                ASSERT_EQ(levels.size(), static_cast<std::size_t>(length / 2 + 1));
                EXPECT_NEAR(levels[64].first, 20 * std::log10(f.amplitude), 0.01);
                // No other bin may read higher than the sine's own, whatever the window spreads to
                // its neighbours.
                for (std::size_t k = 0; k < levels.size(); ++k)
                    EXPECT_LE(levels[k].first, levels[64].first) << k;
            }
        }
    }
}

// The long transform and the plain one agree: a one-sided bin holds twice the power.
TEST(CliAverage, TheLongTransformAgreesWithThePlainOneAt256Points)
{
    const std::vector<double> x = Signal(10000, kRate);
    test::TempFile wav(Wave16(x, kRate));
    // 40 percent of 10000 samples is sample 4000, so both commands read the same 256 samples.
    // --at-sample is what switches the second one to the one-sided output.
    const test::CliResult plain = RunCli({"spectrum", Q(wav.path()), "--pos", "40"});
    const test::CliResult sampled = RunCli({"spectrum", Q(wav.path()), "--at-sample", "4000"});
    ASSERT_EQ(plain.exitCode, 0);
    ASSERT_EQ(sampled.exitCode, 0) << sampled.err;
    const std::vector<std::string> plainLines = Lines(plain.out);
    ASSERT_EQ(plainLines.size(), 257u);
    EXPECT_EQ(plainLines[0], "bin,frequency_hz,magnitude,dbfs");
    const auto levels = OneSidedLevels(sampled.out, 256, kRate);
    ASSERT_EQ(levels.size(), 129u);
    // The plain transform's angle constant is not quite pi: bins far below the tones
    // differ in the fourth decimal.
    for (std::size_t k = 1; k < 128; ++k) {
        const double dbfs = ToDouble(Cells(plainLines[k + 1]).at(3));
        EXPECT_NEAR(levels[k].first, dbfs + 10 * std::log10(4.0), 1e-3) << k;
    }
}

// peaks reads the frame the options choose: at a sample as at the percentage that
// starts there, and under the table of a kind of long frames and its parameter.
TEST(CliPeaksFrame, TheFrameOptionsChooseTheFrameAndItsTable)
{
    test::TempFile wav(Wave16(Signal(40000, kRate), kRate));
    // Returns the whole printed output, so the comparisons below are of exact text. Asking for two
    // peaks must give three lines, which keeps two empty outputs from counting as equal.
    const auto peaks = [&](QStringList options) {
        const test::CliResult r = RunCli(QStringList{"peaks", Q(wav.path()), "--count", "2"} + options);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Lines(r.out).size(), 3u) << r.out;
        return r.out;
    };
    // 50 percent of 40000 samples and 2.5 s at 8000 Hz are both sample 20000. The third comparison
    // starts one sample later and must differ.
    EXPECT_EQ(peaks({"--at-sample", "20000", "--window", "hann"}), peaks({"--pos", "50", "--window", "hann"}));
    EXPECT_EQ(peaks({"--at", "2.5", "--window", "hann"}), peaks({"--pos", "50", "--window", "hann"}));
    EXPECT_NE(peaks({"--at-sample", "20001", "--window", "hann"}), peaks({"--pos", "50", "--window", "hann"}));
    // Without --beta the Kaiser window uses 8.6, so naming that value changes nothing, while 3
    // must change the peaks. The last comparison shows that --window itself has an effect.
    const std::string kaiser = peaks({"--window", "kaiser"});
    EXPECT_EQ(peaks({"--window", "kaiser", "--beta", "8.6"}), kaiser);
    EXPECT_NE(peaks({"--window", "kaiser", "--beta", "3"}), kaiser);
    EXPECT_NE(kaiser, peaks({}));
    // 6 s x 8000 = 48000 lies beyond the 40000 samples. It is refused with exit 2, the same code
    // as for a usage error.
    const test::CliResult past = RunCli({"peaks", Q(wav.path()), "--at", "6"});
    EXPECT_EQ(past.exitCode, 2);
    EXPECT_NE(past.err.find("sonalyx-cli: peaks: the frame would start at sample 48000, past the signal's end"),
              std::string::npos)
        << past.err;
}

// render and compare draw the one-sided spectrum of what the options choose.
TEST(CliPictures, RenderAndCompareDrawLongFramesAndAverages)
{
    test::TempFile wav(Wave16(Signal(40000, kRate), kRate));
    test::TempDir dir;
    // Every call overwrites the same out.png and returns its bytes at once, so pictures are
    // compared in memory. The equality test below needs the PNG to come out byte for byte the same
    // for the same drawing.
    const auto picture = [&](const QStringList& args) {
        const std::string png = dir.file("out.png");
        const test::CliResult r = RunCli(args + QStringList{"-o", Q(png)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return test::ReadFileBytes(png);
    };
    for (const char* command : {"render", "compare"}) {
        SCOPED_TRACE(command);
        const QStringList base{command, Q(wav.path())};
        const test::Bytes plain = picture(base);
        const test::Bytes frame = picture(base + QStringList{"--length", "4096"});
        const test::Bytes average = picture(base + QStringList{"--length", "4096", "--whole"});
        EXPECT_NE(frame, plain);
        EXPECT_NE(average, frame);
        // Spelling out an overlap of 0.5 and the mean must draw the same picture as leaving them
        // out, which pins the defaults. The maximum must differ, so --average is shown to reach
        // the drawing.
        EXPECT_EQ(picture(base + QStringList{"--length", "4096", "--whole", "--overlap", "0.5", "--average", "mean"}), average);
        EXPECT_NE(picture(base + QStringList{"--length", "4096", "--whole", "--average", "max"}), average);
    }
    const test::CliResult idle = RunCli({"render", "--idle", "--length", "4096", "-o", Q(dir.file("idle.png"))});
    EXPECT_EQ(idle.exitCode, 2);
    EXPECT_NE(idle.err.find("render: --idle draws no frame"), std::string::npos) << idle.err;
}

TEST(CliAverage, BadOptionsAreUsageErrors)
{
    test::TempFile wav(Wave16(Signal(8000, kRate), kRate));
    struct Bad {
        QStringList args;
        const char* message;
    };
    // Each message is a fragment that must appear after the command's prefix. The file is 8000
    // samples, exactly 1 s, so --at 1.0001 rounds from 8000.8 to 8001. --from 2 --to 1 also lies
    // past the end, and its message shows that the order of the two is checked first.
    const Bad cases[] = {
        {{"--length", "15"}, "--length takes an integer from 16 to 1048576, not '15'"},
        {{"--length", "1048577"}, "--length takes an integer from 16 to 1048576"},
        {{"--length", "4k"}, "--length takes an integer"},
        {{"--window", "hann", "--beta", "3"}, "--beta applies to the kaiser window only"},
        {{"--window", "kaiser", "--beta", "701"}, "--beta takes a number"},
        {{"--window", "gaussian", "--sigma", "0"}, "--sigma takes a number above 0"},
        {{"--window", "tukey", "--alpha", "1.5"}, "--alpha takes a number"},
        {{"--pos", "10", "--at", "1"}, "give only one of --pos, --at and --at-sample"},
        {{"--at", "1", "--at-sample", "3"}, "give only one of --pos, --at and --at-sample"},
        {{"--at", "-1"}, "--at takes a number of seconds of at least 0"},
        {{"--at", "nan"}, "--at takes a number of seconds"},
        {{"--at-sample", "1.5"}, "--at-sample takes a sample number"},
        {{"--at", "1.0001"}, "the frame would start at sample 8001, past the signal's end (8000 samples, 1 s)"},
        {{"--whole", "--from", "1"}, "give either --whole or --from/--to"},
        {{"--whole", "--at", "0.5"}, "a span (--whole, --from, --to) takes no frame position"},
        {{"--overlap", "0.5"}, "--overlap and --average apply to a span"},
        {{"--whole", "--overlap", "1"}, "--overlap takes a number R with 0 <= R < 1, not '1'"},
        {{"--whole", "--overlap", "-0.1"}, "--overlap takes a number R with 0 <= R < 1"},
        {{"--whole", "--average", "mode"}, "--average takes mean, median or max, not 'mode'"},
        {{"--from", "2", "--to", "1"}, "--to must lie after --from"},
        {{"--from", "5"}, "the span holds no samples of the signal"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const test::CliResult r = RunCli(QStringList{"spectrum", Q(wav.path())} + c.args);
        EXPECT_EQ(r.exitCode, 2);
        // A refused command must leave standard output empty, so that a script reading it does not
        // take a partial CSV for a result.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(std::string("sonalyx-cli: spectrum: ") + c.message), std::string::npos) << r.err;
    }
}

TEST(CliAverage, ALostOutputIsAFailure)
{
    test::TempFile wav(Wave16(Signal(70000, kRate), kRate));
    test::CliEnvironment full;
    // On Linux every write to /dev/full fails with "No space left on device". A program that
    // ignored the result of its writes or of the final flush would still exit 0 here.
    full.stdoutPath = "/dev/full";
    const test::CliResult r = RunCli({"spectrum", Q(wav.path()), "--whole", "--length", "65536"}, full);
    // Exit 1 marks a failure while running, as opposed to 2 for bad options.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("sonalyx-cli: standard output: No space left on device"), std::string::npos) << r.err;
}

// Under an address-space limit a long frame's average either fits or fails with a
// message and exit 1: never an abort in the FFT library or an uncaught bad_alloc.
TEST(CliAverage, AMemoryLimitIsAFailureNotAnAbort)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory: no address-space limit lets it start";
#endif
    test::TempFile wav(Wave16(Signal(3 * 65536, kRate), kRate));
    // The program path comes first because prlimit takes it as an argument. The run without a
    // limit passes the path separately and so skips the first element. The signal of 196608
    // samples is shorter than one frame of 1048576, so the memory goes mainly with the length and
    // not with the file.
    const std::vector<std::string> args{SONALYX_CLI_PATH, "spectrum", wav.path(), "--whole", "--length", "1048576"};
    const test::CliResult free = test::RunProgramBytes(SONALYX_CLI_PATH, {args.begin() + 1, args.end()});
    ASSERT_EQ(free.exitCode, 0) << free.err;
    // From the smallest limit the program starts under (its libraries take their share).
    int lowest = 90;
    // Raises the limit by 15 MB until --version runs. The bound of 1000 ends the search if prlimit
    // is absent or the program does not start at all. The products stay below 1.3 thousand
    // million, within an int.
    while (lowest < 1000 &&
           test::RunProgramBytes("prlimit", {"--as=" + std::to_string(lowest * 1000000), SONALYX_CLI_PATH, "--version"})
                   .exitCode != 0)
        lowest += 15;
    int failures = 0;
    // Seventeen limits, from one that barely lets the program start up to 240 MB more, so that
    // allocations fail at different points of the work.
    for (int mb = lowest; mb <= lowest + 240; mb += 15) {
        SCOPED_TRACE(std::to_string(mb) + " MB");
        std::vector<std::string> limited{"--as=" + std::to_string(mb * 1000000)};
        limited.insert(limited.end(), args.begin(), args.end());
        const test::CliResult r = test::RunProgramBytes("prlimit", limited);
        // Any other code means the process aborted or was killed, which is what this test is there
        // to catch.
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << "exit " << r.exitCode << ": " << r.err;
        if (r.exitCode == 0) {
            // A run that fits must print exactly what the unlimited one did; a result quietly
            // reduced to save memory would fail here.
            EXPECT_EQ(r.out, free.out);
        } else {
            ++failures;
            EXPECT_NE(r.err.find("not enough memory"), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
        }
    }
    // If every limit had been roomy enough, the failure branch would not have run and the test
    // would have shown nothing.
    EXPECT_GT(failures, 0) << "no limit was tight enough to test";
}

struct WindowCase {
    const char* kind;
    const char* scipyName;
    std::vector<const char*> option;  // ours
    const char* parameter;            // scipy's, or nullptr for the default
};

// The tables of the four kinds of long frames are scipy's symmetric windows.
TEST(CliWindowTable, LongFrameKindsAreScipysSymmetricWindows)
{
    // Where sonalyx-cli is left to its default, scipy is given 8.6 for Kaiser and 0.5 for Tukey,
    // which pins those defaults. The rows "7" and "9" check that a number selects the same window
    // as the name. Tukey's 0 and 1 are its limits: a rectangle and a Hann window.
    const WindowCase kinds[] = {
        {"flat-top", "flattop", {}, nullptr},
        {"kaiser", "kaiser", {}, "8.6"},
        {"kaiser", "kaiser", {"--beta", "0.5"}, "0.5"},
        {"7", "kaiser", {"--beta", "30"}, "30"},
        {"gaussian", "gaussian", {}, nullptr},
        {"gaussian", "gaussian", {"--sigma", "0.15"}, "0.15"},
        {"tukey", "tukey", {}, "0.5"},
        {"tukey", "tukey", {"--alpha", "0"}, "0"},
        {"tukey", "tukey", {"--alpha", "1"}, "1"},
        {"9", "tukey", {"--alpha", "0.07"}, "0.07"},
    };
    // 16 is the shortest length accepted. Odd lengths have a single middle sample and even ones do
    // not, so both forms of symmetry are covered.
    const int lengths[] = {16, 17, 256, 1000, 4097};
    // One scipy run for all the tables: a blank line after each.
    std::vector<std::string> scipyArgs{kReferenceDir + "/window_table.py"};
    // The order, lengths inside kinds, must match the comparison loop below, because tables are
    // found in the output by position only. An entry reads like "kaiser:16:8.6", with the last
    // part left off for scipy's default.
    for (const WindowCase& c : kinds)
        for (const int length : lengths)
            scipyArgs.push_back(std::string(c.scipyName) + ":" + std::to_string(length) +
                                (c.parameter != nullptr ? std::string(":") + c.parameter : std::string()));
    const test::CliResult scipy = test::RunProgramBytes(kPython, scipyArgs);
    ASSERT_EQ(scipy.exitCode, 0) << scipy.err;
    const std::vector<std::string> reference = Lines(scipy.out);
    std::size_t line = 0;
    for (const WindowCase& c : kinds) {
        for (const int length : lengths) {
            SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(length) + " " + (c.parameter ? c.parameter : ""));
            QStringList args{"window", c.kind, "--length", QString::number(length)};
            for (const char* a : c.option)
                args << a;
            const test::CliResult ours = RunCli(args);
            ASSERT_EQ(ours.exitCode, 0) << ours.err;
            const std::vector<std::string> a = Lines(ours.out);
            ASSERT_EQ(a.size(), static_cast<std::size_t>(length));
            // The extra one is the blank line after the table. These checks are ASSERT because
            // after a wrong size every later table would be read from the wrong place.
            ASSERT_LE(line + a.size() + 1, reference.size());
            for (std::size_t i = 0; i < a.size(); ++i)
                EXPECT_NEAR(ToDouble(a[i]), ToDouble(reference[line + i]), 1e-13) << i;
            line += a.size();
            ASSERT_EQ(reference[line], "");
            ++line;
        }
    }
}

// Long tables are filled in parts on the cores: every part, and each region of a Tukey
// window across the parts' edges, is as one pass gives it.
TEST(CliWindowTable, TablesFilledOnTheCoresAreScipys)
{
    // An odd length, and a prime, so it cannot be split into equal parts and the edges do not fall
    // at round positions.
    const int length = 100003;
    const std::vector<std::pair<QStringList, std::string>> kinds{
        {{"kaiser"}, "kaiser:100003:8.6"}, {{"tukey", "--alpha", "0.07"}, "tukey:100003:0.07"}, {{"flat-top"}, "flattop:100003"}};
    std::vector<std::string> scipyArgs{kReferenceDir + "/window_table.py"};
    for (const auto& kind : kinds)
        scipyArgs.push_back(kind.second);
    const test::CliResult scipy = test::RunProgramBytes(kPython, scipyArgs);
    ASSERT_EQ(scipy.exitCode, 0) << scipy.err;
    const std::vector<std::string> reference = Lines(scipy.out);
    std::size_t line = 0;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.second);
        const test::CliResult ours = RunCli(QStringList{"window"} + kind.first + QStringList{"--length", QString::number(length)});
        ASSERT_EQ(ours.exitCode, 0) << ours.err;
        const std::vector<std::string> a = Lines(ours.out);
        ASSERT_EQ(a.size(), static_cast<std::size_t>(length));
        ASSERT_LE(line + a.size(), reference.size());
        // Counts the mismatches and reports once. A check per value could print a hundred thousand
        // failures for one bad table.
        int wrong = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            wrong += std::fabs(ToDouble(a[i]) - ToDouble(reference[line + i])) > 1e-13 ? 1 : 0;
        EXPECT_EQ(wrong, 0);
        // Steps over the table and the blank line after it.
        line += a.size() + 1;
    }
    // Bartlett's rise and fall meet in the middle of a part; the table is symmetric to the digit.
    const std::vector<std::string> bartlett = Lines(RunCli({"window", "5", "--length", QString::number(length)}).out);
    ASSERT_EQ(bartlett.size(), static_cast<std::size_t>(length));
    // Every 997th value is compared with the triangle 1 - |2i / (length - 1) - 1|, which is 0 at
    // both ends and 1 at the middle sample, 50001.
    for (int i = 0; i < length; i += 997)
        EXPECT_NEAR(ToDouble(bartlett[static_cast<std::size_t>(i)]), 1.0 - std::fabs(2.0 * i / (length - 1) - 1.0), 1e-15) << i;
}

// The six kinds at other lengths follow their formulas with the length in place of 256;
// at 256 the table is the plain one, digit for digit.
TEST(CliWindowTable, TheSixKindsAtAnyLength)
{
    for (int kind = 0; kind <= 5; ++kind) {
        SCOPED_TRACE(kind);
        const test::CliResult plain = RunCli({"window", QString::number(kind)});
        EXPECT_EQ(RunCli({"window", QString::number(kind), "--length", "256"}).out, plain.out);
        const std::vector<std::string> w = Lines(RunCli({"window", QString::number(kind), "--length", "1001"}).out);
        ASSERT_EQ(w.size(), 1001u);
        // The constant is deliberately the short one and must match the program's: full pi would
        // move the cosines by around 1e-8, far beyond the tolerance of 1e-15.
        const double P2 = 2 * 3.1415926;
        // The values at sample 300 of 1001, indexed by kind. Kind 4 samples at half steps over the
        // full length, (300 + 0.5) / 1001, while the other cosine kinds use 300 / 1000. Kind 5 is
        // on its rising half, 2 x 300 / 1000 = 0.6.
        const double expected[] = {1.0, (1.0 - std::cos(P2 * 300 / 1000)) * 0.5, 0.54 - std::cos(P2 * 300 / 1000) * 0.46,
                                   std::cos(2 * P2 * 300 / 1000) * 0.08 + (0.42 - std::cos(P2 * 300 / 1000) * 0.5),
                                   0.35875 - std::cos(P2 * 300.5 / 1001) * 0.48829 + std::cos(2 * P2 * 300.5 / 1001) * 0.14128 -
                                       std::cos(3 * P2 * 300.5 / 1001) * 0.01168,
                                   600.0 / 1000};
        EXPECT_NEAR(ToDouble(w[300]), expected[kind], 1e-15);
    }
    // Beyond the named kinds an integer is the rectangle, at any length.
    EXPECT_EQ(Lines(RunCli({"window", "10", "--length", "20"}).out), std::vector<std::string>(20, "1"));
}

} // namespace
