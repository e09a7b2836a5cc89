/*
 * Lays out and paints a spectrogram, a waveform, a frame marker and time labels for one stretch of
 * a signal. LayoutFor splits the area, and Draw and the two mapping functions work from the
 * resulting rectangles. FrameAtX and XOfFrame convert between x and sample number over the
 * spectrogram's width, so they need a layout made for the same size as the picture. The model
 * holds plain pointers to pixels and waveform, which have to stay valid while Draw runs.
 */
#include "plot/OverviewPicture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gdi/CDC.h"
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

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

} // namespace

// Two thirds of the inner height go to the spectrogram. For 600 by 300 the inner height is 276:
// the spectrogram spans 4 to 188, the waveform 190 to 280, and the labels start at 282.
Layout LayoutFor(int width, int height)
{
    Layout l;
    const int inner = std::max(0, height - 2 * kMargin - kAxisHeight);
    const int spectrogramHeight = inner * 2 / 3;
    l.spectrogram = {kMargin, kMargin, std::max(kMargin, width - kMargin), kMargin + spectrogramHeight};
    l.waveform = {kMargin, l.spectrogram.bottom + 2, l.spectrogram.right, kMargin + inner};
    l.axisTop = l.waveform.bottom + 2;
    return l;
}

std::int64_t FrameAtX(const Layout& layout, const OverviewModel& model, int x)
{
    const int w = Width(layout.spectrogram);
    if (w <= 0 || model.toFrame <= model.fromFrame)
        return model.fromFrame;
    const double t = std::clamp(static_cast<double>(x - layout.spectrogram.left) / w, 0.0, 1.0);
    const double span = static_cast<double>(model.toFrame - model.fromFrame);
    const auto frame = model.fromFrame + static_cast<std::int64_t>(std::floor(t * span));
    // toFrame is exclusive, so the right edge has to step back by one: for 1000 to 2000 the middle
    // gives 1500 and the right edge 1999.
    return std::clamp(frame, model.fromFrame, std::max(model.fromFrame, model.toFrame - 1));
}

// Not clamped: a frame outside the stretch gives an x beyond the edges, which Draw uses to tell
// whether the marker is visible. An empty stretch gives the left edge.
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
    // The panels are painted before this return, so an unloaded file still shows empty ones. Past
    // it, the span and the sample rate are positive and can be divided by.
    if (!m.loaded || m.toFrame <= m.fromFrame || m.sampleRateHz <= 0.0)
        return;

    // The columns computed so far, each stretched over its share of the width.
    if (m.pixels != nullptr && m.columns > 0 && m.rows > 0 && m.columnsDone > 0) {
        const int done = std::min(m.columnsDone, m.columns);
        if (done == m.columns) {
            dc.StretchPixels(l.spectrogram.left, l.spectrogram.top, Width(l.spectrogram), Height(l.spectrogram), m.columns,
                             m.rows, m.pixels);
        } else {
            // Rows in m.pixels are m.columns apart, but StretchPixels is given no stride, so the
            // finished columns are packed into rows of their own. With 100 of 400 columns done and
            // a width of 592, they fill 148 units.
            std::vector<COLORREF> part(static_cast<std::size_t>(done) * static_cast<std::size_t>(m.rows));
            for (int r = 0; r < m.rows; ++r)
                std::copy_n(m.pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(m.columns), done,
                            part.begin() + static_cast<std::ptrdiff_t>(r) * done);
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
        // For a waveform from 190 to 280, mid is 234.5 and half is 44, so full-scale samples reach
        // 191 and 279, within the panel.
        const double mid = (l.waveform.top + l.waveform.bottom - 1) / 2.0;
        const double half = (Height(l.waveform) - 2) / 2.0;
        for (int x = 0; x < Width(l.waveform); ++x) {
            // Only waveLow's size is consulted, so waveHigh must be at least as long.
            const int c = std::min(n - 1, x * n / std::max(1, Width(l.waveform)));
            const double lo = std::clamp(static_cast<double>((*m.waveLow)[static_cast<std::size_t>(c)]), -1.0, 1.0);
            const double hi = std::clamp(static_cast<double>((*m.waveHigh)[static_cast<std::size_t>(c)]), -1.0, 1.0);
            const int top = static_cast<int>(std::lround(mid - hi * half));
            const int bottom = static_cast<int>(std::lround(mid - lo * half));
            dc.MoveTo(l.waveform.left + x, top);
            // LineTo leaves out its end point, so the extra unit draws the lowest pixel and keeps
            // a silent column visible.
            dc.LineTo(l.waveform.left + x, bottom + 1);
        }
        dc.SelectObject(previous);
    }

    // The analysed frame, at least a line wide, across both.
    const double x0 = XOfFrame(l, m, m.frameStart);
    const double x1 = XOfFrame(l, m, m.frameStart + m.frameLength);
    if (x1 >= l.spectrogram.left && x0 <= l.spectrogram.right) {
        const int left = static_cast<int>(std::floor(std::max<double>(x0, l.spectrogram.left)));
        // A frame of 4096 samples in an hour at 48 kHz covers about 0.01 units; the minimum of 2
        // keeps it visible.
        const int right = std::max(left + 2, static_cast<int>(std::ceil(std::min<double>(x1, l.spectrogram.right))));
        dc.FillSolidRect(left, l.spectrogram.top, right - left, l.waveform.bottom - l.spectrogram.top, kMark);
    }

    // Time along the bottom.
    LOGFONT lf = CFont::ViewFontDescription();
    lf.lfHeight = kFontHeight;
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* previousFont = dc.SelectObject(&font);
    const double startS = static_cast<double>(m.fromFrame) / m.sampleRateHz;
    const double endS = static_cast<double>(m.toFrame) / m.sampleRateHz;
    const bool clock = endS >= 120.0;
    const double step = SpectrogramPicture::NiceStep(endS - startS, Width(l.spectrogram), 90, clock);
    // Starts at the first multiple of step inside the stretch: from 12.5 s with a step of 5, at 15
    // s. The 1e-9 tolerances keep ticks at either end despite rounding, and adding 0.0 turns a
    // negative zero into zero.
    for (double t = std::ceil(startS / step - 1e-9) * step + 0.0; t <= endS + 1e-9 * step; t += step) {
        const int x = l.spectrogram.left + static_cast<int>(std::lround((t - startS) / (endS - startS) * Width(l.spectrogram)));
        const std::string text = SpectrogramPicture::TimeLabel(t, step, clock);
        const int w = static_cast<int>(text.size()) * kFontHeight * 7 / 10;  // a little wider than most glyphs
        // Centres the label on its tick but keeps its estimated width inside the picture. The
        // inner max keeps the clamp's bounds in order when the label is wider than the picture.
        dc.TextOut(std::clamp(x - w / 2, 0, std::max(0, width - w)), l.axisTop, CString(text.c_str()));
    }
    // The earlier font is selected again before the local one goes out of scope.
    dc.SelectObject(previousFont);
}

} // namespace OverviewPicture
