// The plot in logical units of the device context.
#include "plot/SpectrumPlot.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "gdi/CDC.h"
#include "gdi/CPen.h"
#include "plot/AxisMap.h"
#include "plot/NumberFormat.h"
#include "analysis/SpectrumLevel.h"
#include "plot/WindowKind.h"

// A zero range or full scale divides by zero: IEEE arithmetic makes that an infinity
// or a NaN, which the trace clamps or skips.
static_assert(std::numeric_limits<double>::is_iec559);

namespace {

// Longest label kept as formatted; longer ones come only from absurd ranges.
constexpr std::size_t kMaxLabelChars = 15;

// "%width.precisionf"; a label longer than kMaxLabelChars is shown in the short
// exponent form "%9.3g" instead, so that it does not run over its neighbours.
CString FixedLabel(double value, int width, int precision)
{
    std::string text = FormatFixed(value, width, precision);
    if (text.size() > kMaxLabelChars)
        text = FormatGeneral(value, 9, 3);
    return CString(std::move(text));
}

// trunc toward zero, kept within int: far-off points of extreme settings are clamped
// to the edge of the coordinate range instead of overflowing.
long long TruncClamped(double v)
{
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<long long>(v);
}

int ClampToInt(long long v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

double PlotSettings::HalfRateFreqMaxHz() const
{
    return sampleRateHz > 0 ? std::min(freqMaxHz, sampleRateHz / 2.0) : freqMaxHz;
}

PlotSettings PlotSettings::OneSided() const
{
    PlotSettings settings = *this;
    settings.freqMaxHz = HalfRateFreqMaxHz();
    return settings;
}

void SpectrumPlot::Draw(CDC* pDC, int x, int y, const double* spec) const
{
    // 1. Frequency labels; 2. window caption; 3. decibel labels; 4. grid; 5. frame.
    DrawFrequencyLabels(pDC, x, y);
    DrawCaption(pDC, x, y);
    DrawLevelLabels(pDC, x, y);
    CPen pen;
    DrawGridAndFrame(pDC, x, y, pen);

    // 6. Trace pen, in the same pen object.
    pen.CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* pOldPen = pDC->SelectObject(&pen);

    // 7. Levels; 8. trace segments.
    double level[kBins];
    Levels(spec, level);
    DrawTrace(pDC, x, y, level);
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
}

void SpectrumPlot::DrawFrequencyLabels(CDC* pDC, int x, int y) const
{
    if (!m_settings.axes.IsPlain()) {
        DrawAxesFrequencyLabels(pDC, x, y);
        return;
    }
    const int H = kHeight;
    pDC->TextOut(x - 50, y + H + 10, FixedLabel(0.0, 9, 1));
    pDC->TextOut(x + 220, y + H + 10, FixedLabel(m_settings.freqMaxHz / 2.0, 9, 1));
    pDC->TextOut(x + 460, y + H + 10, FixedLabel(m_settings.freqMaxHz, 9, 1));
    pDC->TextOut(x + 540, y + H + 10, CString("[Hz]"));
}

void SpectrumPlot::DrawCaption(CDC* pDC, int x, int y) const
{
    pDC->TextOut(x + 200, y - 25, CString(WithChannel(WindowKind::Caption(m_settings.winType))));
}

void SpectrumPlot::DrawLevelLabels(CDC* pDC, int x, int y) const
{
    if (!m_settings.axes.IsPlain()) {
        DrawAxesLevelLabels(pDC, x, y);
        return;
    }
    const double dbMax = m_settings.dbMax;
    pDC->TextOut(x - 30, y - 35, CString("[dB]"));
    pDC->TextOut(x - 20, y - 10, CString("0"));
    pDC->TextOut(x - 50, y + 30, FixedLabel((-dbMax * 1.0) / 4.0, 5, 0));
    pDC->TextOut(x - 50, y + 70, FixedLabel((-dbMax * 2) / 4.0, 5, 0));
    pDC->TextOut(x - 50, y + 110, FixedLabel((-dbMax * 3.0) / 4.0, 5, 0));
    pDC->TextOut(x - 50, y + 150, FixedLabel((-dbMax * 4.0) / 4.0, 5, 0));
}

void SpectrumPlot::DrawGridAndFrame(CDC* pDC, int x, int y, CPen& pen) const
{
    const int H = kHeight;
    const int W = kWidth;
    pen.CreatePen(PS_DOT, 1, RGB(100, 100, 100));
    CPen* pOldPen = pDC->SelectObject(&pen);
    for (int i = 1; i <= 7; ++i) {
        pDC->MoveTo(x, y + (i * H) / 8);
        pDC->LineTo(x + W, y + (i * H) / 8);
    }
    if (m_settings.axes.IsPlain()) {
        for (int i = 0; i <= 10; ++i) {
            pDC->MoveTo(x + i * (W / 10), y);
            pDC->LineTo(x + i * (W / 10), y + H);
        }
    } else {
        const AxisMap map(m_settings);
        for (const double hz : map.FrequencyTicks()) {
            const int tx = x + TruncToPlot(map.XOfHz(hz), 0, W);
            pDC->MoveTo(tx, y);
            pDC->LineTo(tx, y + H);
        }
    }
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();

    pDC->MoveTo(x, y);
    pDC->LineTo(x + W, y);
    pDC->MoveTo(x, y + H);
    pDC->LineTo(x + W, y + H);
    pDC->MoveTo(x, y);
    pDC->LineTo(x, y + H);
    pDC->MoveTo(x + W, y);
    pDC->LineTo(x + W, y + H);
}

double SpectrumPlot::FullScale(int bitsPerSample)
{
    return SpectrumFullScale(bitsPerSample);
}

double SpectrumPlot::MagnitudeDb(double magnitude, int bitsPerSample)
{
    return SpectrumLevelDbfs(magnitude, 256, FullScale(bitsPerSample));
}

// Scaled so that dbMax decibels span the plot height. A zero bin lies on the bottom edge.
void SpectrumPlot::Levels(const double* spec, double* level) const
{
    const int H = kHeight;
    if (!m_settings.axes.IsPlain()) {
        const AxisMap map(m_settings);
        for (int i = 0; i < kBins; ++i)
            level[i] = spec[i] == 0.0 ? -static_cast<double>(H) : -map.YOfDb(MagnitudeDb(spec[i], m_settings.bitsPerSample));
        return;
    }
    for (int i = 0; i < kBins; ++i) {
        if (spec[i] == 0.0) {
            level[i] = -160.0;
            continue;
        }
        const double d = MagnitudeDb(spec[i], m_settings.bitsPerSample);
        const double e = d * H;
        level[i] = e / m_settings.dbMax;
    }
}

// Segments clipped at the plot's width. Written as "not <=" so that a NaN scale skips
// as well. A NaN level (dbMax 0 at exactly full scale) cannot be drawn and skips its
// segments; an infinite or huge one is clamped to int.
void SpectrumPlot::DrawTrace(CDC* pDC, int x, int y, const double* level) const
{
    for (const Segment& segment : TraceSegments(x, y, level)) {
        pDC->MoveTo(segment.from.x, segment.from.y);
        pDC->LineTo(segment.to.x, segment.to.y);
    }
}

std::vector<SpectrumPlot::Segment> SpectrumPlot::TraceSegments(int x, int y, const double* level) const
{
    if (!m_settings.axes.IsPlain())
        return AxesTraceSegments(x, y, level);
    const int W = kWidth;
    const double scale = (2 * static_cast<double>(m_settings.sampleRateHz)) / m_settings.freqMaxHz;
    std::vector<Segment> segments;
    segments.reserve(kBins - 1);
    for (int i = 0; i < kBins - 1; ++i) {
        if (!((i + 1) * scale <= W))
            continue;
        const double x0 = i * scale;
        const double x1 = (i + 1) * scale;
        if (std::isnan(x0) || std::isnan(level[i]) || std::isnan(level[i + 1]))
            continue;
        segments.push_back({{ClampToInt(x + TruncClamped(x0)), ClampToInt(y - TruncClamped(level[i]))},
                            {ClampToInt(x + TruncClamped(x1)), ClampToInt(y - TruncClamped(level[i + 1]))}});
    }
    return segments;
}

std::string SpectrumPlot::WithChannel(const std::string& caption) const
{
    return m_settings.channelCaption.empty() ? caption : caption + "  " + m_settings.channelCaption;
}

void SpectrumPlot::DrawAxesFrequencyLabels(CDC* pDC, int x, int y) const
{
    const int H = kHeight;
    const AxisMap map(m_settings);
    if (map.Log()) {
        // Each tick's label centred under it.
        for (const double hz : map.FrequencyTicks()) {
            const CString label(AxisMap::FrequencyLabel(hz));
            pDC->TextOut(x + TruncToPlot(map.XOfHz(hz), 0, kWidth) - pDC->GetTextExtent(label).cx / 2, y + H + 10, label);
        }
    } else {
        pDC->TextOut(x - 50, y + H + 10, FixedLabel(map.LowHz(), 9, 1));
        pDC->TextOut(x + 220, y + H + 10, FixedLabel((map.LowHz() + map.HighHz()) / 2.0, 9, 1));
        pDC->TextOut(x + 460, y + H + 10, FixedLabel(map.HighHz(), 9, 1));
    }
    pDC->TextOut(x + 540, y + H + 10, CString("[Hz]"));
}

void SpectrumPlot::DrawAxesLevelLabels(CDC* pDC, int x, int y) const
{
    const AxisMap map(m_settings);
    const double span = map.TopDb() - map.BottomDb();
    // Whole decibels unless the zoomed range is too narrow for them to differ.
    const int decimals = span < 8.0 ? 1 : 0;
    pDC->TextOut(x - 30, y - 35, CString("[dB]"));
    for (int i = 0; i <= 4; ++i)
        pDC->TextOut(x - 50, y - 10 + i * 40, FixedLabel(map.TopDb() - i * span / 4.0, 5, decimals));
}

std::vector<SpectrumPlot::Segment> SpectrumPlot::AxesTraceSegments(int x, int y, const double* level) const
{
    const AxisMap map(m_settings);
    std::vector<Segment> segments;
    if (!map.Valid())
        return segments;
    const double W = kWidth;
    const double H = kHeight;
    const double binHz = static_cast<double>(m_settings.sampleRateHz) / kBins;
    // A segment's part within the plot: cut at the left and right edges, its levels held
    // within the top and bottom.
    const auto clipped = [&](double x0, double l0, double x1, double l1) {
        if (x1 > W) {
            l1 = l0 + (l1 - l0) * (W - x0) / (x1 - x0);
            x1 = W;
        }
        if (x0 < 0.0) {
            l0 = l0 + (l1 - l0) * (0.0 - x0) / (x1 - x0);
            x0 = 0.0;
        }
        const auto point = [&](double px, double l) {
            return POINT{ClampToInt(x + TruncClamped(px)), ClampToInt(y + TruncClamped(std::clamp(-l, 0.0, H)))};
        };
        segments.push_back({point(x0, l0), point(x1, l1)});
    };
    for (int i = 0; i < kBins - 1; ++i) {
        const double x0 = map.XOfHz(i * binHz);
        const double x1 = map.XOfHz((i + 1) * binHz);
        if (std::isnan(x0) || std::isnan(x1) || std::isnan(level[i]) || std::isnan(level[i + 1]) || std::isinf(x0))
            continue;
        if (x1 < 0.0 || x0 > W || !(x1 > x0))
            continue;
        clipped(x0, level[i], x1, level[i + 1]);
    }
    return segments;
}

int SpectrumPlot::TruncToPlot(double v, int low, int high)
{
    if (!(v > low))  // NaN too
        return low;
    if (v > high)
        return high;
    return static_cast<int>(v);
}
