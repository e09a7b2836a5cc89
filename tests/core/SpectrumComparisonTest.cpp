/*
 * Holds the comparison drawing against the single-window plot: both draw the same loaded wave onto
 * recording surfaces, and their lines and texts are compared by coordinates. The fixture's Draw
 * fills the shared surface, while Plot recomputes the view's window and spectrum for one kind and
 * returns a surface of its own as the reference. Traces and legend strokes share a colour and are
 * told apart by pen width. The last test goes through the whole paint, before and after a file is
 * loaded.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gdi/CDC.h"
#include "support/RecordingSurface.h"
#include "support/WaveBuilder.h"
#include "plot/SpectrumComparison.h"
#include "view/ComparisonSceneOf.h"
#include "view/SonalyxView.h"

namespace {

using test::RecordedOp;
using test::RecordingSurface;

constexpr int kX = 60;
constexpr int kY = 100;
constexpr COLORREF kGrey = RGB(100, 100, 100);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

const char* const kCaptions[] = {"窓関数なし(Rectangle窓)", "Hanning窓", "Hamming窓",
                                 "Blackman窓", "Blackman-Harris窓", "Bartlett窓"};

// Two tones between bins, so that every window draws a trace of its own.
class ComparisonPlot : public ::testing::Test {
protected:
    ComparisonPlot()
    {
        test::MemoryFile f(test::ToneWave16(44100, 1, 4410, {{1000.0, 20000.0}, {5500.0, 10.0}}));
        // EXPECT, since gtest's ASSERT macros cannot be used in a constructor. f ends here, so
        // later draws work on what the view holds by now.
        EXPECT_TRUE(view.LoadWave(f.get()));
    }

    void Draw()
    {
        // Without this a second Draw in one test would add to the first one's records.
        surface.clear();
        CDC dc(&surface);
        comparison.DrawComparison(&dc, kX, kY, view.GetPlotSettings(), view.AnalysedFrame());
        EXPECT_EQ(dc.GetCurrentPen(), CPen::StockBlackPen());
    }

    // What the plot itself draws for one window, on a view of the same file.
    RecordingSurface Plot(int kind)
    {
        RecordingSurface plot;
        CDC dc(&plot);
        // The type picks the caption in DrawSpectrum, and MakeWindow comes before Fft so that the
        // spectrum is weighted by this window. Afterwards only the type returns to 0; m_dSpectrum
        // keeps this kind's result until the next call.
        view.m_nWinType = kind;
        view.MakeWindow(kind);
        view.Fft(view.m_pLeft, view.m_dSpectrum);
        view.DrawSpectrum(&dc, kX, kY, view.m_dSpectrum);
        view.m_nWinType = 0;
        return plot;
    }

    // The lines of one colour that lie in the plot, not in the legend below it.
    std::vector<RecordedOp> TraceOf(const RecordingSurface& s, COLORREF color) const
    {
        std::vector<RecordedOp> out;
        for (const RecordedOp& op : s.linesWithColor(color))
            if (op.pen.nLogicalWidth == 1)
                out.push_back(op);
        return out;
    }

    CSonalyxView view;
    SpectrumComparison comparison;
    RecordingSurface surface;
};

bool SameLines(const std::vector<RecordedOp>& a, const std::vector<RecordedOp>& b)
{
    // Pens are not compared, so a coloured trace can match the plot's red one. Two empty lists
    // count as the same, which is why tests that expect a match also check that there are lines.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i].logicalFrom == b[i].logicalFrom) || !(a[i].logicalTo == b[i].logicalTo))
            return false;
    return true;
}

TEST_F(ComparisonPlot, SixTracesOfTheSameFrameInSixColours)
{
    Draw();
    std::set<COLORREF> colours;
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        const COLORREF c = SpectrumComparison::TraceColor(kind);
        colours.insert(c);
        // A trace in the grid's grey or the frame's black would be mixed up with those lines in
        // TraceOf.
        EXPECT_NE(c, kGrey);
        EXPECT_NE(c, kBlack);
        // The trace is the plot's own trace of that window, point for point.
        const std::vector<RecordedOp> trace = TraceOf(surface, c);
        // 256 points joined by 255 segments.
        EXPECT_EQ(trace.size(), 255u);
        EXPECT_TRUE(SameLines(trace, Plot(kind).linesWithColor(kRed)));
    }
    EXPECT_EQ(colours.size(), 6u);
    // Windows with different side lobes draw different traces.
    EXPECT_FALSE(SameLines(TraceOf(surface, SpectrumComparison::TraceColor(1)),
                           TraceOf(surface, SpectrumComparison::TraceColor(4))));
}

TEST_F(ComparisonPlot, SameLabelsGridAndFrameAsThePlot)
{
    Draw();
    const RecordingSurface plot = Plot(0);
    std::vector<std::string> plotTexts, texts;
    // The plot's window caption is left out, because the comparison names its windows in the
    // legend instead. Each text is joined with its place, in the form text@x,y.
    for (const RecordedOp& op : plot.texts())
        if (op.text != kCaptions[0])
            plotTexts.push_back(op.text + "@" + std::to_string(op.logicalFrom.x) + "," + std::to_string(op.logicalFrom.y));
    for (const RecordedOp& op : surface.texts())
        texts.push_back(op.text + "@" + std::to_string(op.logicalFrom.x) + "," + std::to_string(op.logicalFrom.y));
    // The six extra texts are the legend, and they come last; the ASSERT also keeps the range
    // below inside texts.
    ASSERT_EQ(texts.size(), plotTexts.size() + 6);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(plotTexts.size())), plotTexts);
    for (COLORREF c : {kGrey, kBlack}) {
        EXPECT_TRUE(SameLines(surface.linesWithColor(c), plot.linesWithColor(c)));
        EXPECT_EQ(surface.linesWithColor(c).empty(), false);
    }
}

TEST_F(ComparisonPlot, LegendHasThePlotsCaptionsBesideStrokesOfTheirColours)
{
    Draw();
    const std::vector<RecordedOp> texts = surface.texts();
    ASSERT_GE(texts.size(), 6u);
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        const RecordedOp& caption = texts[texts.size() - 6 + static_cast<std::size_t>(kind)];
        EXPECT_EQ(caption.text, kCaptions[kind]);
        EXPECT_EQ(caption.text, CSonalyxView::WindowCaption(kind));
        // Three rows of two columns under the frequency labels (at y + 170).
        const POINT at{kX + 40 + (kind / 3) * 280, kY + 200 + (kind % 3) * 20};
        EXPECT_EQ(caption.logicalFrom, at);
        std::vector<RecordedOp> strokes;
        for (const RecordedOp& op : surface.linesWithColor(SpectrumComparison::TraceColor(kind)))
            if (op.pen.nLogicalWidth != 1)
                strokes.push_back(op);
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_EQ(strokes[0].logicalFrom, (POINT{at.x - 40, at.y + 8}));
        EXPECT_EQ(strokes[0].logicalTo, (POINT{at.x - 10, at.y + 8}));
    }
}

TEST_F(ComparisonPlot, ChosenWindowsInTheirOrder)
{
    ASSERT_EQ(comparison.SetWindows({3, 1}), ComparisonWindowsResult::Ok);
    Draw();
    std::vector<COLORREF> order;  // colours of the plot's traces as drawn
    // A colour is noted only when it changes, so a run of segments leaves one entry; a trace
    // interrupted by another would show up twice.
    for (const RecordedOp& op : surface.lines())
        if (op.pen.crColor != kGrey && op.pen.crColor != kBlack && op.pen.nLogicalWidth == 1 &&
            (order.empty() || order.back() != op.pen.crColor))
            order.push_back(op.pen.crColor);
    EXPECT_EQ(order, (std::vector<COLORREF>{SpectrumComparison::TraceColor(3),
                                            SpectrumComparison::TraceColor(1)}));
    const std::vector<RecordedOp> texts = surface.texts();
    EXPECT_EQ(texts[texts.size() - 2].text, "Blackman窓");
    EXPECT_EQ(texts[texts.size() - 1].text, "Hanning窓");
    // Second in the list, second row: 100 + 200 + 20 = 320.
    EXPECT_EQ(texts[texts.size() - 1].logicalFrom, (POINT{kX + 40, kY + 220}));
    // Covers the legend stroke too, as lines of any width are searched here.
    EXPECT_TRUE(surface.linesWithColor(SpectrumComparison::TraceColor(0)).empty());
    // The view's own window setting is left alone.
    EXPECT_EQ(view.m_nWinType, 0);
}

TEST_F(ComparisonPlot, WindowListsThatAreRefusedChangeNothing)
{
    const std::vector<int> all{0, 1, 2, 3, 4, 5};
    EXPECT_EQ(comparison.GetWindows(), all);
    // 7 and -1 are turned into 0 before repeats are looked for, so {0, 7} is refused, while {-1,
    // 5} is accepted and stored as {0, 5}.
    EXPECT_EQ(comparison.SetWindows({}), ComparisonWindowsResult::Empty);
    EXPECT_EQ(comparison.SetWindows({1, 2, 1}), ComparisonWindowsResult::Repeated);
    EXPECT_EQ(comparison.SetWindows({0, 7}), ComparisonWindowsResult::Repeated);  // 7 is the rectangle
    EXPECT_EQ(comparison.GetWindows(), all);
    EXPECT_EQ(comparison.SetWindows({-1, 5}), ComparisonWindowsResult::Ok);
    EXPECT_EQ(comparison.GetWindows(), (std::vector<int>{0, 5}));
    EXPECT_EQ(SpectrumComparison::TraceColor(-1), SpectrumComparison::TraceColor(0));
}

TEST(SpectrumComparisonPaint, HeaderAndComparisonOnceLoadedIdleScreenBefore)
{
    CSonalyxView view;
    const SpectrumComparison comparison;
    RecordingSurface idle;
    CDC dc(&idle);
    comparison.Draw(&dc, ComparisonSceneOf(view));
    EXPECT_EQ(idle.texts().size(), 4u);
    EXPECT_NE(idle.findText("Sonalyx.exe"), nullptr);
    EXPECT_TRUE(idle.lines().empty());

    test::MemoryFile f(test::ToneWave16(44100, 1, 1000, {{1000.0, 1000.0}}));
    ASSERT_TRUE(view.LoadWave(f.get()));
    RecordingSurface screen;
    CDC dc2(&screen);
    comparison.Draw(&dc2, ComparisonSceneOf(view));
    EXPECT_NE(screen.findText("Sampling Freq"), nullptr);
    EXPECT_NE(screen.findText("Bartlett窓"), nullptr);
    // Kind 5 stands in column 1, row 2 of a plot at (60, 100), hence 280 to the right of the first
    // caption and 40 below it.
    EXPECT_EQ(screen.findText("Bartlett窓")->logicalFrom, (POINT{60 + 40 + 280, 100 + 240}));
}

} // namespace
