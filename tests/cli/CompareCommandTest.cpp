/*
 * Runs the compare command on a generated wave file and checks its PNG, SVG and PDF output and its
 * refusals. Every window kind has a fixed colour, and kTraceColours is indexed by the kind's
 * number, so the tests tell from pixels or SVG colour strings which windows were drawn. Refused
 * runs must neither alter an existing output nor create a new one.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <set>

#include "cli/CliRunner.h"
#include "support/WaveBuilder.h"

namespace {

using test::Q;
using test::RunCli;

constexpr QRgb kWhite = 0xFFFFFFFF;

// The traces' colours, as the comparison draws them.
const QRgb kTraceColours[] = {0xFFD62728, 0xFF1F77B4, 0xFF2CA02C, 0xFF9467BD, 0xFFFF7F0E, 0xFF8C564B};

// Each test gets a fresh folder and wave file, so no output of one test can satisfy the existence
// or content checks of another.
class CompareCommand : public ::testing::Test {
protected:
    CompareCommand() : wave(test::ToneWave16(44100, 1, 44100, {{1000.0, 20000.0}, {5500.0, 10.0}})) {}

    // Names a path in the test's folder without creating the file.
    QString Out(const char* name) const { return Q(dir.file(name)); }

    // The trace colours found inside the plot's rectangle, (60, 100) to (570, 260).
    static std::set<QRgb> ColoursInPlot(const QImage& image)
    {
        // Only exact colours count, so pixels blended at a line's edge are passed over; one pure
        // pixel is enough for a trace to be found.
        std::set<QRgb> found;
        for (int y = 100; y <= 260; ++y)
            for (int x = 60; x <= 570; ++x)
                for (QRgb c : kTraceColours)
                    if (image.pixel(x, y) == c)
                        found.insert(c);
        return found;
    }

    test::TempDir dir;
    test::TempFile wave;
};

TEST_F(CompareCommand, PngHoldsAllSixTracesByDefaultAndTheChosenOnesOtherwise)
{
    const QString out = Out("all.png");
    auto r = RunCli({"compare", Q(wave.path()), "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QImage image(out);
    // The picture's size when --size is not given.
    ASSERT_EQ(image.size(), QSize(640, 370));
    EXPECT_EQ(image.pixel(0, 0), kWhite);
    EXPECT_EQ(ColoursInPlot(image).size(), 6u);

    const QString two = Out("two.png");
    r = RunCli({"compare", Q(wave.path()), "-o", two, "--windows", "hann,blackman-harris", "--pos", "50"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Hann is kind 1 and Blackman-Harris kind 4, hence these indices; comparing whole sets also
    // proves that no other trace was drawn.
    EXPECT_EQ(ColoursInPlot(QImage(two)), (std::set<QRgb>{kTraceColours[1], kTraceColours[4]}));
}

TEST_F(CompareCommand, SvgAndPdfLikeRender)
{
    const QString svg = Out("cmp.svg");
    auto r = RunCli({"compare", Q(wave.path()), "-o", svg, "--windows", "0,3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QFile s(svg);
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    const QByteArray text = s.readAll();
    // Kinds 0 and 3 were asked for, so their colours must appear; that of kind 1 must not.
    EXPECT_TRUE(text.contains("#d62728"));
    EXPECT_TRUE(text.contains("#9467bd"));
    EXPECT_FALSE(text.contains("#1f77b4"));

    const QString pdf = Out("cmp.pdf");
    r = RunCli({"compare", Q(wave.path()), "-o", pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QFile p(pdf);
    ASSERT_TRUE(p.open(QIODevice::ReadOnly));
    // The PDF is checked by its opening signature alone, not by its traces.
    EXPECT_TRUE(p.readAll().startsWith("%PDF-"));
}

TEST_F(CompareCommand, ErrorsLeaveAnExistingOutputAsItWas)
{
    const QString out = Out("keep.png");
    // Known content, so that truncation or replacement by a failing run would show at the end.
    test::WriteFileBytes(out.toStdString(), {'o', 'l', 'd'});
    struct Row {
        QStringList args;
        int exitCode;
    };
    // Only the missing wave file gives status 1; the other rows are usage errors. "hann,1" is
    // among them because both entries mean the same kind.
    const Row rows[] = {
        {{"compare", Q(dir.file("missing.wav")), "-o", out}, 1},
        {{"compare", Q(wave.path())}, 2},
        {{"compare", "-o", out}, 2},
        {{"compare", Q(wave.path()), "-o", Out("cmp.gif")}, 2},
        {{"compare", Q(wave.path()), "-o", out, "--pos", "-1"}, 2},
        {{"compare", Q(wave.path()), "-o", out, "--windows", "hann,triangle"}, 2},
        {{"compare", Q(wave.path()), "-o", out, "--windows", "hann,1"}, 2},
        {{"compare", Q(wave.path()), "-o", out, "--windows", ""}, 2},
        {{"compare", Q(wave.path()), "-o", out, "--size", "0x10"}, 2},
        {{"compare", Q(wave.path()), "-o", out, "--db-max", "loud"}, 2},
    };
    for (const Row& row : rows) {
        const auto r = RunCli(row.args);
        EXPECT_EQ(r.exitCode, row.exitCode) << row.args.join(' ').toStdString() << "\n" << r.err;
        EXPECT_NE(r.err.find("sonalyx-cli: "), std::string::npos) << r.err;
    }
    // Read after all rows, so a single run that touched the file is enough to fail.
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
}

TEST_F(CompareCommand, AWindowNamedTwiceIsToldByTheKindItActsAs)
{
    struct Row {
        const char* list;
        const char* why;
    };
    // Duplicates are judged by kind, not spelling: 99 and -2 are no kinds of their own and act as
    // the rectangle. The message gives the repeated entry first, then the earlier one. Names that
    // differ only in case are reported by the second spelling alone.
    const Row rows[] = {
        {"0,99", "99 and 0 both act as the rectangle"},
        {"rectangle,3,-2", "-2 and rectangle both act as the rectangle"},
        {"hann,2,1", "1 and hann both act as the hanning window"},
        {"blackman,Blackman", "Blackman"},
    };
    for (const Row& row : rows) {
        const auto r = RunCli({"compare", Q(wave.path()), "-o", Out("twice.png"), "--windows", row.list});
        EXPECT_EQ(r.exitCode, 2) << row.list;
        // The whole of stderr is compared, so any change to the message's wording has to be made
        // here too.
        EXPECT_EQ(r.err, std::string("sonalyx-cli: compare: --windows names a window twice: ") + row.why + "\n");
    }
    // The list is refused before an output file is created.
    EXPECT_FALSE(QFile::exists(Out("twice.png")));
}

} // namespace
