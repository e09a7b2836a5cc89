/*
 * Turns a model of a signal stretch into a picture and maps picture positions back to frequencies
 * and samples. LayoutFor alone decides the geometry; Draw calls it with its width and height, so
 * HzAtY, FrameAtX and XOfFrame agree with the picture only when given a layout of the same size.
 * Draw paints from back to front: backgrounds, spectrogram, waveform, outline, then the labels.
 * Nothing is kept between calls, and the model's pixel and waveform pointers are only read.
 */
#include "plot/OverviewPicture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "gdi/CDC.h"
#include "plot/AxisMap.h"
#include "plot/NumberFormat.h"
#include "plot/SpectrogramPalette.h"
#include "plot/SpectrogramPicture.h"

namespace OverviewPicture {

namespace {

constexpr int kMargin = 4;
constexpr int kAxisHeight = 16;
constexpr int kFontHeight = 12;
constexpr COLORREF kBackground = RGB(0x20, 0x20, 0x20);
constexpr COLORREF kWave = RGB(0x30, 0x60, 0xC0);
constexpr COLORREF kMark = RGB(0xFF, 0x30, 0x30);
constexpr int kFreqAxisWidth = 34;  // the frequency labels left of the spectrogram
constexpr int kBarGap = 4;
constexpr int kBarWidth = 8;
// 4 + 8 + 30 = 42 units are taken from the right when the axes are shown.
constexpr int kBarSpace = kBarGap + kBarWidth + 30;  // the bar and its dB labels
constexpr int kTick = 3;
constexpr int kMinOutlineWidth = 5;  // a narrow span's outline still shows what it holds

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The frequency labels left of the spectrogram, the colour bar and its dB labels right of it.
void DrawAxes(CDC& dc, const Layout& l, const OverviewModel& m)
{
    const double topHz = m.sampleRateHz / 2.0;
    const int h = Height(l.spectrogram);
    // The bottom row stands for lowHz and the top row for half the rate, hence h - 1 steps between
    // them; this is the counterpart of HzAtY.
    const auto yOfHz = [&](double hz) {
        const double t = m.logFrequency ? std::log(hz / m.lowHz) / std::log(topHz / m.lowHz) : (hz - m.lowHz) / (topHz - m.lowHz);
        return l.spectrogram.bottom - 1 - static_cast<int>(std::lround(t * (h - 1)));
    };
    std::vector<double> ticks;
    if (m.logFrequency && m.lowHz > 0.0) {
        ticks = LogFrequencyTicks(m.lowHz, topHz);
    } else if (topHz > m.lowHz) {
        const double step = SpectrogramPicture::NiceStep(topHz - m.lowHz, h, 24, false);
        // Starts at the first multiple of step not below lowHz. The small tolerances keep a tick
        // that falls exactly on either end from being lost to rounding.
        for (double f = std::ceil(m.lowHz / step - 1e-9) * step; f <= topHz * (1.0 + 1e-9); f += step)
            ticks.push_back(f);
    }
    // So large that the first label is never held back.
    int lastY = INT_MAX;
    for (const double f : ticks) {
        const int y = yOfHz(f);
        dc.MoveTo(l.spectrogram.left - kTick, y);
        dc.LineTo(l.spectrogram.left, y);
        // Distance is measured from the last labelled tick, not the last tick, and counts on
        // frequencies going up. After a label at y = 100, a tick at 92 stays bare and one at 86 is
        // labelled again.
        if (lastY - y < kFontHeight)
            continue;  // the tick stays, its label would overlap the one below
        lastY = y;
        const CString text(AxisMap::FrequencyLabel(f));
        // The measured width makes the label end one unit short of its tick, whatever its length.
        dc.TextOut(l.spectrogram.left - kTick - 1 - dc.GetTextExtent(text).cx, y - kFontHeight / 2, text);
    }

    // The colour bar, loudest at the top, labelled in dBFS.
    const int barHeight = Height(l.bar);
    if (barHeight <= 0)
        return;
    std::vector<COLORREF> bar(static_cast<std::size_t>(barHeight));
    // Row 0 is the top and takes the highest index; the integer division keeps the index below
    // kSize.
    for (int i = 0; i < barHeight; ++i)
        bar[static_cast<std::size_t>(i)] = SpectrogramPalette::Entry((barHeight - 1 - i) * SpectrogramPalette::kSize / barHeight);
    dc.StretchPixels(l.bar.left, l.bar.top, Width(l.bar), barHeight, 1, barHeight, bar.data());
    const double rangeDb = m.highDb - m.lowDb;
    // Written this way round, the test also stops a NaN range, and it keeps the division by
    // rangeDb below from meeting zero.
    if (!(rangeDb > 0.0))
        return;
    const double step = SpectrogramPicture::NiceStep(rangeDb, barHeight, 20, false);
    // Adding 0.0 turns the negative zero that ceil can return into a plain zero before it is
    // formatted.
    for (double d = std::ceil(m.lowDb / step - 1e-9) * step + 0.0; d <= m.highDb + 1e-9 * step; d += step) {
        const int y = l.bar.bottom - 1 - static_cast<int>(std::lround((d - m.lowDb) / rangeDb * (barHeight - 1)));
        dc.MoveTo(l.bar.right, y);
        dc.LineTo(l.bar.right + kTick, y);
        dc.TextOut(l.bar.right + kTick + 1, y - kFontHeight / 2, CString(FormatFixedForDisplay(d, 0)));
    }
}

} // namespace

// Heights come from what is left after both margins and the time axis. A height of 300 leaves 276:
// the spectrogram takes 4 to 188, the waveform 190 to 280, and the time labels start from 282. At
// the smallest width with axes, 200, the spectrogram runs from 34 to 158.
Layout LayoutFor(int width, int height)
{
    Layout l;
    const int inner = std::max(0, height - 2 * kMargin - kAxisHeight);
    const int spectrogramHeight = inner * 2 / 3;
    l.axes = width >= kAxesMinWidth;
    const int left = l.axes ? kFreqAxisWidth : kMargin;
    const int right = l.axes ? width - kBarSpace : width - kMargin;
    // In a very narrow picture right can fall below left; the width then becomes 0 instead of
    // negative.
    l.spectrogram = {left, kMargin, std::max(left, right), kMargin + spectrogramHeight};
    l.waveform = {left, l.spectrogram.bottom + 2, l.spectrogram.right, kMargin + inner};
    l.axisTop = l.waveform.bottom + 2;
    if (l.axes)
        l.bar = {l.spectrogram.right + kBarGap, l.spectrogram.top, l.spectrogram.right + kBarGap + kBarWidth, l.spectrogram.bottom};
    return l;
}

// A y above or below the spectrogram gives the frequency of the nearer edge. On a log scale equal
// heights are equal ratios: halfway between 20 and 20000 Hz lies about 632 Hz. Without a positive
// lowHz the logarithm has no meaning, so the linear formula is used.
double HzAtY(const Layout& layout, const OverviewModel& model, int y)
{
    const int h = Height(layout.spectrogram);
    const double topHz = model.sampleRateHz / 2.0;
    const double t = h > 1 ? std::clamp(static_cast<double>(layout.spectrogram.bottom - 1 - y) / (h - 1), 0.0, 1.0) : 0.0;
    if (model.logFrequency && model.lowHz > 0.0 && topHz > model.lowHz)
        return model.lowHz * std::exp(t * std::log(topHz / model.lowHz));
    return model.lowHz + t * (topHz - model.lowHz);
}

// With frames 1000 to 5000 over 400 units, 100 units from the left is frame 2000. An empty stretch
// or a spectrogram without width gives fromFrame.
std::int64_t FrameAtX(const Layout& layout, const OverviewModel& model, int x)
{
    const int w = Width(layout.spectrogram);
    if (w <= 0 || model.toFrame <= model.fromFrame)
        return model.fromFrame;
    const double t = std::clamp(static_cast<double>(x - layout.spectrogram.left) / w, 0.0, 1.0);
    const double span = static_cast<double>(model.toFrame - model.fromFrame);
    const auto frame = model.fromFrame + static_cast<std::int64_t>(std::floor(t * span));
    // toFrame is exclusive, so the right edge, where t is 1, has to come back to the last frame.
    return std::clamp(frame, model.fromFrame, std::max(model.fromFrame, model.toFrame - 1));
}

// Not clamped: a frame outside the stretch gives an x outside the spectrogram, which Draw uses to
// tell whether the outline is in view. The fraction is kept so that Draw can round outwards.
double XOfFrame(const Layout& layout, const OverviewModel& model, std::int64_t frame)
{
    const double span = static_cast<double>(model.toFrame - model.fromFrame);
    if (!(span > 0.0))
        return layout.spectrogram.left;
    return layout.spectrogram.left + static_cast<double>(frame - model.fromFrame) / span * Width(layout.spectrogram);
}

void Draw(CDC& dc, const OverviewModel& m, int width, int height)
{
    const Layout l = LayoutFor(width, height);
    dc.FillSolidRect(l.spectrogram.left, l.spectrogram.top, Width(l.spectrogram), Height(l.spectrogram), kBackground);
    dc.FillSolidRect(l.waveform.left, l.waveform.top, Width(l.waveform), Height(l.waveform), RGB(0xF4, 0xF4, 0xF4));
    // Only the two backgrounds show in this case. The time axis below divides by the rate and by
    // the length of the stretch, so both must be positive from here on.
    if (!m.loaded || m.toFrame <= m.fromFrame || m.sampleRateHz <= 0.0)
        return;

    // The columns computed so far, each stretched over its share of the width.
    if (m.pixels != nullptr && m.columns > 0 && m.rows > 0 && m.columnsDone > 0) {
        const int done = std::min(m.columnsDone, m.columns);
        if (done == m.columns) {
            dc.StretchPixels(l.spectrogram.left, l.spectrogram.top, Width(l.spectrogram), Height(l.spectrogram), m.columns,
                             m.rows, m.pixels);
        } else {
            // The source rows are columns pixels apart, but StretchPixels is given only a width
            // and a height, so the finished left part is packed into rows of done pixels.
            std::vector<COLORREF> part(static_cast<std::size_t>(done) * static_cast<std::size_t>(m.rows));
            for (int r = 0; r < m.rows; ++r)
                std::copy_n(m.pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(m.columns), done,
                            part.begin() + static_cast<std::ptrdiff_t>(r) * done);
            // With 300 of 1200 columns done, a spectrogram 600 wide is filled up to 150 and the
            // rest keeps the background.
            const int cx = static_cast<int>(std::lround(static_cast<double>(Width(l.spectrogram)) * done / m.columns));
            dc.StretchPixels(l.spectrogram.left, l.spectrogram.top, cx, Height(l.spectrogram), done, m.rows, part.data());
        }
    }

    // The waveform: a vertical stroke from the lowest to the highest sample of each column.
    if (m.waveLow != nullptr && m.waveHigh != nullptr && !m.waveLow->empty() && Height(l.waveform) > 2) {
        CPen pen;
        pen.CreatePen(PS_SOLID, 1, kWave);
        CPen* previous = dc.SelectObject(&pen);
        const int n = static_cast<int>(m.waveLow->size());
        const double mid = (l.waveform.top + l.waveform.bottom - 1) / 2.0;
        const double half = (Height(l.waveform) - 2) / 2.0;
        for (int x = 0; x < Width(l.waveform); ++x) {
            // Spreads the columns over the width: with 300 columns on 600 units, x = 599 reads
            // column 299.
            const int c = std::min(n - 1, x * n / std::max(1, Width(l.waveform)));
            const double lo = std::clamp(static_cast<double>((*m.waveLow)[static_cast<std::size_t>(c)]), -1.0, 1.0);
            const double hi = std::clamp(static_cast<double>((*m.waveHigh)[static_cast<std::size_t>(c)]), -1.0, 1.0);
            const int top = static_cast<int>(std::lround(mid - hi * half));
            const int bottom = static_cast<int>(std::lround(mid - lo * half));
            dc.MoveTo(l.waveform.left + x, top);
            // LineTo leaves out its end point; the extra unit draws the lowest pixel and keeps a
            // silent column visible as a dot.
            dc.LineTo(l.waveform.left + x, bottom + 1);
        }
        dc.SelectObject(previous);
    }

    // The analysed samples outlined across both: what lies under them stays in view.
    const double x0 = XOfFrame(l, m, m.frameStart);
    const double x1 = XOfFrame(l, m, m.frameStart + m.frameLength);
    // Skips the outline when the analysed samples lie wholly outside the stretch; a partly visible
    // span is cut at the edges.
    if (x1 >= l.spectrogram.left && x0 <= l.spectrogram.right) {
        int left = static_cast<int>(std::floor(std::max<double>(x0, l.spectrogram.left)));
        int right = static_cast<int>(std::ceil(std::min<double>(x1, l.spectrogram.right)));
        // Widened about its middle: 100 to 101 becomes 98 to 103.
        if (right - left < kMinOutlineWidth) {
            const int middle = (left + right) / 2;
            left = middle - kMinOutlineWidth / 2;
            right = left + kMinOutlineWidth;
        }
        const int top = l.spectrogram.top;
        const int bottom = l.waveform.bottom;
        dc.FillSolidRect(left, top, right - left, 1, kMark);
        dc.FillSolidRect(left, bottom - 1, right - left, 1, kMark);
        dc.FillSolidRect(left, top, 1, bottom - top, kMark);
        dc.FillSolidRect(right - 1, top, 1, bottom - top, kMark);
    }

    // Time along the bottom, each label centred on a tick at its instant.
    LOGFONT lf = CFont::ViewFontDescription();
    // The same height that DrawAxes uses to centre and space its labels.
    lf.lfHeight = kFontHeight;
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* previousFont = dc.SelectObject(&font);
    const double startS = static_cast<double>(m.fromFrame) / m.sampleRateHz;
    const double endS = static_cast<double>(m.toFrame) / m.sampleRateHz;
    // Depends on where the stretch ends, not on its length: 595 s to 600 s counts as clock too.
    // Step and label get the same flag, so they stay in keeping.
    const bool clock = endS >= 120.0;
    const double step = SpectrogramPicture::NiceStep(endS - startS, Width(l.spectrogram), 90, clock);
    // For a stretch starting at 0, ceil gives negative zero, which the added 0.0 makes plain
    // before TimeLabel sees it.
    for (double t = std::ceil(startS / step - 1e-9) * step + 0.0; t <= endS + 1e-9 * step; t += step) {
        const int x = l.spectrogram.left + static_cast<int>(std::lround((t - startS) / (endS - startS) * Width(l.spectrogram)));
        const CString text(SpectrogramPicture::TimeLabel(t, step, clock));
        const int w = dc.GetTextExtent(text).cx;
        dc.MoveTo(x, l.waveform.bottom);
        dc.LineTo(x, l.waveform.bottom + kTick);
        // Labels near the ends are pushed inwards to stay in the picture. The inner max keeps the
        // upper limit from dropping below 0 when a label is wider than the picture, as std::clamp
        // requires.
        dc.TextOut(std::clamp(x - w / 2, 0, std::max(0, width - w)), l.axisTop + kTick - 1, text);
    }
    // Comes before the old font is put back, because DrawAxes measures and draws its text in the
    // font selected here.
    if (l.axes)
        DrawAxes(dc, l, m);
    dc.SelectObject(previousFont);
}

} // namespace OverviewPicture
