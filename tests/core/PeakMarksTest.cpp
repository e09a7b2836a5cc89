// Peak marks on the plot: off unless asked for, the estimator's tones with their
// labels, inside the plot on screen and on paper whatever the tones and settings.
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gdi/CDC.h"
#include "gdi/CFont.h"
#include "support/RecordingSurface.h"
#include "support/PaintView.h"
#include "support/WaveBuilder.h"
#include "view/SonalyxView.h"
#include "plot/SpectrumPlot.h"

namespace {

using test::RecordingSurface;

// The tests pick out the marks by this colour alone, which works because the plain paint draws no
// line in it, as the first paint test checks.
constexpr COLORREF kMark = RGB(0, 0, 160);

// A failed ASSERT leaves only this helper, so the calling test would carry on with a view that has
// no wave loaded.
void Load(CSonalyxView& view, const test::Bytes& bytes)
{
    test::MemoryFile f(bytes);
    ASSERT_TRUE(view.LoadWave(f.get()));
}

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
    EXPECT_EQ(PeakMarks::FormatPeakLabel(tone), "1000.00 Hz  \u221221.07 dBFS");
    tone.frequencyHz = 5499.4904;
    tone.levelDbfs = 0.001;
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
    // The same count as the marks, so that each tone here has its label in the paint. The loudest
    // tone, 1000 Hz at amplitude 20000, has to come first.
    const std::vector<ToneEstimate> tones = view.EstimateTones(3);
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_NEAR(tones[0].frequencyHz, 1000.0, 0.5);
    for (const bool paper : {false, true}) {
        RecordingSurface surface;
        CDC dc(&surface);
        test::PaintView(view, dc, paper);
        // The plain paint first, then the marks: nothing of the plain paint changes.
        ASSERT_GT(surface.ops().size(), plain.ops().size());
        // The size check before the loop keeps the index inside the longer recording. Only the
        // start point of each operation is compared, and the paper paint has to give the same
        // logical positions as the screen.
        for (std::size_t i = 0; i < plain.ops().size(); ++i)
            EXPECT_EQ(surface.ops()[i].logicalFrom, plain.ops()[i].logicalFrom) << i;
        for (const ToneEstimate& tone : tones) {
            const test::RecordedOp* label = surface.findText(PeakMarks::FormatPeakLabel(tone));
            ASSERT_NE(label, nullptr) << PeakMarks::FormatPeakLabel(tone);
            EXPECT_TRUE(InPlot(label->logicalFrom.x, label->logicalFrom.y)) << paper;
        }
        const auto marks = surface.linesWithColor(kMark);
        EXPECT_EQ(marks.size(), 3u * 3u) << paper;  // a triangle of three lines each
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
    // After an ordinary first row, the rows strain the inputs: a level above 0 dB or below the
    // axis, a tone beyond the highest frequency shown, NaN, 0 Hz, and an axis of zero or negative
    // length. For example, -200 dB lies 40 dB under an axis of 160.
    const Case cases[] = {
        {44100, 160, 1000, -20},  {44100, 160, 1000, 12},   {44100, 160, 43000, -200}, {10000, 160, 20000, -50},
        {44100, 20, 1000, -100},  {44100, 160, nan, nan},   {0, 160, 1000, -20},       {-44100, 160, 1000, -20},
        {44100, 160, 0, -20},     {44100, 0, 1000, -20},
    };
    for (const Case& c : cases) {
        view.m_dFreqMax = c.freqMaxHz;
        view.m_dDbMax = c.dbMax;
        ToneEstimate tone;
        tone.frequencyHz = c.frequencyHz;
        tone.binLevelDbfs = c.binLevelDbfs;
        // The settings are taken from the view after its fields are changed, so PeakMarks has to
        // be built anew for each case. One place comes back even for a tone of NaN.
        const auto places = PeakMarks(view.GetPlotSettings()).PlacePeakMarks(CSonalyxView::kPlotLeft, CSonalyxView::kPlotTop, {tone});
        ASSERT_EQ(places.size(), 1u);
        const auto& p = places[0];
        EXPECT_TRUE(InPlot(p.markerX, p.markerY)) << c.freqMaxHz << " " << c.frequencyHz << " " << c.binLevelDbfs;
        EXPECT_TRUE(InPlot(p.labelX, p.labelY)) << c.freqMaxHz << " " << c.frequencyHz;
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
        // Tones 100 Hz and 1 dB apart, so that their markers crowd: the third is at 3200 Hz and
        // -42 dB.
        tones[i].frequencyHz = 3000.0 + 100.0 * static_cast<double>(i);
        tones[i].binLevelDbfs = -40.0 - static_cast<double>(i);
    }
    const auto places = PeakMarks(view.GetPlotSettings()).PlacePeakMarks(CSonalyxView::kPlotLeft, CSonalyxView::kPlotTop, tones);
    for (std::size_t i = 0; i < places.size(); ++i)
        for (std::size_t j = i + 1; j < places.size(); ++j) {
            const auto& a = places[i];
            const auto& b = places[j];
            // An empty label covers nothing, so without this a label left out would pass as one
            // that keeps clear.
            ASSERT_FALSE(a.label.empty() || b.label.empty()) << i << " " << j;
            // A gap along one axis is enough, and labels that just touch count as apart.
            const bool apartX = a.labelX + a.labelWidth <= b.labelX || b.labelX + b.labelWidth <= a.labelX;
            const bool apartY = a.labelY + a.labelHeight <= b.labelY || b.labelY + b.labelHeight <= a.labelY;
            EXPECT_TRUE(apartX || apartY) << i << " " << j;
        }
}

} // namespace

namespace {

// Labels of the plot's marks as rectangles, each measured in the context's font.
struct Label {
    std::string text;
    RECT rect;
};

std::vector<Label> MarkLabels(CDC& dc, const test::RecordingSurface& surface)
{
    std::vector<Label> labels;
    for (const test::RecordedOp& op : surface.texts()) {
        // A mark's label is told by its text: it starts with THD, holds Hz, or starts with a digit
        // and has an f, as 2f does. The cast is needed because isdigit is undefined for a negative
        // char, such as the first byte of a UTF-8 minus sign where char is signed.
        const bool mark = op.text.find("THD") == 0 || op.text.find("Hz") != std::string::npos ||
                          (op.text.size() >= 2 && op.text.find('f') != std::string::npos && std::isdigit(static_cast<unsigned char>(op.text[0])));
        if (!mark || !InPlot(op.logicalFrom.x, op.logicalFrom.y))
            continue;
        // In the font it was drawn in: the printed page's is smaller.
        CFont font;
        font.CreateFontIndirect(&op.logicalFont);
        // The old font goes back before this one is destroyed at the end of the pass, so the
        // context isn't left holding it.
        CFont* old = dc.SelectObject(&font);
        const SIZE extent = dc.GetTextExtent(CString(op.text.c_str()));
        dc.SelectObject(old);
        labels.push_back({op.text, RECT{op.logicalFrom.x, op.logicalFrom.y, op.logicalFrom.x + extent.cx,
                                        op.logicalFrom.y + extent.cy}});
    }
    return labels;
}

bool Overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

TEST(HarmonicMarks, LabelsNeverOverlapEachOtherThePeakLabelsOrTheSummary)
{
    // Harmonics close together, as 2f, 3f and 5f of 1 kHz lie at 44.1 kHz: their labels
    // once piled up above their markers.
    const double a = 20000.0;
    // Turns a level relative to the fundamental into an amplitude: -40 dB gives 20000 * 10^-2 =
    // 200, and -54 dB gives about 40.
    const auto dbc = [&](double db) { return a * std::pow(10.0, db / 20.0); };
    for (const int peaks : {0, 4}) {
        SCOPED_TRACE(peaks);
        CSonalyxView view;
        Load(view, test::ToneWave16(44100, 1, 44100,
                                    {{1000.0, a}, {2000.0, dbc(-40.0)}, {3000.0, dbc(-48.0)}, {5000.0, dbc(-54.0)}}));
        view.m_nWinType = 4;
        view.SetPeakMarks(peaks);
        view.SetHarmonicMarks(true);
        for (const bool paper : {false, true}) {
            RecordingSurface surface;
            CDC dc(&surface);
            test::PaintView(view, dc, paper);
            const std::vector<Label> labels = MarkLabels(dc, surface);
            int harmonicLabels = 0;
            // Peak labels hold Hz and the summary starts with THD, so what is left with an f is a
            // harmonic's label.
            for (const Label& l : labels)
                harmonicLabels += l.text.find("f") != std::string::npos && l.text.find("Hz") == std::string::npos &&
                                  l.text.find("THD") != 0;
            // Without this count the pair loop would pass on a paint that had no labels at all.
            EXPECT_GE(harmonicLabels, 3) << "2f, 3f and 5f stand out of the noise";
            for (std::size_t i = 0; i < labels.size(); ++i)
                for (std::size_t j = i + 1; j < labels.size(); ++j)
                    EXPECT_FALSE(Overlap(labels[i].rect, labels[j].rect))
                        << "'" << labels[i].text << "' and '" << labels[j].text << "' on " << (paper ? "paper" : "screen");
        }
    }
}
