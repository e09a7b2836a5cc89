// sonalyx-cli render --peaks: the window's peak marks in the picture.
#include <gtest/gtest.h>

#include <QImage>

#include "cli/CliRunner.h"
#include "support/WaveBuilder.h"

namespace {

using test::Q;
using test::RunCli;

// The dark blue of the marks. The run without --peaks has to show none of it, which makes the
// colour usable as evidence of a mark.
constexpr QRgb kMark = 0xFF0000A0;

// Counts exact matches; each comparison adds 0 or 1.
int CountColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

TEST(RenderPeaks, MarksAppearOnlyWhenAskedForAndTheCountIsChecked)
{
    test::TempDir dir;
    // Two tones well apart in frequency and 20 dB apart in level, so that both requested marks
    // have a peak to stand on.
    test::TempFile wave(test::ToneWave16(44100, 1, 44100, {{1000.0, 20000.0}, {5500.0, 2000.0}}));
    const QString plain = Q(dir.file("plain.png"));
    const QString marked = Q(dir.file("marked.png"));
    ASSERT_EQ(RunCli({"render", Q(wave.path()), "--window", "4", "-o", plain}).exitCode, 0);
    const auto r = RunCli({"render", Q(wave.path()), "--window", "4", "--peaks", "2", "-o", marked});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // In RGB32 pixel() reports full alpha, so the comparison with an 0xFF... colour does not
    // depend on the format the PNG was stored in.
    const QImage a = QImage(plain).convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(marked).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(CountColour(a, kMark), 0);
    EXPECT_GT(CountColour(b, kMark), 10);
    // The marks lie inside the plot (x 60..570, y 100..260).
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(x, y) == kMark) {
                // The position is printed on failure, because a stray mark is hard to find from a
                // count alone.
                EXPECT_TRUE(x >= 60 && x <= 570 && y >= 100 && y <= 260) << x << "," << y;
            }

    // Zero, a count above the range, a word and a negative are refused as usage errors that name
    // the option.
    for (const char* bad : {"0", "5", "two", "-1"}) {
        const auto e = RunCli({"render", Q(wave.path()), "--peaks", bad, "-o", Q(dir.file("bad.png"))});
        EXPECT_EQ(e.exitCode, 2) << bad;
        EXPECT_NE(e.err.find("--peaks"), std::string::npos) << e.err;
    }
}

} // namespace
