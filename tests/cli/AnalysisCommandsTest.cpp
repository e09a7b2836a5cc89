/*
 * Runs the built command-line program on small generated WAVE files and checks what info, window
 * and spectrum print and how they exit. Status 0 means success, 1 a file that could not be loaded
 * and 2 arguments that were refused. The expected numbers follow from the samples and header
 * fields each test sets, so a change to a generated file means working them out again.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <sstream>
#include <vector>

#include "cli/CliRunner.h"
#include "support/WaveBuilder.h"

namespace {

using test::Lines;
using test::Q;
using test::RunCli;

// An empty cell after a final comma is dropped, and an empty line gives no cells, so callers that
// index the result rely on complete rows.
std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');)
        cells.push_back(cell);
    return cells;
}

TEST(CliInfo, JsonHoldsTheRecordAfterALoad)
{
    test::WaveSpec s;
    s.channels = 2;
    s.sampleRate = 22050;
    s.bitsPerSample = 16;
    // 88200 bytes at 4 bytes a frame are 22050 frames, one second at 22050 Hz.
    s.data = test::Bytes(88200, 0);
    test::TempFile file(test::MakeWave(s));
    const auto r = RunCli({"info", Q(file.path()), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_EQ(o["channels"].toInt(), 2);
    EXPECT_EQ(o["sample_rate"].toInt(), 22050);
    EXPECT_EQ(o["bits_per_sample"].toInt(), 16);
    EXPECT_EQ(o["block_align"].toInt(), 4);
    EXPECT_EQ(o["byte_rate"].toInt(), 88200);
    // The RIFF size leaves out its own 8-byte header: 4 for the WAVE tag, 24 for the format chunk,
    // 8 for the data chunk's header and 88200 of data make 88236.
    EXPECT_EQ(o["riff_size"].toInt(), 88236);
    EXPECT_EQ(o["data_bytes"].toInt(), 88200);
    EXPECT_EQ(o["bytes_per_sample"].toInt(), 2);
    EXPECT_EQ(o["frames"].toInt(), 22050);
    EXPECT_EQ(o["duration_s"].toDouble(), 1.0);
}

TEST(CliInfo, ExitStatusesAndMessages)
{
    // The file opens, but a channel count of 0 is refused; the message must name both the file and
    // the value.
    test::WaveSpec bad;
    bad.channels = 0;
    bad.data = {1, 0};
    test::TempFile refused(test::MakeWave(bad), "bad.wav");

    const auto missing = RunCli({"info", Q(refused.dir() + "/nope.wav")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("nope.wav"), std::string::npos);

    const auto r = RunCli({"info", Q(refused.path())});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("bad.wav"), std::string::npos);
    EXPECT_NE(r.err.find("channels = 0"), std::string::npos);
    // One newline means the whole refusal is a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);

    // No file, an unknown command, an unknown option and no arguments at all are usage errors. The
    // file given with --bogus would itself end in status 1, so the 2 shows that the option error
    // wins.
    EXPECT_EQ(RunCli({"info"}).exitCode, 2);
    EXPECT_EQ(RunCli({"nonsense"}).exitCode, 2);
    EXPECT_EQ(RunCli({"info", Q(refused.path()), "--bogus"}).exitCode, 2);
    EXPECT_EQ(RunCli({}).exitCode, 2);
}

TEST(CliWindow, CoefficientsWith17Digits)
{
    const auto hamming = Lines(RunCli({"window", "hamming"}).out);
    ASSERT_EQ(hamming.size(), 256u);
    // Hamming's first coefficient is 0.54 - 0.46. Seventeen significant digits identify a double
    // exactly, so the rounding residue shows.
    EXPECT_EQ(hamming[0], "0.080000000000000016");
    EXPECT_EQ(Lines(RunCli({"window", "2"}).out), hamming);

    const auto blackman = Lines(RunCli({"window", "blackman"}).out);
    // On paper 0.42 - 0.5 + 0.08 is zero; in doubles it leaves -2^-56, and the printed text must
    // carry even that.
    EXPECT_EQ(std::stod(blackman[0]), -std::ldexp(1.0, -56));
    // Names and numbers choose the same kinds; other integers are the rectangle.
    EXPECT_EQ(Lines(RunCli({"window", "hann"}).out), Lines(RunCli({"window", "1"}).out));
    EXPECT_EQ(Lines(RunCli({"window", "blackman-harris"}).out), Lines(RunCli({"window", "4"}).out));
    // The triangle rises by 2/255 a step over 256 points.
    EXPECT_EQ(Lines(RunCli({"window", "bartlett"}).out)[1], "0.0078431372549019607");
    EXPECT_EQ(Lines(RunCli({"window", "17"}).out), std::vector<std::string>(256, "1"));
    // An unknown name is an error, unlike the unknown number 17 above.
    EXPECT_EQ(RunCli({"window", "triangle"}).exitCode, 2);
}

TEST(CliSpectrum, CsvOfTheAnalysedFrame)
{
    // A full-scale-ish sine on bin 8 of a 16-bit file at 8000 Hz.
    const std::int32_t frames = 4000;
    // The samples start as zeros, so the half the loop does not fill stays silent.
    std::vector<std::int16_t> samples(frames);
    const double pi = std::acos(-1.0);
    for (std::int32_t n = 0; n < frames / 2; ++n)  // the second half is silent
        samples[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(std::lround(16384 * std::sin(2 * pi * 8 * n / 256.0)));
    test::WaveSpec s;
    s.sampleRate = 8000;
    s.data = test::Pcm16(samples);
    test::TempFile file(test::MakeWave(s));

    const auto r = RunCli({"spectrum", Q(file.path()), "--window", "hanning", "--pos", "0"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(r.out);
    // A heading and 256 bins; bin k is on line k + 1.
    ASSERT_EQ(lines.size(), 257u);
    EXPECT_EQ(lines[0], "bin,frequency_hz,magnitude,dbfs");
    const auto bin8 = Split(lines[9]);
    ASSERT_EQ(bin8.size(), 4u);
    EXPECT_EQ(bin8[0], "8");
    // Bins are 8000 / 256 = 31.25 Hz apart, so bin 8 lies at 250 Hz.
    EXPECT_EQ(std::stod(bin8[1]), 250.0);
    // Hann's coherent gain about halves the peak: 16384 * 128 * 0.5 = 1048576, about -18 dBFS.
    EXPECT_NEAR(std::stod(bin8[2]), 1048576.0, 1048576.0 * 0.01);
    // The level divides the magnitude by the 256 points and by 16-bit full scale: 1048576 / 256 /
    // 32768 = 0.125, or -18.06 dB.
    EXPECT_NEAR(std::stod(bin8[3]), 20 * std::log10(std::stod(bin8[2]) / 256 / 32768), 1e-9);
    EXPECT_NEAR(std::stod(bin8[3]), -18.06, 0.1);

    // The last frame lies in the silent half.
    const auto last = Lines(RunCli({"spectrum", Q(file.path()), "--pos", "100"}).out);
    ASSERT_EQ(last.size(), 257u);
    EXPECT_EQ(Split(last[9])[2], "0");
    // 100 was accepted above; 101 is out of range and x is no number, and both count as usage
    // errors.
    EXPECT_EQ(RunCli({"spectrum", Q(file.path()), "--pos", "101"}).exitCode, 2);
    EXPECT_EQ(RunCli({"spectrum", Q(file.path()), "--pos", "x"}).exitCode, 2);
}

TEST(CliSpectrum, ZeroMagnitudeIsMinusInfinityAnd8BitUses128)
{
    test::WaveSpec s;
    s.bitsPerSample = 8;
    // 0x80 is the zero level of unsigned 8-bit samples, so every magnitude is 0 and its logarithm
    // minus infinity.
    s.data = test::Bytes(300, 0x80);  // silence
    test::TempFile silent(test::MakeWave(s));
    const auto lines = Lines(RunCli({"spectrum", Q(silent.path())}).out);
    ASSERT_EQ(lines.size(), 257u);
    EXPECT_EQ(Split(lines[1])[3], "-inf");

    s.data = test::Bytes(300, 0x81);  // constant +1: bin 0 = 256 under the rectangle
    test::TempFile constant(test::MakeWave(s));
    const auto c = Lines(RunCli({"spectrum", Q(constant.path())}).out);
    EXPECT_EQ(Split(c[1])[2], "256");
    // 256 / 256 points / 128 gives 1/128, about -42.1 dB; with the 16-bit reference of 32768 it
    // would be far lower.
    EXPECT_NEAR(std::stod(Split(c[1])[3]), 20 * std::log10(1.0 / 128), 1e-12);
}

} // namespace
