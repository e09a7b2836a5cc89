// Peak marks on the plot: off unless asked for, the estimator's tones with their
// labels, inside the plot on screen and on paper whatever the tones and settings.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gdi/CDC.h"
#include "support/RecordingSurface.h"
#include "support/PaintView.h"
#include "support/WaveBuilder.h"
#include "view/SonalyxView.h"
#include "plot/SpectrumPlot.h"

namespace {

using test::RecordingSurface;

// Tells the marks' lines from those of the plain plot, so it must be the colour the marks are
// drawn in.
constexpr COLORREF kMark = RGB(0, 0, 160);

// The assertion leaves only this helper when a load fails; the calling test runs on. The file is
// gone on return, so the view must have read all it needs by then.
void Load(CSonalyxView& view, const test::Bytes& bytes)
{
    test::MemoryFile f(bytes);
    ASSERT_TRUE(view.LoadWave(f.get()));
}

// Both edges count as inside, so a label whose far side just touches the plot's border passes.
bool InPlot(int x, int y)
{
    return x >= CSonalyxView::kPlotLeft && x <= CSonalyxView::kPlotLeft + SpectrumPlot::kWidth &&
           y >= CSonalyxView::kPlotTop && y <= CSonalyxView::kPlotTop + SpectrumPlot::kHeight;
}

TEST(PeakMarks, LabelsReadFrequencyAndLevelWithoutTheLocale)
{
    ToneEstimate tone;
    tone.frequencyHz = 1000.0;
    tone.levelDbfs = -21.0749;
    // The escape takes exactly four hex digits, so the text holds the minus sign U+2212 followed
    // by 21.07, not an ASCII hyphen.
    EXPECT_EQ(PeakMarks::FormatPeakLabel(tone), "1000.00 Hz  \u221221.07 dBFS");
    tone.frequencyHz = 5499.4904;
    tone.levelDbfs = 0.001;
    // 0.001 rounds to 0.00 and carries no sign.
    EXPECT_EQ(PeakMarks::FormatPeakLabel(tone), "5499.49 Hz  0.00 dBFS");
}

TEST(PeakMarks, TheDefaultPaintHasNoneAndAskedForTheyAreTheEstimatorsTonesOnScreenAndPaper)
{
    CSonalyxView view;
    Load(view, test::ToneWave16(44100, 1, 44100, {{1000.0, 20000.0}, {5500.0, 2000.0}, {12000.0, 500.0}}));
    view.m_nWinType = 4;
    RecordingSurface plain;
    CDC plainDc(&plain);
    view.OnDraw(&plainDc);
    EXPECT_TRUE(plain.linesWithColor(kMark).empty());

    view.SetPeakMarks(3);
    // The expected labels come from the view's own estimate, so the loop below tests the drawing.
    // Only the check of the first tone compares the estimate with the signal.
    const std::vector<ToneEstimate> tones = view.EstimateTones(3);
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_NEAR(tones[0].frequencyHz, 1000.0, 0.5);
    for (const bool paper : {false, true}) {
        RecordingSurface surface;
        CDC dc(&surface);
        test::PaintView(view, dc, paper);
        // The plain paint first, then the marks: nothing of the plain paint changes.
        ASSERT_GT(surface.ops().size(), plain.ops().size());
        // The two recordings are compared one by one from the start, so a mark drawn before or
        // between the plain operations would shift the rest and show here.
        for (std::size_t i = 0; i < plain.ops().size(); ++i)
            EXPECT_EQ(surface.ops()[i].logicalFrom, plain.ops()[i].logicalFrom) << i;
        for (const ToneEstimate& tone : tones) {
            const test::RecordedOp* label = surface.findText(PeakMarks::FormatPeakLabel(tone));
            ASSERT_NE(label, nullptr) << PeakMarks::FormatPeakLabel(tone);
            EXPECT_TRUE(InPlot(label->logicalFrom.x, label->logicalFrom.y)) << paper;
        }
        const auto marks = surface.linesWithColor(kMark);
        EXPECT_EQ(marks.size(), 3u * 3u) << paper;  // a triangle of three lines each
        // Each corner of a closed triangle is the end of one of its lines, so looking at the ends
        // covers the corners.
        for (const test::RecordedOp& line : marks)
            EXPECT_TRUE(InPlot(line.logicalTo.x, line.logicalTo.y)) << paper;
    }
}

TEST(PeakMarks, MarksAndLabelsStayInsideThePlotWhateverTheTonesAndSettings)
{
    CSonalyxView view;
    Load(view, test::ToneWave16(44100, 1, 4096, {{1000.0, 8000.0}}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double freqMaxHz, dbMax, frequencyHz, binLevelDbfs;
    };
    // Beside an ordinary tone the rows hold levels above the top and below the bottom, a frequency
    // past the axis, 0 Hz, NaN, and zero or negative ranges. A zero range makes a plain division
    // infinite, and NaN fails every ordered comparison, so a simple clamp may let it through.
    const Case cases[] = {
        {44100, 160, 1000, -20},  {44100, 160, 1000, 12},   {44100, 160, 43000, -200}, {10000, 160, 20000, -50},
        {44100, 20, 1000, -100},  {44100, 160, nan, nan},   {0, 160, 1000, -20},       {-44100, 160, 1000, -20},
        {44100, 160, 0, -20},     {44100, 0, 1000, -20},
    };
    for (const Case& c : cases) {
        // Written straight into the members, so that even a zero or negative range reaches the
        // placing code.
        view.m_dFreqMax = c.freqMaxHz;
        view.m_dDbMax = c.dbMax;
        ToneEstimate tone;
        tone.frequencyHz = c.frequencyHz;
        tone.binLevelDbfs = c.binLevelDbfs;
        const auto places = PeakMarks(view.GetPlotSettings()).PlacePeakMarks(CSonalyxView::kPlotLeft, CSonalyxView::kPlotTop, {tone});
        // A tone outside the axes is not dropped: it still gets a place, held inside the plot.
        ASSERT_EQ(places.size(), 1u);
        const auto& p = places[0];
        EXPECT_TRUE(InPlot(p.markerX, p.markerY)) << c.freqMaxHz << " " << c.frequencyHz << " " << c.binLevelDbfs;
        EXPECT_TRUE(InPlot(p.labelX, p.labelY)) << c.freqMaxHz << " " << c.frequencyHz;
        // With the label's first corner checked above, the opposite corner shows that the whole
        // box lies inside.
        EXPECT_TRUE(InPlot(p.labelX + p.labelWidth, p.labelY + p.labelHeight))
            << c.freqMaxHz << " " << c.frequencyHz << " " << c.binLevelDbfs;
    }
}

TEST(PeakMarks, LabelsOfNeighbouringTonesDoNotCoverEachOther)
{
    CSonalyxView view;
    Load(view, test::ToneWave16(44100, 1, 4096, {{1000.0, 8000.0}}));
    std::vector<ToneEstimate> tones(CSonalyxView::kMaxPeakMarks);
    for (std::size_t i = 0; i < tones.size(); ++i) {
        // 100 Hz is little more than one unit on an axis of 44100 Hz over 512 units, so labels
        // placed by frequency alone would pile up.
        tones[i].frequencyHz = 3000.0 + 100.0 * static_cast<double>(i);
        tones[i].binLevelDbfs = -40.0 - static_cast<double>(i);
    }
    const auto places = PeakMarks(view.GetPlotSettings()).PlacePeakMarks(CSonalyxView::kPlotLeft, CSonalyxView::kPlotTop, tones);
    for (std::size_t i = 0; i < places.size(); ++i)
        for (std::size_t j = i + 1; j < places.size(); ++j) {
            const auto& a = places[i];
            const auto& b = places[j];
            // A mark without a label would pass the overlap check for nothing, so even at the
            // largest number of marks each must have its text.
            ASSERT_FALSE(a.label.empty() || b.label.empty()) << i << " " << j;
            // Two boxes are clear of each other as soon as they are apart in one direction;
            // touching edges count as apart.
            const bool apartX = a.labelX + a.labelWidth <= b.labelX || b.labelX + b.labelWidth <= a.labelX;
            const bool apartY = a.labelY + a.labelHeight <= b.labelY || b.labelY + b.labelHeight <= a.labelY;
            EXPECT_TRUE(apartX || apartY) << i << " " << j;
        }
}

} // namespace
