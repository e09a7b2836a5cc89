#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "analysis/WaveformColumns.h"
#include "gdi/CDC.h"
#include "plot/OverviewPicture.h"
#include "support/RecordingSurface.h"
#include "support/VectorSignalSource.h"

namespace {

using test::RecordedOp;

// The test finds the frame's mark among the fills by this colour alone, so it has to equal the one
// Draw uses.
constexpr COLORREF kMark = RGB(0xFF, 0x30, 0x30);

// The model keeps pointers to the three vectors, so they must outlive it; a temporary passed here
// would leave it dangling. Pixels are stored row by row, columns x rows of them.
OverviewModel Model(const std::vector<COLORREF>& pixels, int columns, int rows, const std::vector<float>& low,
                    const std::vector<float>& high)
{
    OverviewModel m;
    m.loaded = true;
    m.fromFrame = 1000;
    m.toFrame = 9000;
    m.sampleRateHz = 8000.0;
    m.pixels = pixels.data();
    m.columns = columns;
    m.rows = rows;
    m.columnsDone = columns;
    m.waveLow = &low;
    m.waveHigh = &high;
    m.frameStart = 5000;
    m.frameLength = 256;
    return m;
}

} // namespace

TEST(OverviewPictureTest, SamplesAndPositionsAcrossTheStretch)
{
    // The axes take 76 of the 476 units: 400 for the stretch.
    const OverviewPicture::Layout l = OverviewPicture::LayoutFor(476, 300);
    OverviewModel m;
    m.fromFrame = 1000;
    m.toFrame = 9000;
    const int left = l.spectrogram.left;
    const int width = l.spectrogram.right - l.spectrogram.left;
    ASSERT_EQ(width, 400);
    struct Case {
        int x;
        std::int64_t frame;
    };
    for (const Case& c : {Case{left - 10, 1000}, Case{left, 1000}, Case{left + 100, 3000}, Case{left + 399, 8980},
                          Case{left + 400, 8999}, Case{1000, 8999}})
        EXPECT_EQ(OverviewPicture::FrameAtX(l, m, c.x), c.frame) << c.x;
    EXPECT_DOUBLE_EQ(OverviewPicture::XOfFrame(l, m, 5000), left + 200.0);
    // The waveform lies under the spectrogram, the labels under both.
    EXPECT_GT(l.waveform.top, l.spectrogram.bottom);
    EXPECT_GT(l.axisTop, l.waveform.bottom);
}

// The columns so far, at their share of the width; the waveform a stroke a column; the
// frame marked across both.
TEST(OverviewPictureTest, PartialLevelsWaveformAndMark)
{
    const int columns = 4;
    const int rows = 2;
    const std::vector<COLORREF> pixels = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<float> low = {-0.5f, -1.0f, 0.0f, -2.0f};
    const std::vector<float> high = {0.5f, 1.0f, 0.0f, 2.0f};
    OverviewModel m = Model(pixels, columns, rows, low, high);
    m.columnsDone = 2;
    test::RecordingSurface s;
    CDC dc(&s);
    OverviewPicture::Draw(dc, m, 476, 300);
    const OverviewPicture::Layout l = OverviewPicture::LayoutFor(476, 300);

    // The spectrogram so far, then the colour bar beside it.
    const auto blocks = s.ofKind(RecordedOp::Kind::Pixels);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].logicalRect.left, l.bar.left);
    EXPECT_EQ(blocks[0].width, 2);
    EXPECT_EQ(blocks[0].pixels, (std::vector<COLORREF>{1, 2, 5, 6}));
    EXPECT_EQ(blocks[0].deviceRect.right - blocks[0].deviceRect.left, 200);

    // One stroke per pixel of the width, full scale clipped to the pane.
    const auto lines = s.linesWithColor(RGB(0x30, 0x60, 0xC0));
    ASSERT_EQ(lines.size(), 400u);
    const int mid = (l.waveform.top + l.waveform.bottom) / 2;  // the middle row
    EXPECT_EQ(lines[250].logicalFrom.y, lines[250].logicalTo.y - 1);  // silence: one dot
    EXPECT_EQ(lines[250].logicalFrom.y, mid);
    EXPECT_EQ(lines[150].logicalFrom.y, l.waveform.top + 1);  // full scale
    EXPECT_EQ(lines[150].logicalTo.y, l.waveform.bottom);
    EXPECT_EQ(lines[399].logicalFrom.y, lines[150].logicalFrom.y);  // beyond it: held to the pane
    EXPECT_EQ(lines[399].logicalTo.y, lines[150].logicalTo.y);
    EXPECT_LT(lines[0].logicalTo.y - lines[0].logicalFrom.y, lines[150].logicalTo.y - lines[150].logicalFrom.y);

    // The analysed samples outlined, never painted over: four edges a unit thick around
    // the 13 columns of 256 samples at 20 a pixel.
    std::vector<RECT> edges;
    for (const RecordedOp& fill : s.ofKind(RecordedOp::Kind::Fill))
        if (fill.color == kMark)
            edges.push_back(fill.logicalRect);
    ASSERT_EQ(edges.size(), 4u);
    RECT outline = edges[0];
    for (const RECT& e : edges) {
        EXPECT_TRUE(e.right - e.left == 1 || e.bottom - e.top == 1);
        outline = {std::min(outline.left, e.left), std::min(outline.top, e.top), std::max(outline.right, e.right),
                   std::max(outline.bottom, e.bottom)};
    }
    EXPECT_EQ(outline.left, l.spectrogram.left + 200);
    EXPECT_EQ(outline.right - outline.left, 13);
    EXPECT_EQ(outline.top, l.spectrogram.top);
    EXPECT_EQ(outline.bottom, l.waveform.bottom);
    EXPECT_NE(s.findText("0.5 s"), nullptr);
    // The frequency axis up to half the rate, and the colour bar's dB.
    EXPECT_NE(s.findText("4k"), nullptr);
    EXPECT_NE(s.findText("−120"), nullptr);
    EXPECT_NE(s.findText("0"), nullptr);
}

TEST(OverviewPictureTest, NothingButTheBackgroundBeforeALoad)
{
    test::RecordingSurface s;
    CDC dc(&s);
    OverviewPicture::Draw(dc, OverviewModel{}, 300, 200);
    EXPECT_TRUE(s.texts().empty());
    EXPECT_TRUE(s.lines().empty());
    EXPECT_EQ(s.ofKind(RecordedOp::Kind::Fill).size(), 2u);
}

TEST(WaveformColumnsTest, LowestAndHighestOfEachColumn)
{
    // Four columns of 250 samples: 10 and 20 fall in the first, 600 in the third. Levels are
    // divided by 32768, so 16384 becomes 0.5 and 8192 becomes 0.25.
    std::vector<double> x(1000, 0.0);
    x[10] = 16384.0;
    x[20] = -32768.0;
    x[600] = 8192.0;
    const test::VectorSignalSource source({x}, 8000.0);
    const analysis::WaveformResult r = analysis::ComputeWaveformColumns(source, ChannelChoice{}, 0, 1000, 4);
    ASSERT_EQ(r.error, SourceError::None);
    EXPECT_EQ(r.columns.low, (std::vector<float>{-1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(r.columns.high, (std::vector<float>{0.5f, 0.0f, 0.25f, 0.0f}));

    ChannelChoice missing;
    missing.index = 3;
    EXPECT_EQ(analysis::ComputeWaveformColumns(source, missing, 0, 1000, 4).error, SourceError::NoSuchChannel);
    // Set before the call, so the computation has to notice it without help from another thread.
    const std::atomic<bool> cancel{true};
    EXPECT_TRUE(analysis::ComputeWaveformColumns(source, ChannelChoice{}, 0, 1000, 4, &cancel).cancelled);
}
