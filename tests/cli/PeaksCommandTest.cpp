/*
 * Runs the command-line program on synthetic WAVE files and checks the tones that `peaks` reports
 * against the sines the files were built from. The tests write a wave to a temporary file, call
 * RunCli and read the output as JSON through ParseArray or as table rows through Lines. Bin levels
 * are compared with the `spectrum` command on the same frame, so the two commands must agree. Exit
 * code 2 stands for a usage error, 1 for a file or output that failed. The last test also runs
 * `measure`, which gives the same warnings about a span's ends.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cmath>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliRunner.h"
#include "support/WaveBuilder.h"

namespace {

using test::Lines;
using test::Q;
using test::RunCli;

// ASSERT cannot be used in a function that returns a value, so a broken document only records a
// failure and comes back as an empty array. Callers must assert the size before they index it.
QJsonArray ParseArray(const std::string& out)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
    EXPECT_TRUE(doc.isArray()) << out;
    return doc.array();
}

// The dbfs column of `spectrum` at a bin.
double SpectrumDbfs(const std::string& path, const char* window, int bin)
{
    const auto lines = Lines(RunCli({"spectrum", Q(path), "--window", window, "--pos", "0"}).out);
    EXPECT_GT(lines.size(), static_cast<std::size_t>(bin + 1));
    std::istringstream row(lines.at(static_cast<std::size_t>(bin + 1)));
    std::string cell;
    for (int i = 0; i < 4; ++i)
        std::getline(row, cell, ',');
    return std::stod(cell);
}

TEST(CliPeaks, JsonOfTwoKnownTonesStrongestFirst)
{
    // Sines from sample 0 at 8000 Hz: a strong one at 1234.5 Hz (bin 39.5, half-way
    // between bins) and one 20 dB weaker at 1500 Hz.
    const double pi = std::acos(-1.0);
    // The weak tone is given first, so the strongest-first order of the result cannot come from
    // the input.
    test::TempFile file(test::ToneWave16(8000, 2, 8000, {{1500.0, 1000.0}, {1234.5, 10000.0}}));
    for (const char* window : {"rectangle", "hanning", "blackman-harris"}) {
        SCOPED_TRACE(window);
        const auto r = RunCli({"peaks", Q(file.path()), "--window", window, "--pos", "0", "--count", "2", "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const QJsonArray tones = ParseArray(r.out);
        ASSERT_EQ(tones.size(), 2);
        const std::set<QString> keys = {"frequency_hz", "level_dbfs", "amplitude", "phase_rad",
                                        "bin", "bin_frequency_hz", "bin_level_dbfs", "snr_db"};
        // 31.25 Hz, which a double holds exactly; that is why bin * hzPerBin can be compared
        // without a tolerance below.
        const double hzPerBin = 8000.0 / 256;
        const struct {
            double hz, amplitude;
        } truth[] = {{1234.5, 10000.0}, {1500.0, 1000.0}};
        for (int i = 0; i < 2; ++i) {
            const QJsonObject t = tones[i].toObject();
            const QStringList k = t.keys();
            EXPECT_EQ(std::set<QString>(k.begin(), k.end()), keys);
            // Within 0.3125 Hz. The nearest bin to the strong tone, 40 at 1250 Hz, is 15.5 Hz off,
            // so a bin's own frequency would not pass.
            EXPECT_NEAR(t["frequency_hz"].toDouble(), truth[i].hz, 0.01 * hzPerBin);
            // 1.16 % of the amplitude is 0.1 dB, the tolerance of the level on the next line: 20 *
            // log10(1.0116) = 0.1.
            EXPECT_NEAR(t["amplitude"].toDouble(), truth[i].amplitude, truth[i].amplitude * 0.0116);
            EXPECT_NEAR(t["level_dbfs"].toDouble(), 20 * std::log10(truth[i].amplitude / 32768), 0.1);
            // The level is worked out again from the printed amplitude, so rounding either field
            // in the output would show here.
            EXPECT_NEAR(t["level_dbfs"].toDouble(), 20 * std::log10(t["amplitude"].toDouble() / 32768), 1e-12);
            // sin(x) is the cosine a quarter turn late; the frame starts at sample 0.
            EXPECT_NEAR(std::remainder(t["phase_rad"].toDouble() + pi / 2, 2 * pi), 0.0, 0.01);
            // 1234.5 / 31.25 = 39.504, so bins 39 and 40 are both less than one bin away and
            // either may be the strongest.
            const int bin = t["bin"].toInt();
            EXPECT_LE(std::fabs(bin - truth[i].hz / hzPerBin), 1.0);
            EXPECT_EQ(t["bin_frequency_hz"].toDouble(), bin * hzPerBin);
            EXPECT_EQ(t["bin_level_dbfs"].toDouble(), SpectrumDbfs(file.path(), window, bin));
        }
    }
}

TEST(CliPeaks, TableByDefaultAndShorterListsForSilence)
{
    test::TempFile tone(test::ToneWave16(44100, 1, 4410, {{1000.0, 3000.0}}));
    const auto r = RunCli({"peaks", Q(tone.path()), "--window", "hann"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2u);  // a header and the one tone asked for by default
    EXPECT_EQ(lines[0].find("frequency_hz"), lines[0].find_first_not_of(' '));
    std::istringstream row(lines[1]);
    double hz = 0.0, dbfs = 0.0;
    row >> hz >> dbfs;
    EXPECT_NEAR(hz, 1000.0, 0.01 * 44100 / 256);
    EXPECT_NEAR(dbfs, 20 * std::log10(3000.0 / 32768), 0.1);

    // 0x80 is the midpoint of unsigned 8-bit WAVE samples, so these bytes are pure silence.
    // Finding fewer tones than --count asks for is no error: JSON gives an empty array and the
    // table just its header, both with exit code 0.
    test::WaveSpec s;
    s.bitsPerSample = 8;
    s.data = test::Bytes(1000, 0x80);
    test::TempFile silent(test::MakeWave(s));
    const auto json = RunCli({"peaks", Q(silent.path()), "--count", "3", "--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out, "[]\n");
    const auto table = RunCli({"peaks", Q(silent.path())});
    EXPECT_EQ(table.exitCode, 0);
    EXPECT_EQ(Lines(table.out).size(), 1u);
}

TEST(CliPeaks, BadOptionsAndFiles)
{
    test::TempFile tone(test::ToneWave16(8000, 1, 1000, {{500.0, 3000.0}}));
    // Zero, negative, not a number, too large, fractional and empty: each must leave standard
    // output empty and name the option in its message.
    for (const char* count : {"0", "-1", "x", "65", "2.5", ""}) {
        const auto r = RunCli({"peaks", Q(tone.path()), "--count", count});
        EXPECT_EQ(r.exitCode, 2) << count;
        EXPECT_NE(r.err.find("--count"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_EQ(RunCli({"peaks", Q(tone.path()), "--window", "triangle"}).exitCode, 2);
    EXPECT_EQ(RunCli({"peaks", Q(tone.path()), "--pos", "101"}).exitCode, 2);
    EXPECT_EQ(RunCli({"peaks"}).exitCode, 2);
    EXPECT_EQ(RunCli({"peaks", Q(tone.path()), Q(tone.path())}).exitCode, 2);
    const auto missing = RunCli({"peaks", Q(tone.dir() + "/nope.wav")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("nope.wav"), std::string::npos);

    // A full disk is a failure, not a cut table reported as success.
    QProcess p;
    // /dev/full is a Linux device on which writes fail with ENOSPC. QProcess is used directly
    // because the output has to go to that device.
    p.setStandardOutputFile("/dev/full");
    p.start(QString::fromUtf8(SONALYX_CLI_PATH), {"peaks", Q(tone.path()), "--count", "4", "--json"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_NE(p.readAllStandardError().indexOf("sonalyx-cli: standard output: No space left on device"), -1);
}

TEST(CliPeaks, LongFramesAndSpans)
{
    // Two sines at 48 kHz: a thousandth of a bin and a hundredth of a dB at any length;
    // over a span, each frame fitted, the median of each tone and a spread near zero.
    test::TempFile file(test::ToneWave16(48000, 1, 96000, {{1234.567, 12000.0}, {7777.7, 300.0}}));
    // A span counts the frames that fit in it whole. (96000 - 2048) / 1024 is 91 in integers, plus
    // the first frame makes 92. The hop is 1024 in both span rows: half of 2048 by default, and a
    // quarter of 4096 with --overlap 0.75, which gives 42 + 1 = 43.
    const struct {
        QStringList options;
        int length;
        int frames;  // 0: one frame
    } cases[] = {
        {{"--length", "1000", "--window", "hamming", "--at", "0.5"}, 1000, 0},
        {{"--length", "4096", "--window", "hann"}, 4096, 0},
        {{"--length", "65536", "--window", "blackman-harris", "--at-sample", "7"}, 65536, 0},
        {{"--length", "2048", "--window", "blackman", "--whole"}, 2048, (96000 - 2048) / 1024 + 1},
        {{"--length", "4096", "--window", "hann", "--from", "0.5", "--to", "1.5", "--overlap", "0.75"}, 4096,
         (48000 - 4096) / 1024 + 1},
    };
    const double truth[][2] = {{1234.567, 20 * std::log10(12000.0 / 32768)}, {7777.7, 20 * std::log10(300.0 / 32768)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        QStringList args = {"peaks", Q(file.path()), "--count", "2", "--json"};
        args << c.options;
        const auto r = RunCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const QJsonArray tones = ParseArray(r.out);
        ASSERT_EQ(tones.size(), 2);
        // 48 Hz at length 1000 but 0.73 Hz at 65536, so the frequency tolerance below shrinks with
        // the frame's length.
        const double binHz = 48000.0 / c.length;
        for (int i = 0; i < 2; ++i) {
            const QJsonObject t = tones[i].toObject();
            EXPECT_NEAR(t["frequency_hz"].toDouble(), truth[i][0], 0.001 * binHz);
            EXPECT_NEAR(t["level_dbfs"].toDouble(), truth[i][1], 0.01);
            EXPECT_GT(t["snr_db"].toDouble(), 40.0);
            if (c.frames == 0) {
                // The bin's level is the one `spectrum` gives for the same frame.
                QStringList spectrum = {"spectrum", Q(file.path())};
                spectrum << c.options;
                const auto rows = Lines(RunCli(spectrum).out);
                const int bin = t["bin"].toInt();
                ASSERT_GT(rows.size(), static_cast<std::size_t>(bin + 1));
                std::istringstream row(rows[static_cast<std::size_t>(bin + 1)]);
                std::string cell;
                // The level is the third column with these options, while SpectrumDbfs reads the
                // fourth of the table that --pos gives.
                for (int k = 0; k < 3; ++k)
                    std::getline(row, cell, ',');
                EXPECT_NEAR(t["bin_level_dbfs"].toDouble(), std::stod(cell), 1e-9);
            }
            // These fields belong to a span: the exact key set in the first test shows that a
            // single --pos frame has none of them.
            if (c.frames > 0) {
                EXPECT_EQ(t["frames"].toInt(), c.frames);
                EXPECT_LT(t["frequency_spread_hz"].toDouble(), 0.001 * binHz);
                EXPECT_LT(t["level_spread_db"].toDouble(), 0.01);
            }
        }
    }
    const auto average = RunCli({"peaks", Q(file.path()), "--whole", "--average", "max"});
    EXPECT_EQ(average.exitCode, 2);
    EXPECT_NE(average.err.find("--average"), std::string::npos);
}

} // namespace

namespace {

// A mono sine of amplitude over full scale near 1000 Hz, 8000 Hz, in a format: integers of
// bits (formatTag 1) or 32-bit float (formatTag 3), written as the format holds it.
test::Bytes SineWave(std::uint16_t formatTag, std::uint16_t bits, double amplitude)
{
    const double pi = std::acos(-1.0);
    std::vector<double> x(4000);
    for (std::size_t n = 0; n < x.size(); ++n)
        x[n] = amplitude * std::sin(2.0 * pi * 1000.3 * static_cast<double>(n) / 8000.0);
    if (formatTag == 3)
        return test::FloatWave32(8000, x);
    test::WaveSpec spec;
    spec.sampleRate = 8000;
    spec.bitsPerSample = bits;
    // 32768 for 16 bits. An amplitude of 1.0 could round to 32768 at its crest, one above the
    // highest 16-bit value, and its bytes would then read as -32768, so callers must stay below
    // full scale.
    const double fullScale = std::ldexp(1.0, bits - 1);
    for (const double v : x) {
        // The unsigned cast keeps the two's complement bits of negative values, and the shifts
        // then take the bytes low end first: -16384 in 16 bits becomes 00 C0.
        const auto q = static_cast<std::uint64_t>(std::llround(v * fullScale));
        for (int b = 0; b < bits / 8; ++b)
            spec.data.push_back(static_cast<unsigned char>(q >> (8 * b)));
    }
    return test::MakeWave(spec);
}

} // namespace

TEST(CliPeaks, AmplitudeIsInTheFilesOwnSampleUnits)
{
    // Half of full scale: 16384 in 16 bits, 2^22 in 24, 2^30 in 32, 0.5 in float (not the
    // 8-bit scale of 64 that wider and float samples arrive on).
    const struct {
        std::uint16_t formatTag, bits;
        double fullScale;
    } formats[] = {{1, 16, 32768.0}, {1, 24, 8388608.0}, {1, 32, 2147483648.0}, {3, 32, 1.0}};
    for (const auto& f : formats) {
        SCOPED_TRACE(testing::Message() << "tag " << f.formatTag << ", " << f.bits << " bits");
        test::TempFile file(SineWave(f.formatTag, f.bits, 0.5));
        for (const bool json : {true, false}) {
            QStringList args = {"peaks", Q(file.path()), "--window", "hanning", "--length", "1024"};
            if (json)
                args << "--json";
            const auto r = RunCli(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            double amplitude = 0.0, level = 0.0;
            if (json) {
                const QJsonArray tones = ParseArray(r.out);
                ASSERT_EQ(tones.size(), 1);
                amplitude = tones[0].toObject()["amplitude"].toDouble();
                level = tones[0].toObject()["level_dbfs"].toDouble();
            } else {
                const auto lines = Lines(r.out);
                ASSERT_EQ(lines.size(), 2u) << r.out;
                std::istringstream row(lines[1]);
                double hz = 0.0;
                row >> hz >> level >> amplitude;
            }
            // Dividing by full scale lets one tolerance serve the four formats: 1e-4 is about 3.3
            // steps of 16 bits and 839 steps of 24. The level is relative to full scale already,
            // -6.02 dB in each.
            EXPECT_NEAR(amplitude / f.fullScale, 0.5, 1e-4) << amplitude;
            EXPECT_NEAR(level, 20 * std::log10(0.5), 1e-3);
        }
    }
}

TEST(CliPeaks, SpanCommandsWarnOfSilentOrFadingEnds)
{
    // Six seconds of a steady 1 kHz tone at 48 kHz, 16-bit: with 0.85 s of codec padding
    // (zeros) at its end, with a half-second fade-in, or as it is. The warning names the
    // end and the option that leaves it out; following it, or a steady span, warns of nothing.
    const double pi = std::acos(-1.0);
    const auto make = [&](int kind) {
        std::vector<std::int16_t> samples(6 * 48000);
        for (std::size_t n = 0; n < samples.size(); ++n) {
            double gain = 1.0;
            // 40800 / 48000 = 0.85 s, so the silence begins at 5.150 s, as the warning says.
            if (kind == 1 && n >= samples.size() - 40800)
                gain = 0.0;
            // The ramp lasts 0.5 s, yet the warning is expected to cover just the first 0.350 s:
            // from there on the gain is at least 0.7, within about 3.1 dB of the steady tone.
            if (kind == 2 && n < 24000)
                gain = static_cast<double>(n) / 24000.0;
            samples[n] = static_cast<std::int16_t>(std::lround(gain * 16000.0 * std::sin(2.0 * pi * 1000.0 * static_cast<double>(n) / 48000.0)));
        }
        test::WaveSpec spec;
        spec.sampleRate = 48000;
        spec.data = test::Pcm16(samples);
        return test::MakeWave(spec);
    };
    const struct {
        int kind;
        const char* warning;  // empty: none
        const char* cut;
    } cases[] = {
        {0, "", ""},
        {1, "warning: the span's last 0.850 s (5.150 to 6.000 s) are silent", "--to"},
        {2, "warning: the span's first 0.350 s (0.000 to 0.350 s) are not steady", "--from"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        test::TempFile file(make(c.kind));
        for (const char* command : {"measure", "peaks"}) {
            const auto r = RunCli({command, Q(file.path()), "--whole", "--length", "4096"});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            if (*c.warning == '\0') {
                EXPECT_EQ(r.err, "") << command;
                continue;
            }
            EXPECT_NE(r.err.find(file.path() + ": " + c.warning), std::string::npos) << command << ": " << r.err;
            // The option the warning gives leaves the end out, and with it the warning.
            const std::size_t at = r.err.find(c.cut);
            ASSERT_NE(at, std::string::npos) << r.err;
            // The number stays a string, so the second run gets it exactly as the warning printed
            // it; a value rounded into the bad stretch could bring the warning back.
            std::istringstream advice(r.err.substr(at));
            std::string option, seconds;
            advice >> option >> seconds;
            const auto cut = RunCli({command, Q(file.path()), QString::fromStdString(option), QString::fromStdString(seconds),
                                     "--length", "4096"});
            ASSERT_EQ(cut.exitCode, 0) << cut.err;
            EXPECT_EQ(cut.err, "") << command << " " << option << " " << seconds;
        }
    }
}
