/*
 * Pins down DrawSpectrum to the pixel: labels, caption, grid, frame and trace for given ranges,
 * sample sizes and magnitudes. The fixture sets the view's fields by hand instead of loading a
 * file; a test changes a field or spec, calls Draw and reads the recorded operations. Scaling is
 * followed from ordinary values to zero, negative and tiny ranges, where results become infinite,
 * undefined or too large for int. Draw clears the surface first, so the records are those of the
 * latest drawing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "gdi/CDC.h"
#include "support/RecordingSurface.h"
#include "view/SonalyxView.h"

namespace {

using test::RecordedOp;
using test::RecordingSurface;

constexpr int kX = 60;
constexpr int kY = 100;
constexpr COLORREF kGrey = RGB(100, 100, 100);
constexpr COLORREF kRed = RGB(255, 0, 0);

// A view of a 44100 Hz file with the default ranges, and a spectrum to draw.
class SpectrumPlot : public ::testing::Test {
protected:
    SpectrumPlot()
    {
        view.m_nSampleRate = 44100;
        view.m_nBitsPerSample = 16;
        // A top frequency equal to the sample rate gives 2 pixels per bin, and 160 dB gives one
        // pixel per dB over the 160-pixel plot.
        view.m_dFreqMax = 44100.0;
        view.m_dDbMax = 160.0;
        // A flat spectrum, so the whole trace lies on one row unless a test sets single bins.
        spec.assign(256, 1000.0);
    }

    void Draw()
    {
        surface.clear();
        CDC dc(&surface);
        view.DrawSpectrum(&dc, kX, kY, spec.data());
        // Kept as pointers because dc is gone once Draw returns.
        penAfter = dc.GetCurrentPen();
        fontAfter = dc.GetCurrentFont();
    }

    std::vector<RecordedOp> Trace() const { return surface.linesWithColor(kRed); }

    std::string TextAt(int x, int y) const
    {
        for (const RecordedOp& op : surface.texts())
            if (op.logicalFrom == POINT{x, y})
                return op.text;
        return "<none>";
    }

    CSonalyxView view;
    std::vector<double> spec;
    RecordingSurface surface;
    CPen* penAfter = nullptr;
    CFont* fontAfter = nullptr;
};

TEST_F(SpectrumPlot, DefaultLabelsCaptionAndOrderOfDrawing)
{
    Draw();
    // Places follow from the origin (60, 100). The -40 dB label is at y = 130, ten above its row
    // at 100 + 40. Padding is part of the text: nine characters for the computed frequencies, five
    // for the computed levels.
    const std::vector<std::pair<std::string, POINT>> expected = {
        {"      0.0", {10, 270}}, {"  22050.0", {280, 270}}, {"  44100.0", {520, 270}}, {"[Hz]", {600, 270}},
        {"窓関数なし(Rectangle窓)", {260, 75}},
        {"[dB]", {30, 65}}, {"0", {40, 90}},
        {"  -40", {10, 130}}, {"  -80", {10, 170}}, {" -120", {10, 210}}, {" -160", {10, 250}},
    };
    const auto& ops = surface.ops();
    ASSERT_GE(ops.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ops[i].kind, RecordedOp::Kind::Text) << i;
        EXPECT_EQ(ops[i].text, expected[i].first) << i;
        EXPECT_EQ(ops[i].logicalFrom, expected[i].second) << i;
    }
    // Then grid, frame and trace, each line after its move; nothing else.
    std::vector<COLORREF> colours;
    // Starting behind the texts makes a text drawn later fail, and ensures that ops[i - 1] exists.
    for (std::size_t i = expected.size(); i < ops.size(); ++i) {
        ASSERT_NE(ops[i].kind, RecordedOp::Kind::Text) << i;
        if (ops[i].kind == RecordedOp::Kind::Line) {
            ASSERT_EQ(ops[i - 1].kind, RecordedOp::Kind::Move) << i;
            EXPECT_EQ(ops[i - 1].logicalFrom, ops[i].logicalFrom) << i;
            // A run of one colour is noted once, so the three entries below prove the order: grid
            // lowest, the frame over it, the trace on top.
            if (colours.empty() || colours.back() != ops[i].pen.crColor)
                colours.push_back(ops[i].pen.crColor);
        }
    }
    EXPECT_EQ(colours, (std::vector<COLORREF>{kGrey, RGB(0, 0, 0), kRed}));
    EXPECT_EQ(penAfter, CPen::StockBlackPen());
    EXPECT_EQ(fontAfter, CFont::StockViewFont());
}

TEST_F(SpectrumPlot, LabelsFollowTheRanges)
{
    struct Row {
        double freqMaxHz;
        double dbMax;
        std::string mid, right, db1, db2, db3, db4;
    };
    // The middle label is half the frequency range, and the dB labels are quarters of theirs with
    // the sign turned: 100 gives -25, -50, -75, -100, and -60 gives 15, 30, 45, 60.
    const Row rows[] = {
        {22050.0, 160.0, "  11025.0", "  22050.0", "  -40", "  -80", " -120", " -160"},
        {10000.0, 80.0, "   5000.0", "  10000.0", "  -20", "  -40", "  -60", "  -80"},
        {0.0, 100.0, "      0.0", "      0.0", "  -25", "  -50", "  -75", " -100"},
        {-3000.0, -60.0, "  -1500.0", "  -3000.0", "   15", "   30", "   45", "   60"},
    };
    for (const Row& r : rows) {
        view.m_dFreqMax = r.freqMaxHz;
        view.m_dDbMax = r.dbMax;
        Draw();
        EXPECT_EQ(TextAt(10, 270), "      0.0");
        EXPECT_EQ(TextAt(280, 270), r.mid) << r.freqMaxHz;
        EXPECT_EQ(TextAt(520, 270), r.right) << r.freqMaxHz;
        EXPECT_EQ(TextAt(10, 130), r.db1) << r.dbMax;
        EXPECT_EQ(TextAt(10, 170), r.db2) << r.dbMax;
        EXPECT_EQ(TextAt(10, 210), r.db3) << r.dbMax;
        EXPECT_EQ(TextAt(10, 250), r.db4) << r.dbMax;
    }
}

TEST_F(SpectrumPlot, SixCaptions)
{
    // 6 and -1 have no caption of their own and fall back to the rectangle's.
    const std::pair<int, std::string> rows[] = {
        {0, "窓関数なし(Rectangle窓)"}, {1, "Hanning窓"}, {2, "Hamming窓"}, {3, "Blackman窓"},
        {4, "Blackman-Harris窓"}, {5, "Bartlett窓"}, {6, "窓関数なし(Rectangle窓)"}, {-1, "窓関数なし(Rectangle窓)"},
    };
    for (const auto& [kind, caption] : rows) {
        view.m_nWinType = kind;
        Draw();
        EXPECT_EQ(TextAt(260, 75), caption) << kind;
    }
}

TEST_F(SpectrumPlot, SevenPlusElevenDottedGridLinesAndTheFrameWhateverTheSettings)
{
    // Grid and frame are fixed in pixels, so zero and negative ranges, which upset the trace's
    // scale, must not move them.
    const std::pair<double, double> settings[] = {{44100.0, 160.0}, {0.0, 0.0}, {-5.0, 1e-300}};
    for (const auto& [freqMaxHz, dbMax] : settings) {
        view.m_dFreqMax = freqMaxHz;
        view.m_dDbMax = dbMax;
        Draw();
        const std::vector<RecordedOp> grid = surface.linesWithColor(kGrey);
        // Seven rows, without the top and bottom edges that the frame draws, then eleven columns
        // including both side edges: 51 * 10 = 510. The count also guards the indexing below.
        ASSERT_EQ(grid.size(), 18u);
        for (int i = 1; i <= 7; ++i) {
            EXPECT_EQ(grid[static_cast<std::size_t>(i - 1)].logicalFrom, (POINT{kX, kY + 20 * i}));
            EXPECT_EQ(grid[static_cast<std::size_t>(i - 1)].logicalTo, (POINT{kX + 510, kY + 20 * i}));
        }
        for (int i = 0; i <= 10; ++i) {
            EXPECT_EQ(grid[static_cast<std::size_t>(7 + i)].logicalFrom, (POINT{kX + 51 * i, kY}));
            EXPECT_EQ(grid[static_cast<std::size_t>(7 + i)].logicalTo, (POINT{kX + 51 * i, kY + 160}));
        }
        for (const RecordedOp& g : grid)
            EXPECT_EQ(g.pen, (DevicePen{PS_DOT, 1, kGrey, 1}));

        const std::vector<RecordedOp> frame = surface.linesWithColor(RGB(0, 0, 0));
        ASSERT_EQ(frame.size(), 4u);
        const POINT ends[4][2] = {{{60, 100}, {570, 100}}, {{60, 260}, {570, 260}},
                                  {{60, 100}, {60, 260}}, {{570, 100}, {570, 260}}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(frame[static_cast<std::size_t>(i)].logicalFrom, ends[i][0]) << i;
            EXPECT_EQ(frame[static_cast<std::size_t>(i)].logicalTo, ends[i][1]) << i;
            EXPECT_EQ(frame[static_cast<std::size_t>(i)].pen, (DevicePen{PS_SOLID, 1, RGB(0, 0, 0), 1}));
        }
    }
}

TEST_F(SpectrumPlot, FrameUsesThePenTheContextCameWithAndGetsItBack)
{
    RecordingSurface s;
    CDC dc(&s);
    CPen blue;
    blue.CreatePen(PS_SOLID, 2, RGB(0, 0, 255));
    dc.SelectObject(&blue);
    view.DrawSpectrum(&dc, kX, kY, spec.data());
    // The frame is drawn with whatever pen is selected on entry, so its four lines turn blue; grid
    // and trace use pens of their own.
    EXPECT_EQ(s.linesWithColor(RGB(0, 0, 255)).size(), 4u);
    EXPECT_EQ(dc.GetCurrentPen(), &blue);
}

TEST_F(SpectrumPlot, SegmentCountsAndEndsFollowTheScale)
{
    struct Row {
        double freqMaxHz;
        std::size_t segments;
        int lastFromX, lastToX;
    };
    // A segment is kept while its right end stays within 510. At scale 8.82 the last one ends at
    // 57 * 8.82 = 502.74, cut to 502, so x = 562; the next would end at 511.56 and is dropped.
    const Row rows[] = {
        {44100.0, 255, 568, 570},  // scale 2.0: the last ends on the right edge
        {22050.0, 127, 564, 568},  // scale 4.0
        {10000.0, 57, 553, 562},   // scale 8.82
    };
    for (const Row& r : rows) {
        view.m_dFreqMax = r.freqMaxHz;
        Draw();
        const std::vector<RecordedOp> trace = Trace();
        ASSERT_EQ(trace.size(), r.segments) << r.freqMaxHz;
        EXPECT_EQ(trace.back().logicalFrom.x, r.lastFromX) << r.freqMaxHz;
        EXPECT_EQ(trace.back().logicalTo.x, r.lastToX) << r.freqMaxHz;
        const double scale = 2.0 * 44100 / r.freqMaxHz;
        for (std::size_t i = 0; i < trace.size(); ++i) {
            // Each end is computed from its own index and truncated, so rounding errors do not add
            // up along the trace and neighbouring segments meet.
            EXPECT_EQ(trace[i].logicalFrom.x, kX + static_cast<int>(static_cast<double>(i) * scale));
            EXPECT_EQ(trace[i].logicalTo.x, kX + static_cast<int>(static_cast<double>(i + 1) * scale));
        }
    }
    view.m_dFreqMax = 0.0;  // infinite scale: nothing passes the clip test
    Draw();
    EXPECT_TRUE(Trace().empty());
}

TEST_F(SpectrumPlot, LevelsOfTheWorkedExamples)
{
    struct Row {
        int bits;
        double dbMax;
        double magnitude;
        int dy;  // row below the top edge
    };
    // dy is the number of dB below full scale times 160 / dbMax, truncated. Full scale is 8388608
    // for 16 bits and 32768 for 8. 4194176 is just under half of the former, -6.02 dB: 6 rows at
    // 160 dB, and 12.04 cut to 12 at 80 dB. A magnitude of 1 is -138.47 dB, so 138 or 276.
    const Row rows[] = {
        {16, 160.0, 4194176.0, 6},    // a full-scale sine on a bin: -6.02 dB
        {16, 80.0, 4194176.0, 12},
        {16, 160.0, 8388608.0, 0},    // full scale on the top edge
        {16, 160.0, 16777216.0, -6},  // above full scale, truncated toward zero
        {16, 160.0, 1.0, 138},
        {16, 80.0, 1.0, 276},         // below the plot
        {16, 160.0, 0.0, 160},        // a zero bin on the bottom edge, whatever the range
        {16, 80.0, 0.0, 160},
        {8, 160.0, 32768.0, 0},
        {8, 160.0, 16384.0, 6},
        {12, 160.0, 32768.0, 0},      // every other bit length is measured as 8 bits
    };
    for (const Row& r : rows) {
        view.m_nBitsPerSample = static_cast<std::int16_t>(r.bits);
        view.m_dDbMax = r.dbMax;
        spec.assign(256, r.magnitude);
        Draw();
        const std::vector<RecordedOp> trace = Trace();
        ASSERT_EQ(trace.size(), 255u);
        for (const RecordedOp& seg : trace) {
            ASSERT_EQ(seg.logicalFrom.y, kY + r.dy) << r.bits << " bits, " << r.dbMax << " dB, " << r.magnitude;
            ASSERT_EQ(seg.logicalTo.y, kY + r.dy);
        }
    }
    // A bin at -160 dB lies at y + 320 with an 80 dB range, below the plot.
    view.m_nBitsPerSample = 16;
    view.m_dDbMax = 80.0;
    // 1e-8 of full scale is -160 dB, and 160 * 160 / 80 = 320. A zero bin stays at 160 in this
    // range, so it is drawn above such a faint one.
    spec.assign(256, 8388608.0 * 1e-8);
    Draw();
    EXPECT_EQ(Trace().front().logicalFrom.y, kY + 320);
}

// ---- Settings the plot leaves to us: never undefined behaviour ----

TEST_F(SpectrumPlot, ZeroDbRangeClampsInfiniteLevelsAndSkipsUndefinedOnes)
{
    // The level is divided by this range, so only its sign counts: negative goes to -inf, positive
    // to +inf, and 0 / 0 gives NaN, which has no row at all.
    view.m_dDbMax = 0.0;
    spec.assign(256, 1.0);          // far below full scale: -inf
    spec[3] = 0.0;                  // a zero bin keeps its place on the bottom edge
    spec[10] = 8388608.0;           // exactly full scale: 0 / 0, undefined
    spec[20] = 2 * 8388608.0;       // above: +inf
    Draw();
    const std::vector<RecordedOp> trace = Trace();
    ASSERT_EQ(trace.size(), 253u);  // the two segments touching bin 10 are skipped
    for (const RecordedOp& seg : trace) {
        const int bin = (seg.logicalFrom.x - kX) / 2;
        for (const auto& [x, y] : {seg.logicalFrom, seg.logicalTo}) {
            const int b = (x - kX) / 2;
            ASSERT_NE(b, 10) << "segment from bin " << bin;
            // Upwards, 100 - INT_MAX still fits an int; downwards, 100 + INT_MAX would overflow,
            // so the result is held at INT_MAX.
            const int expected = b == 3 ? kY + 160 : b == 20 ? kY - INT_MAX : INT_MAX;
            EXPECT_EQ(y, expected) << "bin " << b;
        }
    }
    // Zero with its sign turned is negative zero, and the format prints its minus.
    EXPECT_EQ(TextAt(10, 250), "   -0");
}

TEST_F(SpectrumPlot, CoordinatesBeyondIntAreClampedOnBothSides)
{
    // The clip test looks at the right side only, so ends far to the left get through. Even 255 *
    // 8.8e304 is finite, so the clamp to int is tested here, not infinity.
    view.m_dFreqMax = -1e-300;  // scale about -8.8e304: every segment passes the clip test
    view.m_dDbMax = 1e-300;     // levels of about -1e302
    Draw();
    const std::vector<RecordedOp> trace = Trace();
    ASSERT_EQ(trace.size(), 255u);
    // Bin 0 is 0 * scale and stays at kX. From bin 1 on the offset is clamped to INT_MIN, and
    // adding 60 keeps it inside int.
    EXPECT_EQ(trace[0].logicalFrom, (POINT{kX, INT_MAX}));
    EXPECT_EQ(trace[0].logicalTo, (POINT{kX + INT_MIN, INT_MAX}));
    for (std::size_t i = 1; i < trace.size(); ++i)
        EXPECT_EQ(trace[i].logicalFrom, (POINT{kX + INT_MIN, INT_MAX}));

    // Scaled by the print mapping they stay clamped: no wrap to the other side.
    RecordingSurface s;
    CDC dc(&s);
    // The extents count only in a scalable mode, hence the mode first. The factors are 550 / 100 =
    // 5.5 and 350 / 50 = 7: 60 * 5.5 = 330, while the clamped ends leave the int range again and
    // must stop at its limits.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(100, 50);
    dc.SetViewportExt(550, 350);
    view.DrawSpectrum(&dc, kX, kY, spec.data());
    const std::vector<RecordedOp> printed = s.linesWithColor(kRed);
    ASSERT_EQ(printed.size(), 255u);
    EXPECT_EQ(printed[0].deviceFrom, (POINT{330, INT_MAX}));
    EXPECT_EQ(printed[0].deviceTo, (POINT{INT_MIN, INT_MAX}));
}

TEST_F(SpectrumPlot, LabelsLongerThanFifteenCharactersTurnToTheShortForm)
{
    view.m_dFreqMax = 1e13;  // 10000000000000.0 would be 16 characters
    // A quarter of 1e15 with its minus takes 16 characters, so it is shortened too. The short form
    // is padded to nine characters, for dB labels as well.
    view.m_dDbMax = 1e15;
    Draw();
    EXPECT_EQ(TextAt(280, 270), "5000000000000.0");  // 15: kept as formatted
    EXPECT_EQ(TextAt(520, 270), "    1e+13");
    EXPECT_EQ(TextAt(10, 130), " -2.5e+14");
    EXPECT_EQ(TextAt(10, 250), "   -1e+15");
    view.m_dFreqMax = -1e300;
    Draw();
    EXPECT_EQ(TextAt(520, 270), "  -1e+300");
}

} // namespace
