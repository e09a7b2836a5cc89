/*
 * Checks the palette, the drawn picture and the axis arithmetic of the spectrogram without a
 * screen or a sound file. Ramp makes columns whose levels are known in advance,
 * SpectrogramPicture::Draw sends them through a CDC to a RecordingSurface, and the tests read back
 * the recorded pixel blocks and texts. Expected places come from LayoutFor, which must be given
 * the same width and height as the drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/SpectrogramColumns.h"
#include "gdi/CDC.h"
#include "plot/SpectrogramPalette.h"
#include "plot/SpectrogramPicture.h"
#include "support/RecordingSurface.h"

namespace {

using test::RecordedOp;

// Weighs green most, as the eye does, on plain 0 to 255 channels: entry 0 (68, 1, 84) gives about
// 21 and entry 255 (253, 231, 37) about 222.
double Luma(COLORREF c) { return 0.2126 * GetRValue(c) + 0.7152 * GetGValue(c) + 0.0722 * GetBValue(c); }

// Columns of a 10 s signal at 8 kHz: a rising level along the bins.
analysis::SpectrogramColumns Ramp(int columns)
{
    analysis::SpectrogramColumns c;
    c.columns = columns;
    // 8000 / 16 puts the bins 500 Hz apart, so nine of them (16 / 2 + 1) reach from 0 Hz to 4000
    // Hz.
    c.fftLength = 16;
    c.bins = 9;
    c.sampleRateHz = 8000.0;
    c.toFrame = 80000;
    // Column by column, lowest bin first: -120 dB at bin 0, 15 dB more per bin, 0 dB at bin 8.
    for (int k = 0; k < columns; ++k)
        for (int b = 0; b < c.bins; ++b)
            c.levelsDb.push_back(-120.0f + 15.0f * static_cast<float>(b));
    return c;
}

} // namespace

// Lightness rises from one end to the other: dark violet to yellow, no rainbow's dips.
TEST(SpectrogramPaletteTest, LightnessRisesSteadily)
{
    for (int i = 1; i < SpectrogramPalette::kSize; ++i)
        EXPECT_GE(Luma(SpectrogramPalette::Entry(i)), Luma(SpectrogramPalette::Entry(i - 1))) << i;
    EXPECT_GT(Luma(SpectrogramPalette::Entry(255)), Luma(SpectrogramPalette::Entry(0)) + 150.0);
    EXPECT_EQ(SpectrogramPalette::Entry(0), RGB(0x44, 0x01, 0x54));
    EXPECT_EQ(SpectrogramPalette::Entry(255), RGB(0xfd, 0xe7, 0x25));
}

TEST(SpectrogramPaletteTest, LevelsToColours)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double level;
        int entry;
    };
    // NaN fails every ordering comparison, so a plain clamp may let it through. -50 is half way up
    // the scale and takes 128; -0.1 already reaches the last entry.
    const Case cases[] = {{-200.0, 0}, {-inf, 0}, {nan, 0}, {-100.0, 0}, {-50.0, 128}, {-0.1, 255}, {0.0, 255}, {inf, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(SpectrogramPalette::ColourOf(c.level, -100.0, 0.0), SpectrogramPalette::Entry(c.entry)) << c.level;
    // An empty scale cannot grade anything.
    EXPECT_EQ(SpectrogramPalette::ColourOf(5.0, 0.0, 0.0), SpectrogramPalette::Entry(0));
}

// One block of pixels, a column each, over the plot; the title, the axes' labels and
// the colour bar around it.
TEST(SpectrogramPictureTest, LevelsAxesTitleAndColourBar)
{
    test::RecordingSurface s;
    CDC dc(&s);
    SpectrogramPictureSettings settings;
    settings.width = 640;
    settings.height = 300;
    settings.topHz = 4000.0;
    settings.title = "tones.wav";
    SpectrogramPicture::Draw(dc, Ramp(50), settings);

    const SpectrogramPicture::Layout layout = SpectrogramPicture::LayoutFor(640, 300);
    ASSERT_TRUE(layout.axes);
    const auto blocks = s.ofKind(RecordedOp::Kind::Pixels);
    ASSERT_EQ(blocks.size(), 2u);  // the levels and the colour bar
    const RecordedOp& levels = blocks[0];
    EXPECT_EQ(levels.deviceRect.left, layout.plot.left);
    EXPECT_EQ(levels.deviceRect.right, layout.plot.right);
    // One pixel per column, stretched to the plot's width by the device rectangle, while the rows
    // match the plot's height one to one.
    EXPECT_EQ(levels.width, 50);
    EXPECT_EQ(levels.height, layout.plot.bottom - layout.plot.top);
    // The top row is the highest frequency, the loudest here; the bottom one 0 Hz.
    EXPECT_EQ(levels.pixels.front(), SpectrogramPalette::ColourOf(0.0, -120.0, 0.0));
    EXPECT_EQ(levels.pixels.back(), SpectrogramPalette::Entry(0));
    EXPECT_EQ(blocks[1].deviceRect.left, layout.bar.left);

    for (const char* text : {"tones.wav", "0 s", "4 s", "10 s", "0", "0.5k", "1k", "4k", "Hz", "dB", "\u2212120", "\u221220"})
        EXPECT_NE(s.findText(text), nullptr) << text;
}

TEST(SpectrogramPictureTest, TooSmallForAxesIsTheLevelsAlone)
{
    test::RecordingSurface s;
    CDC dc(&s);
    SpectrogramPictureSettings settings;
    settings.width = 16;
    settings.height = 16;
    settings.topHz = 4000.0;
    settings.title = "x.wav";
    SpectrogramPicture::Draw(dc, Ramp(16), settings);
    EXPECT_TRUE(s.texts().empty());
    const auto blocks = s.ofKind(RecordedOp::Kind::Pixels);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].deviceRect.right, 16);
    EXPECT_EQ(blocks[0].deviceRect.bottom, 16);
}

TEST(SpectrogramPictureTest, AxisStepsAndTimeLabels)
{
    struct Step {
        double span;
        int length;
        int spacing;
        bool clock;
        double step;
    };
    // The smallest step allowed is span * spacing / length, taken up to the next round one: 10 *
    // 80 / 500 = 1.6 gives 2. With the clock, 288 s becomes 300 and 1440 s becomes 1800, whole
    // minutes instead of decimal steps.
    const Step steps[] = {
        {10.0, 500, 80, false, 2.0}, {1.0, 1000, 80, false, 0.1}, {0.3, 1000, 80, false, 0.05},
        {3600.0, 1000, 80, true, 300.0}, {3600.0, 200, 80, true, 1800.0}, {22050.0, 400, 28, false, 2000.0},
    };
    for (const Step& s : steps)
        EXPECT_DOUBLE_EQ(SpectrogramPicture::NiceStep(s.span, s.length, s.spacing, s.clock), s.step) << s.span;

    // The step sets the decimals: one for 0.5, two for 0.05, none for 2.0.
    EXPECT_EQ(SpectrogramPicture::TimeLabel(1.5, 0.5, false), "1.5 s");
    EXPECT_EQ(SpectrogramPicture::TimeLabel(0.25, 0.05, false), "0.25 s");
    EXPECT_EQ(SpectrogramPicture::TimeLabel(4.0, 2.0, false), "4 s");
    EXPECT_EQ(SpectrogramPicture::TimeLabel(725.0, 60.0, true), "12:05");
    EXPECT_EQ(SpectrogramPicture::TimeLabel(3723.0, 60.0, true), "1:02:03");
}
