/*
 * Runs the spectrogram command of sonalyx-cli on small made recordings and checks what it leaves
 * behind: pictures by size, pixels or whole bytes, CSV files by their numbers or text, and
 * failures by exit code, message and the absence of a cut file. The main recording has known tones
 * at known times, so the places where energy must show can be computed; the fixture writes it anew
 * for each test. Exit code 2 stands for a wrong command line, 1 for a job that could not be done.
 * Some tests need outside tools such as flac, taskset or prlimit.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "cli/CliRunner.h"
#include "support/SoundFixtures.h"
#include "support/WaveBuilder.h"

namespace {

using test::Q;
using test::RunCli;

// The low rate puts the top of the spectrum at 4000 Hz. The row spacings, header values and pixel
// positions expected below are worked out from it, so they change with it.
constexpr std::uint32_t kRate = 8000;
const double kPi = std::acos(-1.0);

// 4 s at 8 kHz: 500 Hz in the first half, 2000 Hz in the second, and a 20 ms noise
// burst at 3.05 s.
test::Bytes TonesAndBurst()
{
    // 32000 samples; the tone changes at sample 16000, which is 2 s.
    std::vector<std::int16_t> x(4 * kRate);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double hz = i < x.size() / 2 ? 500.0 : 2000.0;
        x[i] = static_cast<std::int16_t>(std::lround(8000.0 * std::sin(2.0 * kPi * hz * static_cast<double>(i) / kRate)));
    }
    // The seed is fixed, so repeated calls give the same bytes. FilesItCannotReadOrWrite relies on
    // this when it calls the function again to see that the input file is unchanged.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> noise(-20000, 20000);
    // Starts at 24000 + 400 = sample 24400, which is 3.05 s, and lasts 160 samples or 20 ms. The
    // noise replaces the tone instead of being added to it, so no sum can leave the 16-bit range.
    for (std::size_t i = 0; i < 160; ++i)
        x[3 * kRate + kRate / 20 + i] = static_cast<std::int16_t>(noise(random));
    test::WaveSpec spec;
    spec.sampleRate = kRate;
    spec.data = test::Pcm16(x);
    return test::MakeWave(spec);
}

// A spectrogram written as CSV. The first field of a row is its time and the first header field
// that column's name, so frequency row f is found at index f + 1 in both.
struct Csv {
    std::vector<std::string> header;
    std::vector<std::vector<double>> rows;
};

// Reads a file into header and rows. A file that cannot be opened gives an empty result and no
// error, so callers assert the sizes before they index. A data field that is no number makes
// std::stod throw, which gtest reports as a failure.
Csv ReadCsv(const std::string& path)
{
    Csv csv;
    std::ifstream in(path);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, ','))
            fields.push_back(field);
        // The header stays text because its first field is a name; the tests compare or convert
        // the others themselves.
        if (first) {
            csv.header = fields;
            first = false;
            continue;
        }
        std::vector<double> values;
        for (const std::string& f : fields)
            values.push_back(f == "-inf" ? -INFINITY : std::stod(f));
        csv.rows.push_back(values);
    }
    return csv;
}

// Holds the recording and a directory for the outputs. Both are new for each test, so a check that
// a file does not exist cannot be misled by an earlier test.
class SpectrogramCommand : public ::testing::Test {
protected:
    SpectrogramCommand() : wave(TonesAndBurst()) {}
    QString Out(const char* name) const { return Q(dir.file(name)); }

    test::TempDir dir;
    test::TempFile wave;
};

TEST_F(SpectrogramCommand, PictureHasTheAskedSize)
{
    // Takes in the smallest size allowed, 16x16, and the greatest width, 16384. The same output
    // name is used each time, so each run also has to replace the picture before it.
    for (const char* size : {"16x16", "1024x513", "300x1000", "2000x17", "16384x16"}) {
        SCOPED_TRACE(size);
        const QString out = Out("s.png");
        const auto r = RunCli({"spectrogram", Q(wave.path()), "-o", out, "--size", size});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const QStringList wh = QString(size).split('x');
        // A picture that cannot be read gives a null QImage of size 0x0, so this also shows that
        // the PNG is readable.
        EXPECT_EQ(QImage(out).size(), QSize(wh[0].toInt(), wh[1].toInt()));
    }
    const auto svg = RunCli({"spectrogram", Q(wave.path()), "-o", Out("s.svg"), "--size", "400x200"});
    ASSERT_EQ(svg.exitCode, 0) << svg.err;
    // The SVG's size is read from its view box; the PDF below is made without --size and known by
    // its opening mark.
    EXPECT_EQ(QSvgRenderer(Out("s.svg")).viewBox(), QRect(0, 0, 400, 200));
    const auto pdf = RunCli({"spectrogram", Q(wave.path()), "-o", Out("s.pdf")});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err;
    QFile file(Out("s.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF-"));
}

// The default picture: the levels in the perceptual colours between axes on white.
TEST_F(SpectrogramCommand, PictureShowsTheTonesInTheirHalves)
{
    const QString out = Out("s.png");
    ASSERT_EQ(RunCli({"spectrogram", Q(wave.path()), "-o", out, "--size", "460x300"}).exitCode, 0);
    const QImage image(out);
    // The corner lies outside the plot, so it shows the opaque white of the background.
    EXPECT_EQ(image.pixel(0, 0), 0xFFFFFFFFu);
    // The plot is 60..382 across and 26..266 down, 0..4000 Hz bottom to top.
    const auto yOf = [](double hz) { return 265 - static_cast<int>(std::lround(hz / 4000.0 * 239)); };
    // The brightest of the rows next to the tone's own.
    const auto bright = [&image](int x, int y) {
        // Looks at five rows, two on either side, since rounding may put the tone a row away from
        // the computed one. 150 is on the grey scale of 0 to 255.
        int most = 0;
        for (int dy = -2; dy <= 2; ++dy)
            most = std::max(most, qGray(image.pixel(x, y + dy)));
        return most > 150;
    };
    // 500 Hz falls on row 265 - 30 = 235 and 2000 Hz on 265 - 120 = 145. Across, 4 s fill about
    // 322 pixels, so x = 120 is near 0.75 s and x = 330 near 3.35 s, clear of both the change at 2
    // s and the burst at 3.05 s.
    EXPECT_TRUE(bright(120, yOf(500)));
    EXPECT_FALSE(bright(120, yOf(2000)));
    EXPECT_TRUE(bright(330, yOf(2000)));
    EXPECT_FALSE(bright(330, yOf(500)));
}

// On several cores the frame around the plot is painted while the columns are made, the
// levels over it after them: the very bytes of the picture made in one stroke on one core.
TEST_F(SpectrogramCommand, APicturePaintedBesideItsColumnsIsTheOnePaintedAfterThem)
{
    // The CPUs this process may run on. The pinned run below takes the first of them, because
    // taskset fails on a CPU outside the allowed set.
    const std::vector<int> cpus = test::OwnCpus();
    if (cpus.size() < 2)
        GTEST_SKIP() << "one CPU makes every picture in one stroke";
    const std::string flac = dir.file("tones.flac");
    // If ffmpeg cannot make the FLAC file the test goes on: the loop then takes the WAVE in its
    // place and runs it twice.
    const bool haveFlac = test::Ffmpeg(wave.path(), {}, flac);
    const std::vector<QStringList> cases = {
        {"--size", "1024x513"},
        {"--size", "460x300", "--log-freq"},
        {"--size", "300x1000", "--freq-min", "300", "--freq-max", "3500", "--db-range", "-90", "-10"},
        {"--size", "140x77", "--window", "0"},  // labels crowded against the plot
        {"--size", "40x30"},                    // no room for the axes
        {"--size", "2000x80", "--from", "1.5", "--to", "3.25"},
    };
    for (const QStringList& options : cases) {
        for (const std::string& input : {wave.path(), haveFlac ? flac : wave.path()}) {
            SCOPED_TRACE((Q(input) + " " + options.join(' ')).toStdString());
            const QStringList args = QStringList{"spectrogram", Q(input)} + options;
            // taskset binds the program to a single CPU, which gives the picture made in one
            // stroke; the run after it may use all the CPUs allowed to the test.
            const auto one = test::RunProgram("taskset", QStringList{"-c", QString::number(cpus[0]), SONALYX_CLI_PATH} +
                                                             args + QStringList{"-o", Out("one.png")});
            const auto all = RunCli(args + QStringList{"-o", Out("all.png")});
            ASSERT_EQ(one.exitCode, 0) << one.err;
            ASSERT_EQ(all.exitCode, 0) << all.err;
            EXPECT_EQ(all.err, one.err);
            const test::Bytes picture = test::ReadFileBytes(dir.file("one.png"));
            // Keeps two missing or empty files from counting as equal pictures.
            ASSERT_GT(picture.size(), 100u);
            EXPECT_TRUE(test::ReadFileBytes(dir.file("all.png")) == picture);
        }
    }
}

// Each row a time column, each field a frequency; the tones in their halves and the
// burst in its own column.
TEST_F(SpectrogramCommand, CsvPutsTonesInTheirHalvesAndTheBurstInItsColumn)
{
    const std::string out = dir.file("s.csv");
    // 128 samples at 8 kHz give bins 62.5 Hz apart, and 65 rows are just the bins from 0 to 4000
    // Hz, so each row matches one bin. The 4 s over 40 columns make 0.1 s each.
    const auto r = RunCli({"spectrogram", Q(wave.path()), "-o", Q(out), "--size", "40x65", "--length", "128"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Csv csv = ReadCsv(out);
    // The time and 65 frequencies.
    ASSERT_EQ(csv.header.size(), 66u);
    EXPECT_EQ(csv.header[0], "time_s");
    EXPECT_EQ(csv.header[1], "0");
    EXPECT_EQ(csv.header[2], "62.5");
    EXPECT_EQ(csv.header[65], "4000");
    ASSERT_EQ(csv.rows.size(), 40u);

    const int burst = 30;  // 3.05 s in columns of 0.1 s
    // The mean level of each column over rows 50 to 64, that is 3125 to 4000 Hz.
    std::vector<double> high(40);
    for (int c = 0; c < 40; ++c) {
        const std::vector<double>& row = csv.rows[static_cast<std::size_t>(c)];
        ASSERT_EQ(row.size(), 66u);
        // The time given for a column is its start, not its middle.
        EXPECT_NEAR(row[0], c * 0.1, 1e-12);
        // Beyond both tones the burst alone is heard.
        for (int f = 50; f < 65; ++f)
            high[static_cast<std::size_t>(c)] += row[static_cast<std::size_t>(f + 1)] / 15.0;
        // Columns 19 and 20 meet at 2.0 s where the tone changes, and the burst's column holds
        // noise, so none of these need have a single clear tone.
        if (c == 19 || c == 20 || c == burst)
            continue;
        // The search starts behind the time field, and the last subtraction turns the index into a
        // frequency row: row 8 is 500 Hz and row 32 is 2000 Hz. 62.5 is exact in binary, so the
        // products can be compared for equality.
        const auto strongest = std::max_element(row.begin() + 1, row.end()) - row.begin() - 1;
        EXPECT_EQ(static_cast<double>(strongest) * 62.5, c < 20 ? 500.0 : 2000.0) << "column " << c;
    }
    const auto loudest = std::max_element(high.begin(), high.end()) - high.begin();
    EXPECT_EQ(loudest, burst);
    for (int c = 0; c < 40; ++c) {
        // The two neighbours of the burst are left out, since their frames may reach into it. The
        // others must lie at least 20 dB lower.
        if (std::abs(c - burst) > 1) {
            EXPECT_LT(high[static_cast<std::size_t>(c)], high[burst] - 20.0) << "column " << c;
        }
    }
}

// Rows on a log axis: from 10 Hz (or --freq-min) to the top, each a constant ratio above
// the one below it.
TEST_F(SpectrogramCommand, LogFrequencyRowsRunFromTheirFloorByEqualRatios)
{
    const std::string out = dir.file("log.csv");
    // Without --freq-min the floor is 10 Hz; with it, the given 40 Hz.
    for (const auto& [args, lowHz] : {std::pair{QStringList{"--log-freq"}, 10.0},
                                      std::pair{QStringList{"--log-freq", "--freq-min", "40", "--freq-max", "4000"}, 40.0}}) {
        const auto r = RunCli(QStringList{"spectrogram", Q(wave.path()), "-o", Q(out), "--size", "16x17"} + args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const Csv csv = ReadCsv(out);
        ASSERT_EQ(csv.header.size(), 18u);
        const double topHz = args.contains("4000") ? 4000.0 : kRate / 2.0;
        // 17 rows make 16 equal steps in ratio. From 10 to 4000 Hz each row is 400^(1/16), about
        // 1.454 times the one below, and row 8 is 10 * 20 = 200 Hz. From 40 Hz row 8 is 40 * 10 =
        // 400 Hz. Row 16 is the top itself.
        for (int row = 0; row < 17; ++row)
            EXPECT_NEAR(std::stod(csv.header[static_cast<std::size_t>(row) + 1]), lowHz * std::pow(topHz / lowHz, row / 16.0),
                        1e-9 * topHz)
                << row;
    }
    const auto bad = RunCli({"spectrogram", Q(wave.path()), "-o", Q(out), "--log-freq", "--freq-min", "0"});
    // Equal ratios cannot start from zero, so a floor of 0 is refused as a usage error.
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.err, "sonalyx-cli: spectrogram: --freq-min takes a positive number of hertz, not '0'\n");
}

TEST_F(SpectrogramCommand, StretchChannelAndTopFrequency)
{
    // A stereo file has a second channel and no third.
    test::TempFile stereo(test::ToneWave16(kRate, 2, 8000, {{500.0, 8000.0}}), "stereo.wav");
    const std::string out = dir.file("s.csv");
    // One second in 20 columns of 0.05 s: the first starts at 2.5 s, the last at 3.45 s. The 17
    // rows are spread from 0 to the 1000 Hz asked for, which is therefore the last header field.
    auto r = RunCli({"spectrogram", Q(wave.path()), "-o", Q(out), "--size", "20x17", "--from", "2.5", "--to", "3.5",
                     "--freq-max", "1000", "--length", "512"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Csv csv = ReadCsv(out);
    ASSERT_EQ(csv.header.size(), 18u);
    EXPECT_EQ(csv.header[17], "1000");
    ASSERT_EQ(csv.rows.size(), 20u);
    EXPECT_DOUBLE_EQ(csv.rows.front()[0], 2.5);
    EXPECT_DOUBLE_EQ(csv.rows.back()[0], 3.45);

    // The same variable and output file serve again; from here on only the exit code and the
    // message count.
    r = RunCli({"spectrogram", Q(stereo.path()), "-o", Q(out), "--size", "16x16", "--channel", "2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = RunCli({"spectrogram", Q(stereo.path()), "-o", Q(out), "--size", "16x16", "--channel", "3"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("stereo.wav: no channel '3' (the file has 2 channels)"), std::string::npos) << r.err;
    r = RunCli({"spectrogram", Q(wave.path()), "-o", Q(out), "--size", "16x16", "--channel", "side"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no channel 'side' (the file has 1 channel)"), std::string::npos) << r.err;
}

TEST_F(SpectrogramCommand, UsageErrors)
{
    // Arguments after the command's name, and a piece of the message they must bring.
    struct Case {
        QStringList args;
        const char* says;
    };
    const QString in = Q(wave.path());
    const QString png = Out("u.png");
    // The sizes sit one step outside the limits, 15 and 16385. Of the lengths, 255 is odd and 8 is
    // even but too small. A lone -100 lacks the second number, and the pair 0 and -100 is in the
    // wrong order. Near the end are the calls that lack an output or an input.
    const Case cases[] = {
        {{in, "-o", png, "--size", "15x100"}, "--size takes WxH, each 16..16384"},
        {{in, "-o", png, "--size", "100x16385"}, "--size takes WxH, each 16..16384"},
        {{in, "-o", Out("u.csv"), "--size", "8x8"}, "--size takes WxH, each 16..16384"},
        {{in, "-o", png, "--size", "wide"}, "--size takes WxH"},
        {{in, "-o", png, "--length", "255"}, "--length takes an even integer"},
        {{in, "-o", png, "--length", "8"}, "--length takes an even integer"},
        {{in, "-o", png, "--db-range", "-100"}, "--db-range takes two numbers"},
        {{in, "-o", png, "--db-range", "0", "-100"}, "LO below HI"},
        {{in, "-o", png, "--db-range", "x", "0"}, "--db-range takes two numbers"},
        {{in, "-o", png, "--freq-max", "-5"}, "--freq-max takes a positive number"},
        {{in, "-o", png, "--from", "2", "--to", "1"}, "--from must come before --to"},
        {{in, "-o", png, "--from", "-1"}, "--from takes a non-negative number"},
        {{in, "-o", png, "--window", "triangle"}, "unknown window kind"},
        {{in, "-o", Out("u.txt")}, "OUT must end in .png, .svg, .pdf or .csv"},
        {{in}, "give the output file with -o OUT"},
        {{"-o", png}, "give exactly one FILE"},
        {{in, "-o", png, "--channel", "0"}, "--channel takes left, right, mid, side or a channel number"},
    };
    for (const Case& c : cases) {
        const auto r = RunCli(QStringList{"spectrogram"} + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString() << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // A refused command must not have begun its output. This works because the run that does
        // write this file comes after the loop.
        EXPECT_FALSE(QFile::exists(png));
    }
    // Negative levels are values, not options.
    const auto r = RunCli({"spectrogram", in, "-o", png, "--db-range", "-90", "-10"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// What render refuses is refused here too, and a failed write leaves the old file.
TEST_F(SpectrogramCommand, FilesItCannotReadOrWrite)
{
    const std::string out = dir.file("old.png");
    ASSERT_EQ(RunCli({"spectrogram", Q(wave.path()), "-o", Q(out)}).exitCode, 0);
    const std::string before = test::detail::ReadWhole(out);
    // The first picture must be well above the 2048 bytes allowed next, so that a picture of the
    // same size runs into the limit.
    ASSERT_GT(before.size(), 4096u);

    test::CliEnvironment limited;
    // Applies to the runs that are given this environment; the others write without a limit.
    limited.fileSizeLimit = 2048;
    auto r = RunCli({"spectrogram", Q(wave.path()), "-o", Q(out), "--window", "0"}, limited);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("old.png: File too large"), std::string::npos) << r.err;
    // The old picture must still be there byte for byte, so a failed write may neither cut it nor
    // replace it.
    EXPECT_EQ(test::detail::ReadWhole(out), before);
    r = RunCli({"spectrogram", Q(wave.path()), "-o", Q(dir.file("big.csv"))}, limited);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Where there was no file before, the failed write must not leave a partial one.
    EXPECT_FALSE(QFile::exists(Q(dir.file("big.csv"))));

    // A device is written in place: a full one is a failure.
    if (QFile::exists("/dev/full")) {
        ASSERT_EQ(::symlink("/dev/full", dir.file("full.png").c_str()), 0);
        r = RunCli({"spectrogram", Q(wave.path()), "-o", Q(dir.file("full.png"))});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
    // The loader goes by the content: a recording may carry a picture's name.
    ASSERT_EQ(::symlink(wave.path().c_str(), dir.file("take.png").c_str()), 0);
    r = RunCli({"spectrogram", Q(dir.file("take.png")), "-o", Q(wave.path())});
    EXPECT_EQ(r.exitCode, 2);
    // The output path differs from the input path as text, yet both lead to one file. The command
    // must notice this through the link, or it would write the picture over the recording.
    r = RunCli({"spectrogram", Q(wave.path()), "-o", Q(dir.file("take.png"))});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("is the input file"), std::string::npos) << r.err;
    // After both attempts the recording must still hold the bytes it was made from.
    EXPECT_EQ(test::ReadFileBytes(wave.path()), TonesAndBurst());

    test::TempFile text(test::Bytes{'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'}, "text.wav");
    r = RunCli({"spectrogram", Q(text.path()), "-o", Q(dir.file("t.png"))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("text.wav: "), std::string::npos) << r.err;
    r = RunCli({"spectrogram", Q(dir.file("missing.wav")), "-o", Q(dir.file("t.png"))});
    EXPECT_EQ(r.exitCode, 1);
    // Checked once for the two runs above, neither of which may have created the picture.
    EXPECT_FALSE(QFile::exists(Q(dir.file("t.png"))));
}

// Memory the process may not have is a failure told, not a kill or a cut file.
TEST_F(SpectrogramCommand, PictureBeyondTheMemoryLimitIsAFailureTold)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory: no address-space limit lets it start";
#endif
    // 16384 * 16384 is 268,435,456 points; at 4 bytes a pixel that is 1,073,741,824 bytes, beyond
    // the 700,000,000 allowed. Both the picture and the CSV must fail with the message and leave
    // no file.
    for (const char* name : {"huge.png", "huge.csv"}) {
        const auto r = test::RunProgram("prlimit", {"--as=700000000", SONALYX_CLI_PATH, "spectrogram", Q(wave.path()),
                                                    "-o", Q(dir.file(name)), "--size", "16384x16384"});
        EXPECT_EQ(r.exitCode, 1) << name << ": " << r.err;
        EXPECT_NE(r.err.find("not enough memory"), std::string::npos) << r.err;
        EXPECT_FALSE(QFile::exists(Q(dir.file(name))));
    }
    // The same picture of a size that fits is made with the same limit: the helper
    // threads' memory does not push it over.
    const auto r = test::RunProgram("prlimit", {"--as=1500000000", SONALYX_CLI_PATH, "spectrogram", Q(wave.path()),
                                                "-o", Q(dir.file("fits.png")), "--size", "4096x4096"});
    // At 4 bytes a pixel this picture takes 67,108,864 bytes. The limit counts reserved address
    // space and not just memory in use, so the stacks and heaps of threads weigh on it too.
    EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Another sound file is its WAVE's spectrogram, any channel of it; the right channel
// of a stereo file is its own.
TEST_F(SpectrogramCommand, FlacIsTheSpectrogramOfItsWaveInEveryChannel)
{
    const std::string wav = dir.file("pair.wav");
    const std::string flac = dir.file("pair.flac");
    // Two seconds of stereo at 8 kHz.
    test::WriteBytes(wav, test::ToneWave(16, 2, 16000, 8000));
    if (!test::RunTool("flac", {"-s", "-f", wav, "-o", flac}))
        GTEST_SKIP() << "flac is not installed";
    // Keeps the CSV of the first pass. The right and mid channels must differ from it: without
    // that, a command that ignored --channel would pass, as both files would still agree.
    std::string left;
    for (const char* channel : {"left", "right", "mid"}) {
        SCOPED_TRACE(channel);
        const auto a = RunCli({"spectrogram", Q(wav), "-o", Out("a.csv"), "--size", "16x33", "--channel", channel});
        const auto b = RunCli({"spectrogram", Q(flac), "-o", Out("b.csv"), "--size", "16x33", "--channel", channel});
        ASSERT_EQ(a.exitCode, 0) << a.err;
        ASSERT_EQ(b.exitCode, 0) << b.err;
        const std::string fromWave = test::detail::ReadWhole(dir.file("a.csv"));
        EXPECT_EQ(test::detail::ReadWhole(dir.file("b.csv")), fromWave);
        if (left.empty())
            left = fromWave;
        else
            EXPECT_NE(fromWave, left);
    }
}

// A file shorter than one frame gives a picture of what it holds.
TEST_F(SpectrogramCommand, FileShorterThanOneFrame)
{
    // 100 samples at 8 kHz are 12.5 ms, less than a tenth of the 1024-sample frame asked for
    // below.
    test::TempFile tiny(test::ToneWave16(kRate, 1, 100, {{1000.0, 20000.0}}), "tiny.wav");
    const std::string out = dir.file("t.csv");
    const auto r = RunCli({"spectrogram", Q(tiny.path()), "-o", Q(out), "--size", "16x17", "--length", "1024"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Csv csv = ReadCsv(out);
    // The columns asked for are written in full, though each stands for just 100 / 16 = 6.25
    // samples.
    ASSERT_EQ(csv.rows.size(), 16u);
    for (const std::vector<double>& row : csv.rows) {
        const auto strongest = std::max_element(row.begin() + 1, row.end()) - row.begin() - 1;
        // 17 rows from 0 to 4000 Hz lie 250 Hz apart, so the 1000 Hz tone must be strongest in row
        // 4, in the first and last columns as well as in the middle.
        EXPECT_EQ(strongest * 250, 1000);
    }
}

} // namespace
