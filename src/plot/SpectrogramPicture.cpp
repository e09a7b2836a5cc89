/*
 * Colours the levels of a spectrogram and draws its title, scales and colour bar around them.
 * SpectrogramRows gives one level per column and row, Pixels turns these into colours, and
 * StretchPixels puts them on the device context. DrawPlotLevels and DrawFrame each ask LayoutFor
 * for the same width and height, which is what keeps ticks and levels aligned. Apart from log
 * frequency ticks, the scales start at a multiple of a NiceStep and add that step until the end of
 * the range. Nothing is kept between calls.
 */
#include "plot/SpectrogramPicture.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "analysis/OnCores.h"
#include "analysis/SpectrogramRows.h"
#include "gdi/CDC.h"
#include "plot/SpectrogramPalette.h"
#include "plot/AxisMap.h"
#include "plot/NumberFormat.h"

namespace SpectrogramPicture {

namespace {

// With kMinPlot these margins set the smallest picture that gets axes: 60 + 78 + 16 = 154 wide and
// 26 + 34 + 16 = 76 high.
constexpr int kLeft = 60;     // frequency labels
constexpr int kRight = 78;    // the colour bar and its labels
constexpr int kTop = 26;      // the title
constexpr int kBottom = 34;   // time labels
// Gap, bar, tick and the 2 units after it take 10 + 14 + 4 + 2 = 30 of kRight, leaving 48 for the
// dB labels; "-120" is reckoned at 28.
constexpr int kBarGap = 10;
constexpr int kBarWidth = 14;
constexpr int kTick = 4;
constexpr int kFontHeight = 12;
constexpr int kTitleHeight = 14;
constexpr int kMinPlot = 16;

// A rough width of text in the label font, for right-aligned and centred labels.
int TextWidth(const std::string& text, int height)
{
    // Counts UTF-8 characters, not bytes: a continuation byte has the top bits 10 and is passed
    // over.
    int chars = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++chars;
    // A character is taken as 0.6 of the height: "1.5k" at height 12 gives 4 * 12 * 6 / 10 = 28.
    return chars * height * 6 / 10;
}

LOGFONT LabelFont(int height)
{
    LOGFONT lf = CFont::ViewFontDescription();
    lf.lfHeight = height;
    return lf;
}

// "0", "500", "1.5k", "20k": kilohertz on an axis that reaches them, no trailing zeros.
std::string FrequencyLabel(double hz, double stepHz, double topHz)
{
    // Zero stays a bare "0" even on a kilohertz axis.
    const bool kilo = topHz >= 1000.0 && hz != 0.0;
    const double value = kilo ? hz / 1000.0 : hz;
    const double step = kilo ? stepHz / 1000.0 : stepHz;
    // As many decimals as the step needs: 0.5 gives ceil(0.301) = 1. The 1e-9 keeps a step such as
    // 0.1 from gaining a decimal when its logarithm comes out a hair above 1.
    const int decimals = step >= 1.0 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    std::string text = FormatFixed(value, 0, decimals);
    // Only text with a point is trimmed, or "20" would lose its zero. "1.0" becomes "1." and then
    // "1".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return kilo ? text + "k" : text;
}

} // namespace

Layout LayoutFor(int width, int height)
{
    Layout layout;
    if (width >= kLeft + kRight + kMinPlot && height >= kTop + kBottom + kMinPlot) {
        layout.axes = true;
        // The right and bottom edges are exclusive: an 800 by 400 picture has its plot from (60,
        // 26) up to but not including (722, 366), and its bar from x = 732 to 746.
        layout.plot = {kLeft, kTop, width - kRight, height - kBottom};
        layout.bar = {layout.plot.right + kBarGap, kTop, layout.plot.right + kBarGap + kBarWidth, height - kBottom};
    } else {
        layout.plot = {0, 0, width, height};
    }
    return layout;
}

// The two buffers are ordered differently: rowLevels holds column after column, lowest row first,
// while the pixels go row after row from the top. With 3 rows, row 0 of a column lands in pixel
// row 2. rowLevels must hold at least columns * rows values.
std::vector<COLORREF> Pixels(const std::vector<float>& rowLevels, int columns, int rows, double lowDb, double highDb)
{
    std::vector<COLORREF> pixels(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    // Each call writes the pixels of its own column alone, so columns can be worked on at once
    // without a lock.
    analysis::RunInChunks(columns, [&](int c) {
        for (int r = 0; r < rows; ++r)
            pixels[static_cast<std::size_t>(rows - 1 - r) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)] =
                SpectrogramPalette::ColourOf(rowLevels[static_cast<std::size_t>(c) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(r)],
                                             lowDb, highDb);
    });
    return pixels;
}

void DrawLevels(CDC& dc, const analysis::SpectrogramColumns& columns, int x, int y, int cx, int cy, double lowDb,
                double highDb, double topHz)
{
    DrawLevels(dc, columns, x, y, cx, cy, lowDb, highDb, analysis::SpectrogramRowScale{topHz});
}

void DrawLevels(CDC& dc, const analysis::SpectrogramColumns& columns, int x, int y, int cx, int cy, double lowDb,
                double highDb, const analysis::SpectrogramRowScale& scale)
{
    if (columns.columns <= 0 || cx <= 0 || cy <= 0)
        return;
    // One row per logical unit of height, so only the columns are stretched by StretchPixels.
    const int rows = cy;
    const std::vector<float> levels = analysis::SpectrogramRows(columns, rows, scale);
    const std::vector<COLORREF> pixels = Pixels(levels, columns.columns, rows, lowDb, highDb);
    dc.StretchPixels(x, y, cx, cy, columns.columns, rows, pixels.data());
}

double NiceStep(double span, int length, int minSpacing, bool clock)
{
    if (!(span > 0.0) || length <= 0)
        return 1.0;
    // The smallest step that keeps ticks minSpacing apart. For 24000 Hz over 340 units at 28 this
    // is about 1976; the power below is then 1000, and 2 * 1000 is the first multiple to reach it.
    const double least = span * minSpacing / length;
    // Clock steps are whole seconds, so none is shorter than 1 s. When a day is still too short,
    // the powers of ten below take over.
    if (clock) {
        static constexpr double kClock[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 18000, 36000, 86400};
        for (const double s : kClock)
            if (s >= least)
                return s;
    }
    const double power = std::pow(10.0, std::floor(std::log10(least)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= least)
            return m * power;
    // Reached when rounding leaves even 10 * power just under the least step.
    return 10.0 * power;
}

std::string TimeLabel(double seconds, double stepS, bool clock)
{
    if (clock) {
        // Rounded to whole seconds before it is split, so that a carry reaches the minutes: 119.6
        // gives "2:00".
        const long long total = std::llround(seconds);
        const long long h = total / 3600;
        const long long m = (total / 60) % 60;
        const long long s = total % 60;
        // Padded by insert: GCC 12's -Wrestrict misreads "0" + std::string at -O3.
        auto two = [](long long v) {
            std::string text = FormatInt(v);
            if (v < 10)
                text.insert(text.begin(), '0');
            return text;
        };
        // The leading part is not padded: 725 s is "12:05" and 3723 s is "1:02:03".
        return h > 0 ? FormatInt(h) + ":" + two(m) + ":" + two(s) : FormatInt(m) + ":" + two(s);
    }
    const int decimals = stepS >= 1.0 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(stepS) - 1e-9)));
    return FormatFixed(seconds, 0, decimals) + " s";
}

void Draw(CDC& dc, const analysis::SpectrogramColumns& columns, const SpectrogramPictureSettings& s)
{
    DrawPlotLevels(dc, columns, s);
    DrawFrame(dc, columns, s);
}

void DrawPlotLevels(CDC& dc, const analysis::SpectrogramColumns& columns, const SpectrogramPictureSettings& s)
{
    // Binding the reference to a member keeps the whole temporary Layout alive until the function
    // ends.
    const RECT& p = LayoutFor(s.width, s.height).plot;
    DrawLevels(dc, columns, p.left, p.top, p.right - p.left, p.bottom - p.top, s.lowDb, s.highDb,
               analysis::SpectrogramRowScale{s.topHz, s.lowHz, s.logFrequency});
}

void DrawFrame(CDC& dc, const analysis::SpectrogramColumns& columns, const SpectrogramPictureSettings& s)
{
    const Layout layout = LayoutFor(s.width, s.height);
    const RECT& p = layout.plot;
    const int plotWidth = p.right - p.left;
    const int plotHeight = p.bottom - p.top;
    if (!layout.axes)
        return;

    CFont titleFont;
    const LOGFONT title = LabelFont(kTitleHeight);
    titleFont.CreateFontIndirect(&title);
    CFont labelFont;
    const LOGFONT label = LabelFont(kFontHeight);
    labelFont.CreateFontIndirect(&label);
    // Only this first SelectObject returns the caller's font; the later one returns titleFont, so
    // its result is not kept.
    CFont* previousFont = dc.SelectObject(&titleFont);
    dc.TextOut(p.left, (kTop - kTitleHeight) / 2, CString(s.title.c_str()));
    dc.SelectObject(&labelFont);

    // The frame of the plot.
    dc.MoveTo(p.left - 1, p.top - 1);
    // The right and bottom edges lie one past the levels and the other two sides one before them,
    // so the frame covers no level.
    dc.LineTo(p.right, p.top - 1);
    dc.LineTo(p.right, p.bottom);
    dc.LineTo(p.left - 1, p.bottom);
    dc.LineTo(p.left - 1, p.top - 1);

    // Time along the bottom, from the stretch's start.
    const double startS = columns.sampleRateHz > 0.0 ? static_cast<double>(columns.fromFrame) / columns.sampleRateHz : 0.0;
    const double endS = columns.sampleRateHz > 0.0 ? static_cast<double>(columns.toFrame) / columns.sampleRateHz : 0.0;
    const double spanS = endS - startS;
    if (spanS > 0.0) {
        // The end of the stretch decides, not its length: 200 s to 210 s is labelled as a clock.
        const bool clock = endS >= 120.0;
        const double step = NiceStep(spanS, plotWidth, 80, clock);
        // Starts at the first multiple of the step inside the stretch: from 3.2 s with a step of 2
        // the first tick is 4 s. The 1e-9 keeps a start that is itself a multiple, and + 0.0 turns
        // the -0.0 that ceil gives for a start of 0 into 0.0.
        for (double t = std::ceil(startS / step - 1e-9) * step + 0.0; t <= endS + 1e-9 * step; t += step) {
            const int x = p.left + static_cast<int>(std::lround((t - startS) / spanS * plotWidth));
            dc.MoveTo(x, p.bottom);
            dc.LineTo(x, p.bottom + kTick);
            const std::string text = TimeLabel(t, step, clock);
            const int w = TextWidth(text, kFontHeight);
            // Labels at the ends are pushed inside the picture. The max keeps the upper bound from
            // falling below 0, which std::clamp does not allow.
            dc.TextOut(std::clamp(x - w / 2, 0, std::max(0, s.width - w)), p.bottom + kTick + 2, CString(text.c_str()));
        }
    }

    // Frequency up the left side.
    if (s.logFrequency || s.lowHz != 0.0) {
        // Each row's frequency at its own height, the ticks 1-2-5 a decade (or a nice step).
        const auto yOf = [&](double hz) {
            // The share of the axis below hz, 0 at lowHz and 1 at topHz. On a log axis from 100 to
            // 10000 Hz, 1000 Hz lies at 0.5. The logarithm needs lowHz above 0.
            const double t = s.logFrequency ? std::log(hz / s.lowHz) / std::log(s.topHz / s.lowHz) : (hz - s.lowHz) / (s.topHz - s.lowHz);
            return p.bottom - 1 - static_cast<int>(std::lround(t * (plotHeight - 1)));
        };
        std::vector<double> ticks;
        if (s.logFrequency) {
            ticks = LogFrequencyTicks(s.lowHz, s.topHz);
        } else {
            const double step = NiceStep(s.topHz - s.lowHz, plotHeight, 28, false);
            for (double f = std::ceil(s.lowHz / step - 1e-9) * step; f <= s.topHz * (1.0 + 1e-9); f += step)
                ticks.push_back(f);
        }
        // Starts so far down that the first tick always gets its label.
        int lastLabelY = INT_MAX;
        for (const double f : ticks) {
            const int y = yOf(f);
            dc.MoveTo(p.left - 1 - kTick, y);
            dc.LineTo(p.left - 1, y);
            // Labels that would overlap the one below are left out; the ticks stay.
            if (lastLabelY - y < kFontHeight)
                continue;
            // Moves only when a label is drawn, so the gap is measured from the last label, not
            // the last tick: ticks at y 300, 292 and 287 are labelled at 300 and 287.
            lastLabelY = y;
            const std::string text = AxisMap::FrequencyLabel(f);
            dc.TextOut(p.left - kTick - 4 - TextWidth(text, kFontHeight), y - kFontHeight / 2, CString(text.c_str()));
        }
        dc.TextOut(4, p.top - kFontHeight - 2 < 0 ? 0 : p.top - kFontHeight - 2, CString("Hz"));
    } else if (s.topHz > 0.0) {
        const double step = NiceStep(s.topHz, plotHeight, 28, false);
        // The small allowance keeps the tick at topHz when the repeated additions end slightly
        // above it.
        for (double f = 0.0; f <= s.topHz * (1.0 + 1e-9); f += step) {
            const int y = p.bottom - 1 - static_cast<int>(std::lround(f / s.topHz * (plotHeight - 1)));
            dc.MoveTo(p.left - 1 - kTick, y);
            dc.LineTo(p.left - 1, y);
            const std::string text = FrequencyLabel(f, step, s.topHz);
            dc.TextOut(p.left - kTick - 4 - TextWidth(text, kFontHeight), y - kFontHeight / 2, CString(text.c_str()));
        }
        dc.TextOut(4, p.top - kFontHeight - 2 < 0 ? 0 : p.top - kFontHeight - 2, CString("Hz"));
    }

    // The colour bar, highest level at the top.
    const RECT& b = layout.bar;
    const int barHeight = b.bottom - b.top;
    std::vector<COLORREF> bar(static_cast<std::size_t>(barHeight));
    // Spreads the table over the bar's height: with 340 rows the top one is 339 * 256 / 340 = 255
    // and the bottom one 0.
    for (int i = 0; i < barHeight; ++i)
        bar[static_cast<std::size_t>(i)] = SpectrogramPalette::Entry((barHeight - 1 - i) * SpectrogramPalette::kSize / barHeight);
    dc.StretchPixels(b.left, b.top, b.right - b.left, barHeight, 1, barHeight, bar.data());
    const double rangeDb = s.highDb - s.lowDb;
    if (rangeDb > 0.0) {
        const double step = NiceStep(rangeDb, barHeight, 24, false);
        for (double d = std::ceil(s.lowDb / step - 1e-9) * step + 0.0; d <= s.highDb + 1e-9 * step; d += step) {
            // Scaled by barHeight - 1, so lowDb falls on the bar's last row and highDb on its
            // first.
            const int y = b.bottom - 1 - static_cast<int>(std::lround((d - s.lowDb) / rangeDb * (barHeight - 1)));
            dc.MoveTo(b.right, y);
            dc.LineTo(b.right + kTick, y);
            dc.TextOut(b.right + kTick + 2, y - kFontHeight / 2, CString(FormatFixedForDisplay(d, step >= 1.0 ? 0 : 1).c_str()));
        }
        dc.TextOut(b.left, std::max(0, p.top - kFontHeight - 2), CString("dB"));
    }
    // Must come before the two local fonts are destroyed, or the device context would be left with
    // a font that no longer exists.
    dc.SelectObject(previousFont);
}

} // namespace SpectrogramPicture
