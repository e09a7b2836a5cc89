/*
 * Paints the view onto a surface that records each drawing operation, then checks the texts,
 * lines, fonts and pens that arrived. A test usually loads a wave built in memory, wraps a
 * RecordingSurface in a CDC and calls OnDraw for the screen or, through Print, OnPrint for paper.
 * Operations carry both logical and device coordinates: the logical ones let screen and print be
 * compared, the device ones show the print's scaling. Texts are often picked by their index, so
 * the order of painting is part of what is tested. A surface keeps adding to its record until it
 * is cleared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "gdi/CDC.h"
#include "docview/CPrintInfo.h"
#include "support/RecordingSurface.h"
#include "support/WaveBuilder.h"
#include "view/SonalyxView.h"

namespace {

using test::RecordedOp;
using test::RecordingSurface;

// The pen colour of the spectrum's trace; the tests pick the trace out of the other lines by it.
constexpr COLORREF kRed = RGB(255, 0, 0);

// The file in memory is gone when this returns, so the view must have taken all it needs during
// LoadWave. A failed ASSERT here leaves only this helper: the calling test goes on, with a view
// that has nothing loaded.
void Load(CSonalyxView& view, const test::Bytes& bytes)
{
    test::MemoryFile f(bytes);
    ASSERT_TRUE(view.LoadWave(f.get()));
}

// Frequency of bin k at 44100 Hz.
double BinHz(int k) { return k * 44100.0 / 256; }

void Print(CSonalyxView& view, CDC& dc)
{
    CPrintInfo info;
    view.OnPrint(&dc, &info);
}

TEST(ViewPaint, IdleScreenShowsFourLinesOnScreenAndOnPaper)
{
    const std::vector<std::pair<std::string, int>> expected = {
        {"Sonalyx.exe", 50},
        {"様々な窓関数とその効果。", 80},
        {"「Waveファイル」→「読み込み」を選択してください。", 110},
        {"© 2026 Sonalyx developers", 140},
    };
    CSonalyxView view;
    RecordingSurface screen;
    CDC dc(&screen);
    view.OnDraw(&dc);
    ASSERT_EQ(screen.ops().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(screen.ops()[i].text, expected[i].first);
        EXPECT_EQ(screen.ops()[i].deviceFrom, (POINT{50, expected[i].second}));
        EXPECT_EQ(screen.ops()[i].deviceFont, CFont::ViewFontDescription());
    }

    RecordingSurface paper;
    CDC printer(&paper);
    Print(view, printer);
    ASSERT_EQ(paper.ops().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // Paper stretches the logical coordinates by 5.5 across and 7 down: x 50 lands on 275 and
        // y 50 on 350. The font follows the same scale, so a height of 12 becomes 84 and a width
        // of 6 becomes 33.
        const RecordedOp& op = paper.ops()[i];
        EXPECT_EQ(op.text, expected[i].first);
        EXPECT_EQ(op.deviceFrom, (POINT{275, expected[i].second * 7}));
        EXPECT_EQ(op.deviceFont.lfHeight, 84);
        EXPECT_EQ(op.deviceFont.lfWidth, 33);
        LOGFONT rest = op.logicalFont;  // every other member as read from the view's font
        rest.lfHeight = CFont::ViewFontDescription().lfHeight;
        rest.lfWidth = CFont::ViewFontDescription().lfWidth;
        EXPECT_EQ(rest, CFont::ViewFontDescription());
    }
    EXPECT_EQ(printer.GetCurrentFont(), CFont::StockViewFont()) << "the print font is deselected";
    EXPECT_EQ(printer.GetMapMode(), MM_ANISOTROPIC);
}

TEST(ViewPaint, AnalysisScreenIsHeaderThenPlotRecomputedOnEveryPaint)
{
    CSonalyxView view;
    Load(view, test::ToneWave16(44100, 1, 4096, {{BinHz(20), 20000.0}, {BinHz(60), 200.0}}));
    RecordingSurface s;
    CDC dc(&s);
    view.OnDraw(&dc);
    // Nine header texts come first, then eleven of the plot, so index 9 is the plot's first text
    // and 13 the window's caption. The 256 bins joined point to point make 255 red segments.
    const std::vector<RecordedOp> texts = s.texts();
    ASSERT_EQ(texts.size(), 9u + 11u);
    EXPECT_EQ(texts[0].text, "Mono");
    EXPECT_EQ(texts[0].deviceFrom, (POINT{90, 30}));
    EXPECT_EQ(texts[9].text, "      0.0");
    EXPECT_EQ(texts[13].text, "窓関数なし(Rectangle窓)");
    ASSERT_EQ(s.linesWithColor(kRed).size(), 255u);

    // The spectrum drawn is the one of the current settings, not a cached one.
    CSonalyxView reference;
    Load(reference, test::ToneWave16(44100, 1, 4096, {{BinHz(20), 20000.0}, {BinHz(60), 200.0}}));
    reference.m_nWinType = 4;
    reference.m_nFftPos = 50;
    reference.MakeWindow(4);
    reference.Fft(reference.m_pLeft, reference.m_dSpectrum);

    // The fields are written directly, without the setters, so nothing tells the view of a change;
    // the next paint has to pick the values up by itself. The reference went through the same
    // window and transform by hand, hence the exact comparison of both tables.
    view.m_nWinType = 4;
    view.m_nFftPos = 50;
    s.clear();
    view.OnDraw(&dc);
    EXPECT_EQ(s.texts()[13].text, "Blackman-Harris窓");
    EXPECT_TRUE(std::equal(view.m_dSpectrum, view.m_dSpectrum + 256, reference.m_dSpectrum));
    EXPECT_TRUE(std::equal(view.m_dWindow, view.m_dWindow + 256, reference.m_dWindow));
}

TEST(ViewPaint, FullScaleSineOnBinKPassesRowSixBelowTheTop)
{
    const int k = 20;
    CSonalyxView view;
    Load(view, test::ToneWave16(44100, 1, 44100, {{BinHz(k), 32767.0}}));
    RecordingSurface s;
    CDC dc(&s);
    view.OnDraw(&dc);
    // Rows grow downwards, so the highest point has the smallest y. The first pass finds that row
    // and the second collects the points on it, each once, because neighbouring segments share an
    // end point. With no red lines the start value would remain and fail the check.
    int top = 1 << 30;
    std::vector<POINT> topPoints;
    for (const RecordedOp& seg : s.linesWithColor(kRed))
        for (const POINT& p : {seg.logicalFrom, seg.logicalTo})
            top = std::min(top, static_cast<int>(p.y));
    for (const RecordedOp& seg : s.linesWithColor(kRed))
        for (const POINT& p : {seg.logicalFrom, seg.logicalTo})
            if (p.y == top && std::find(topPoints.begin(), topPoints.end(), p) == topPoints.end())
                topPoints.push_back(p);
    // A sine's energy is split between bin k and its mirror, so each holds half the amplitude: 20
    // * log10(0.5) is about -6 dB. At one row per dB below the plot's top at 100 that is row 106.
    // Bin 20 lies at x 60 + 40 = 100 and its mirror 236 at 60 + 472 = 532.
    EXPECT_EQ(top, 106);
    // Bin k and its mirror 256 - k.
    EXPECT_EQ(topPoints, (std::vector<POINT>{{60 + 2 * k, 106}, {60 + 2 * (256 - k), 106}}));
}

TEST(ViewPaint, StereoShowsTheLeftChannelOnly)
{
    std::vector<std::int16_t> stereo;
    std::vector<std::int16_t> mono;
    for (int n = 0; n < 4096; ++n) {
        const auto left = static_cast<std::int16_t>(std::lround(10000.0 * std::sin(2 * M_PI * BinHz(30) * n / 44100)));
        stereo.push_back(left);
        // The right channel flips sign at every sample and is three times as loud as the left, so
        // even a small share of it mixed into the analysis would move the trace away from the mono
        // one.
        stereo.push_back(static_cast<std::int16_t>(n % 2 ? 30000 : -30000));
        mono.push_back(left);
    }
    auto wave = [](std::uint16_t channels, const std::vector<std::int16_t>& samples) {
        test::WaveSpec spec;
        spec.channels = channels;
        spec.data = test::Pcm16(samples);
        return test::MakeWave(spec);
    };
    CSonalyxView a;
    CSonalyxView b;
    Load(a, wave(2, stereo));
    Load(b, wave(1, mono));
    RecordingSurface sa;
    RecordingSurface sb;
    CDC da(&sa);
    CDC db(&sb);
    a.OnDraw(&da);
    b.OnDraw(&db);
    const auto ta = sa.linesWithColor(kRed);
    const auto tb = sb.linesWithColor(kRed);
    ASSERT_EQ(ta.size(), tb.size());
    for (std::size_t i = 0; i < ta.size(); ++i) {
        EXPECT_EQ(ta[i].logicalFrom, tb[i].logicalFrom);
        EXPECT_EQ(ta[i].logicalTo, tb[i].logicalTo);
    }
}

// The caption says which channel is analysed unless it is the left, for the plain frame
// and the long ones alike; a chosen channel the signal lacks is read as the left.
TEST(ViewPaint, TheCaptionNamesTheChannelUnlessItIsTheLeft)
{
    analysis::LongAnalysisSettings average;
    average.kind = 1;
    average.length = 1024;
    average.span = analysis::SpanKind::Range;
    average.fromSeconds = 0.02;
    average.toSeconds = 0.05;
    average.average = analysis::AverageKind::Median;
    struct Row {
        ChannelChoice channel;
        bool long_;
        std::string caption;
    };
    const Row rows[] = {
        {{ChannelChoice::Kind::Index, 0}, false, "窓関数なし(Rectangle窓)"},
        {{ChannelChoice::Kind::Index, 1}, false, "窓関数なし(Rectangle窓)  右"},
        {{ChannelChoice::Kind::Mid, 0}, false, "窓関数なし(Rectangle窓)  ミッド"},
        {{ChannelChoice::Kind::Side, 0}, false, "窓関数なし(Rectangle窓)  サイド"},
        {{ChannelChoice::Kind::Index, 2}, false, "窓関数なし(Rectangle窓)"},
        {{ChannelChoice::Kind::Index, 0}, true, "Hanning窓  N=1024  0.02–0.05 秒の中央値"},
        {{ChannelChoice::Kind::Index, 1}, true, "Hanning窓  N=1024  0.02–0.05 秒の中央値  右"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caption);
        CSonalyxView view;
        Load(view, test::ToneWave16(8000, 2, 4096, {{1000.0, 8000.0}}));
        (void)view.SetChannel(row.channel);
        if (row.long_) {
            view.m_nWinType = 1;  // a kind of the six follows the window dialog
            view.SetLongAnalysis(average);
            // The average is handed over ready-made, with the settings it belongs to, instead of
            // being computed from the file. Its 513 values are the one-sided bins of a 1024-sample
            // frame, 1024 / 2 + 1; they can be flat because only the caption is checked.
            analysis::AveragedSpectrum spectrum;
            spectrum.length = 1024;
            spectrum.sampleRateHz = 8000.0;
            spectrum.power.assign(513, 1.0);
            view.AdoptAverage(average, spectrum);
        }
        RecordingSurface s;
        CDC dc(&s);
        view.OnDraw(&dc);
        // The caption is found by its place, not its index. Comparing the whole list also catches
        // a caption that is missing or drawn twice.
        std::vector<std::string> at260x75;
        for (const auto& op : s.texts())
            if (op.logicalFrom.x == 260 && op.logicalFrom.y == 75)
                at260x75.push_back(op.text);
        EXPECT_EQ(at260x75, std::vector<std::string>{row.caption});
    }
}

// An average's caption names its span with its edges in seconds to at least a tenth, and
// how the frames were put together.
TEST(ViewPaint, TheAveragesCaptionNamesItsSpanAndKind)
{
    using analysis::AverageKind;
    struct Row {
        analysis::SpanKind span;
        std::optional<double> fromSeconds, toSeconds;
        AverageKind average;
        std::string caption;
    };
    // A missing start is written as 0.0, while a missing end turns the span into "from 12.0
    // seconds on". Edges keep the decimals they need but at least one: 12 becomes 12.0 and 0.125
    // stays as it is.
    const Row rows[] = {
        {analysis::SpanKind::Whole, std::nullopt, std::nullopt, AverageKind::Mean, "全体の平均"},
        {analysis::SpanKind::Range, 12.0, 18.5, AverageKind::Median, "12.0–18.5 秒の中央値"},
        {analysis::SpanKind::Range, std::nullopt, 3.0, AverageKind::Mean, "0.0–3.0 秒の平均"},
        {analysis::SpanKind::Range, 0.125, 0.25, AverageKind::Max, "0.125–0.25 秒の最大値"},
        {analysis::SpanKind::Range, 12.0, std::nullopt, AverageKind::Mean, "12.0 秒以降の平均"},
    };
    for (const Row& row : rows) {
        analysis::LongAnalysisSettings settings;
        settings.kind = 1;
        settings.length = 1024;
        settings.span = row.span;
        settings.fromSeconds = row.fromSeconds;
        settings.toSeconds = row.toSeconds;
        settings.average = row.average;
        EXPECT_EQ(CSonalyxView::LongAverageCaption(settings), row.caption);
        EXPECT_EQ(CSonalyxView::LongAnalysisCaption(settings), "Hanning窓  N=1024  " + row.caption);
    }
}

// A print of a zoomed view on a log axis prints what the screen shows: the same texts on
// the same rows (a label is centred by the device's own font), not the plain axis's.
TEST(ViewPaint, APrintOfAZoomedViewPrintsWhatIsShown)
{
    CSonalyxView view;
    Load(view, test::ToneWave16(44100, 1, 4096, {{BinHz(20), 20000.0}}));
    // Keeps each text with its logical row only. The x is left out because centring depends on the
    // width of the device's font, which differs between screen and paper.
    const auto texts = [&view](bool print) {
        RecordingSurface s;
        CDC dc(&s);
        if (print)
            Print(view, dc);
        else
            view.OnDraw(&dc);
        std::vector<std::pair<std::string, int>> out;
        for (const RecordedOp& t : s.texts())
            out.push_back({t.text, t.logicalFrom.y});
        return out;
    };
    // Printed before the axes are set, as a counter-check: if screen and paper both ignored the
    // new axes they would still agree with each other, and only the difference from this one would
    // show it.
    const auto plain = texts(true);
    PlotAxes axes;
    axes.logFrequency = true;
    axes.freqMinHz = 500.0;
    axes.freqMaxHz = 8000.0;
    axes.dbTop = -10.0;
    axes.dbBottom = -110.0;
    view.SetPlotAxes(axes);
    const auto zoomed = texts(true);
    EXPECT_EQ(zoomed, texts(false));
    EXPECT_NE(zoomed, plain);
}

TEST(ViewPaint, PrintedPlotEdgesLieAtDevice3135And1820)
{
    CSonalyxView view;
    Load(view, test::ToneWave16(44100, 1, 4096, {{BinHz(20), 20000.0}}));
    RecordingSurface s;
    CDC dc(&s);
    Print(view, dc);
    const std::vector<RecordedOp> frame = s.linesWithColor(RGB(0, 0, 0));
    // The plot's frame is the only thing drawn in black, one line per edge. Its right edge at x
    // 570 prints at 570 * 5.5 = 3135, and its bottom at y 260 prints at 260 * 7 = 1820.
    ASSERT_EQ(frame.size(), 4u);
    EXPECT_EQ(frame[1].deviceFrom, (POINT{330, 1820}));  // bottom edge
    EXPECT_EQ(frame[1].deviceTo, (POINT{3135, 1820}));
    EXPECT_EQ(frame[3].deviceFrom, (POINT{3135, 700}));  // right edge
    EXPECT_EQ(frame[3].deviceTo, (POINT{3135, 1820}));
    EXPECT_EQ(frame[3].logicalTo, (POINT{570, 260}));

    const std::vector<RecordedOp> texts = s.texts();
    ASSERT_EQ(texts.size(), 20u);
    for (const RecordedOp& t : texts) {
        EXPECT_EQ(t.logicalFont.lfHeight, 12);
        EXPECT_EQ(t.logicalFont.lfWidth, 6);
        EXPECT_EQ(t.deviceFont.lfHeight, 84);
        EXPECT_EQ(t.deviceFont.lfWidth, 33);
    }
    EXPECT_EQ(texts[1].deviceFrom, (POINT{880, 210}));  // "Sampling Freq" at (160, 30)
    for (const RecordedOp& g : s.linesWithColor(RGB(100, 100, 100)))
        EXPECT_EQ(g.pen, (DevicePen{PS_DOT, 6, RGB(100, 100, 100), 1}));
    // The stock font and pen must be selected again after the print, since a GDI object may not be
    // deleted while a device context still has it selected.
    EXPECT_EQ(dc.GetCurrentFont(), CFont::StockViewFont());
    EXPECT_EQ(dc.GetCurrentPen(), CPen::StockBlackPen());
}

} // namespace
