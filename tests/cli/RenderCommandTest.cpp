/*
 * Runs the `render` command on a wave holding one sine and checks the picture it writes, by single
 * pixels for PNG and by searching the bytes for PDF and SVG. The RenderCommand fixture gives each
 * test its own wave and output folder. TopRowOf and ColumnsOf find where a colour lies, so the
 * trace can be compared with a position worked out from the tone's frequency and level.
 * ExpectRefused covers options that must fail with an exact message and leave no file. Exit code 2
 * means a usage error, 1 a file that could not be read or written.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <cmath>
#include <vector>

#include "cli/CliRunner.h"
#include "support/WaveBuilder.h"

namespace {

using test::Q;
using test::RunCli;

// QRgb is laid out as 0xAARRGGBB. Pixels are compared for equality, so a blended edge pixel counts
// as none of these colours.
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGrey = 0xFF646464;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;

// A full-scale sine on bin 16 (2756.25 Hz at 44100 Hz): its level is -6.02 dB, so the
// trace's highest points are row 100 + 6 at x = 60 + 2 * 16 and at the mirror bin 240.
class RenderCommand : public ::testing::Test {
protected:
    RenderCommand() : wave(test::ToneWave16(44100, 1, 44100, {{16 * 44100.0 / 256, 32767.0}})) {}

    QString Out(const char* name) const { return Q(dir.file(name)); }

    // Each row's options beside the wave are a usage error with its message, writing nothing.
    struct RefusedRow {
        QStringList args;
        const char* error;
    };
    void ExpectRefused(std::initializer_list<RefusedRow> rows) const
    {
        // The rows share one output name, so a file left by one row makes the rows after it fail
        // too.
        for (const RefusedRow& row : rows) {
            const QString bad = Out("bad.png");
            const auto e = RunCli(QStringList{"render", Q(wave.path()), "-o", bad} + row.args);
            EXPECT_EQ(e.exitCode, 2) << row.error;
            EXPECT_EQ(e.err, row.error);
            EXPECT_FALSE(QFile::exists(bad));
        }
    }

    test::TempDir dir;
    test::TempFile wave;
};

// Scans from the top, so the result is the highest row that holds the colour, or -1 if it occurs
// nowhere; the idle-screen test relies on that -1.
int TopRowOf(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                return y;
    return -1;
}

std::vector<int> ColumnsOf(const QImage& image, int row, QRgb colour)
{
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, row) == colour)
            columns.push_back(x);
    return columns;
}

TEST_F(RenderCommand, PngShowsTheRedTraceWhereTheModelPutsIt)
{
    const QString out = Out("plot.png");
    const auto r = RunCli({"render", Q(wave.path()), "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QImage image(out);
    // A file that cannot be loaded gives a null QImage of size 0x0, so this also stops the test
    // before pixels are read.
    ASSERT_EQ(image.size(), QSize(640, 300));
    EXPECT_EQ(image.pixel(0, 0), kWhite);
    EXPECT_EQ(image.pixel(639, 299), kWhite);

    EXPECT_EQ(TopRowOf(image, kRed), 106);
    const std::vector<int> peakColumns = ColumnsOf(image, 106, kRed);
    EXPECT_EQ(peakColumns, (std::vector<int>{92, 540}));
    EXPECT_EQ(image.pixel(60, 150), kBlack);  // the frame's left edge
    int grey = 0;                              // a dotted grid row between two verticals
    // Of the 48 columns from 62 to 109 about half should be grey. A solid line would give 48 and a
    // missing one 0; the range of 20 to 28 leaves room for where the dots start.
    for (int x = 62; x < 110; ++x)
        grey += image.pixel(x, 120) == kGrey;
    EXPECT_GE(grey, 20);
    EXPECT_LE(grey, 28);
}

TEST_F(RenderCommand, PrintLayoutScalesThePlotByTheMapping)
{
    const QString out = Out("print.png");
    const auto r = RunCli({"render", Q(wave.path()), "-o", out, "--print-layout"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QImage image(out);
    // 5.5 times 640 and 7 times 300. The two axes scale differently: column 92 becomes 506, and
    // the frame's right edge at 60 + 510 = 570 becomes 3135.
    ASSERT_EQ(image.size(), QSize(3520, 2100));
    // Row 106 is device row 742; the 6-unit pen lies around it.
    const int top = TopRowOf(image, kRed);
    EXPECT_GE(top, 738);
    EXPECT_LE(top, 742);
    EXPECT_EQ(image.pixel(506, 743), kRed);
    EXPECT_EQ(image.pixel(3135, 1500), kBlack);  // the right edge at device x 3135
}

TEST_F(RenderCommand, PdfIsOnePageAndSvgHoldsTheTrace)
{
    const QString pdf = Out("page.pdf");
    auto r = RunCli({"render", Q(wave.path()), "-o", pdf, "--window", "blackman-harris"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    // The (?!s) keeps the page tree's /Type /Pages from being counted as a page. Latin-1 maps each
    // byte to one character, so binary data does not disturb the search.
    EXPECT_EQ(QString::fromLatin1(bytes).count(QRegularExpression("/Type\\s*/Page(?!s)")), 1);

    const QString svg = Out("plot.svg");
    r = RunCli({"render", Q(wave.path()), "-o", svg, "--size", "800x400"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QFile s(svg);
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    const QByteArray text = s.readAll();
    EXPECT_TRUE(text.contains("<svg"));
    EXPECT_TRUE(text.contains("width=\"800"));
    EXPECT_TRUE(text.contains("#ff0000"));
}

TEST_F(RenderCommand, IdleScreenHasTextAndNoTrace)
{
    const QString out = Out("idle.png");
    const auto r = RunCli({"render", "--idle", "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QImage image(out);
    ASSERT_EQ(image.size(), QSize(640, 300));
    EXPECT_EQ(TopRowOf(image, kRed), -1);
    // With no plot drawn, the topmost black has to fall in rows 50 to 69, a range that tolerates
    // some difference in fonts. A picture without text gives -1 and fails the first check.
    const int top = TopRowOf(image, kBlack);
    EXPECT_GE(top, 50);
    EXPECT_LT(top, 70);
}

TEST_F(RenderCommand, ErrorsLeaveAnExistingOutputAsItWas)
{
    const QString out = Out("keep.png");
    test::WriteFileBytes(out.toStdString(), {'o', 'l', 'd'});
    struct Row {
        QStringList args;
        int exitCode;
    };
    const Row rows[] = {
        {{"render", Q(dir.file("missing.wav")), "-o", out}, 1},
        {{"render", Q(wave.path()), "-o", Out("plot.bmp")}, 2},
        {{"render", Q(wave.path())}, 2},
        {{"render", "-o", out}, 2},
        {{"render", "--idle", Q(wave.path()), "-o", out}, 2},
        {{"render", Q(wave.path()), "-o", out, "--size", "0x300"}, 2},
        {{"render", Q(wave.path()), "-o", out, "--size", "wide"}, 2},
        {{"render", Q(wave.path()), "-o", Out("p.pdf"), "--size", "640x300"}, 2},
        {{"render", Q(wave.path()), "-o", out, "--pos", "101"}, 2},
        {{"render", Q(wave.path()), "-o", out, "--db-max", "loud"}, 2},
        {{"render", Q(wave.path()), "-o", Q(dir.file("no/such/dir/x.png"))}, 1},
    };
    for (const Row& row : rows) {
        const auto r = RunCli(row.args);
        EXPECT_EQ(r.exitCode, row.exitCode) << row.args.join(' ').toStdString() << "\n" << r.err;
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(test::ReadFileBytes(out.toStdString()), (test::Bytes{'o', 'l', 'd'}));
    }
    // Rows that name another output, such as plot.bmp or p.pdf, would show up here, and so would a
    // temporary file left beside the target. The wave is not listed because it lies in another
    // folder.
    EXPECT_EQ(QDir(Q(dir.path())).entryList(QDir::Files), QStringList{"keep.png"});

    const auto r = RunCli({"render", Q(wave.path()), "-o", out, "--freq-max", "22050", "--db-max", "80"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(QImage(out).size(), QSize(640, 300));
    EXPECT_EQ(QDir(Q(dir.path())).entryList(QDir::Files), QStringList{"keep.png"});
}

} // namespace

namespace {

// On a log axis the tone's peak lies where 2756.25 Hz lies between 10 Hz and 22050 Hz;
// the axis's options are checked before anything is written.
TEST_F(RenderCommand, ALogFrequencyAxisPutsTheToneOnItsDecade)
{
    const QString out = Out("log.png");
    const auto r = RunCli({"render", Q(wave.path()), "-o", out, "--log-freq"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QImage image(out);
    EXPECT_EQ(TopRowOf(image, kRed), 106);
    const std::vector<int> peakColumns = ColumnsOf(image, 106, kRed);
    // log(275.625) / log(2205) = 0.72989; times 510 that is 372.24, cut to 372, so the peak
    // belongs in column 432.
    const int expected = 60 + static_cast<int>(510.0 * std::log(2756.25 / 10.0) / std::log(22050.0 / 10.0));
    EXPECT_EQ(peakColumns, (std::vector<int>{expected}));  // no mirror image above half the rate

    // 0 Hz has no logarithm, so it is refused with --log-freq, while the linear axis takes 0 or
    // more. 30000 is a valid frequency by itself and fails against the default top, half the
    // sample rate.
    ExpectRefused({
        {{"--log-freq", "--freq-min", "0"}, "sonalyx-cli: render: --freq-min takes a frequency above 0 Hz, not '0'\n"},
        {{"--freq-min", "-5"}, "sonalyx-cli: render: --freq-min takes a frequency of 0 or more Hz, not '-5'\n"},
        {{"--freq-min", "inf"}, "sonalyx-cli: render: --freq-min takes a frequency of 0 or more Hz, not 'inf'\n"},
        {{"--freq-min", "30000"},
         "sonalyx-cli: render: the frequency axis would be empty: --freq-min 30000 Hz is not below its top, 22050 Hz\n"},
    });
}

// Beside --db-min, --db-max is the level axis's top edge: below 0 dBFS is a zoom, not a
// range that draws nothing; alone it stays a range and must be positive.
TEST_F(RenderCommand, BesideDbMinTheTopEdgeMayLieBelowZero)
{
    // The plain picture is the reference: if the zoom options were ignored the two would be equal,
    // which the size check alone would not notice.
    const QString plainOut = Out("plain.png");
    ASSERT_EQ(RunCli({"render", Q(wave.path()), "-o", plainOut}).exitCode, 0);
    const QString out = Out("zoom.png");
    const auto r = RunCli({"render", Q(wave.path()), "-o", out, "--db-min", "-90", "--db-max", "-10"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(QImage(out).size(), QSize(640, 300));
    EXPECT_NE(QImage(out), QImage(plainOut));

    // -10 is refused alone though it was accepted as a top edge above. Beside --db-min the top
    // must still be finite and lie above the bottom.
    ExpectRefused({
        {{"--db-max", "-10"}, "sonalyx-cli: render: --db-max takes a positive number, not '-10'\n"},
        {{"--db-min", "-10", "--db-max", "-20"},
         "sonalyx-cli: render: the level axis would be empty: --db-min -10 is not below its top, -20 dB\n"},
        {{"--db-min", "-90", "--db-max", "inf"}, "sonalyx-cli: render: --db-max takes a finite number, not 'inf'\n"},
    });
}

} // namespace

namespace {

// An overlay of the file itself at the same position lies exactly under the trace: the
// held colour shows only in the legend; a missing file or a lone --difference is refused.
TEST_F(RenderCommand, AnOverlayOfTheSameFrameHidesUnderTheTraceAndBadOnesAreRefused)
{
    const QString out = Out("overlay.png");
    const auto r = RunCli({"render", Q(wave.path()), "-o", out, "--overlay", Q(wave.path()) + ":20"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QImage image(out);
    const QImage plain = [&] {
        const QString p = Out("plain.png");
        EXPECT_EQ(RunCli({"render", Q(wave.path()), "-o", p}).exitCode, 0);
        return QImage(p);
    }();
    int differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != plain.pixel(x, y)) {
                ++differing;
                // The legend's corner is x from 400 and y below 140, the first 40 rows of a plot
                // that begins at row 100. A difference elsewhere means the overlay's curve showed
                // beside the trace.
                EXPECT_TRUE(x >= 60 + 510 - 170 && y < 100 + 40) << x << "," << y;  // only the legend
            }
    // Without this check an ignored --overlay would pass, since two equal pictures have no
    // differing pixels.
    EXPECT_GT(differing, 0);

    const auto lone = RunCli({"render", Q(wave.path()), "-o", out, "--difference"});
    EXPECT_EQ(lone.exitCode, 2);
    EXPECT_EQ(lone.err, "sonalyx-cli: render: --difference needs --overlay\n");
    const auto missing = RunCli({"render", Q(wave.path()), "-o", Out("missing.png"), "--overlay", Out("none.wav") + ":30"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("none.wav"), std::string::npos) << missing.err;
    EXPECT_FALSE(QFile::exists(Out("missing.png")));
}

} // namespace
