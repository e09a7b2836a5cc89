// The file header and the spectrum plot, in logical units of the device context.
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

#include "gdi/CDC.h"
#include "gdi/CPen.h"
#include "view/SonalyxView.h"

// A zero range or full scale divides by zero: IEEE arithmetic makes that an infinity
// or a NaN, which the trace clamps or skips.
static_assert(std::numeric_limits<double>::is_iec559);

namespace {

// Longest label kept as formatted; longer ones come only from absurd ranges.
constexpr int kMaxLabelChars = 15;

// printf into a buffer that holds any double; a label longer than kMaxLabelChars is
// shown in the short exponent form instead, so that it does not run over its neighbours.
CString FormatLabel(const char* format, double value)
{
    char buf[400];
    const int n = std::snprintf(buf, sizeof buf, format, value);
    if (n > kMaxLabelChars)
        std::snprintf(buf, sizeof buf, "%9.3g", value);
    return CString(buf);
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

const char* CSonalyxView::WindowCaption(int nWinType)
{
    switch (nWinType) {
    case 1: return "Hanning窓";
    case 2: return "Hamming窓";
    case 3: return "Blackman窓";
    case 4: return "Blackman-Harris窓";
    case 5: return "Bartlett窓";
    default: return "窓関数なし(Rectangle窓)";
    }
}

void CSonalyxView::DrawInfo(CDC* pDC, int x, int y)
{
    // Wide enough for every value in full: the integers and a duration of up to
    // 2^31 frames at a rate of 1 (or inf/nan for a rate of 0).
    char buf[64];

    pDC->TextOut(x + 10, y + 10, CString(m_nChannels == 1 ? "Mono" : "Stereo"));

    pDC->TextOut(x + 80, y + 10, CString("Sampling Freq"));
    std::snprintf(buf, sizeof buf, "%6d", static_cast<int>(m_nSampleRate));
    pDC->TextOut(x + 80, y + 30, CString(buf));

    pDC->TextOut(x + 200, y + 10, CString("Bit Length"));
    std::snprintf(buf, sizeof buf, "%3d", static_cast<int>(m_nBitsPerSample));
    pDC->TextOut(x + 200, y + 30, CString(buf));

    pDC->TextOut(x + 300, y + 10, CString("Total Bytes"));
    std::snprintf(buf, sizeof buf, "%8d", static_cast<int>(m_nDataBytes));
    pDC->TextOut(x + 300, y + 30, CString(buf));

    pDC->TextOut(x + 400, y + 10, CString("Time Length"));
    std::snprintf(buf, sizeof buf, "%7.4f", m_dDuration);
    pDC->TextOut(x + 400, y + 30, CString(buf));
}

void CSonalyxView::DrawSpectrum(CDC* pDC, int x, int y, const double* spec)
{
    // 1. Frequency labels.
    DrawFrequencyLabels(pDC, x, y);

    // 2. Window caption.
    pDC->TextOut(x + 200, y - 25, CString(WindowCaption(m_nWinType)));

    // 3. Decibel labels; 4. grid; 5. frame.
    DrawLevelLabels(pDC, x, y);
    CPen pen;
    DrawGridAndFrame(pDC, x, y, pen);

    // 6. Trace pen, in the same pen object.
    pen.CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* pOldPen = pDC->SelectObject(&pen);

    // 7. Levels; 8. trace segments.
    double level[kFftLength];
    SpectrumLevels(spec, level);
    DrawTrace(pDC, x, y, level);
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
}

void CSonalyxView::DrawFrequencyLabels(CDC* pDC, int x, int y)
{
    const int H = kPlotHeight;
    pDC->TextOut(x - 50, y + H + 10, FormatLabel("%9.1f", 0.0));
    pDC->TextOut(x + 220, y + H + 10, FormatLabel("%9.1f", m_dFreqMax / 2.0));
    pDC->TextOut(x + 460, y + H + 10, FormatLabel("%9.1f", m_dFreqMax));
    pDC->TextOut(x + 540, y + H + 10, CString("[Hz]"));
}

void CSonalyxView::DrawLevelLabels(CDC* pDC, int x, int y)
{
    pDC->TextOut(x - 30, y - 35, CString("[dB]"));
    pDC->TextOut(x - 20, y - 10, CString("0"));
    pDC->TextOut(x - 50, y + 30, FormatLabel("%5.0f", (-m_dDbMax * 1.0) / 4.0));
    pDC->TextOut(x - 50, y + 70, FormatLabel("%5.0f", (-m_dDbMax * 2) / 4.0));
    pDC->TextOut(x - 50, y + 110, FormatLabel("%5.0f", (-m_dDbMax * 3.0) / 4.0));
    pDC->TextOut(x - 50, y + 150, FormatLabel("%5.0f", (-m_dDbMax * 4.0) / 4.0));
}

void CSonalyxView::DrawGridAndFrame(CDC* pDC, int x, int y, CPen& pen)
{
    const int H = kPlotHeight;
    const int W = kPlotWidth;
    pen.CreatePen(PS_DOT, 1, RGB(100, 100, 100));
    CPen* pOldPen = pDC->SelectObject(&pen);
    for (int i = 1; i <= 7; ++i) {
        pDC->MoveTo(x, y + (i * H) / 8);
        pDC->LineTo(x + W, y + (i * H) / 8);
    }
    for (int i = 0; i <= 10; ++i) {
        pDC->MoveTo(x + i * (W / 10), y);
        pDC->LineTo(x + i * (W / 10), y + H);
    }
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();

    // The frame, with the pen the context came with.
    pDC->MoveTo(x, y);
    pDC->LineTo(x + W, y);
    pDC->MoveTo(x, y + H);
    pDC->LineTo(x + W, y + H);
    pDC->MoveTo(x, y);
    pDC->LineTo(x, y + H);
    pDC->MoveTo(x + W, y);
    pDC->LineTo(x + W, y + H);
}

// dB below the full-scale value of 256 * 2^(bits - 1), scaled so that m_dDbMax spans
// the plot height. A zero bin lies on the bottom edge.
void CSonalyxView::SpectrumLevels(const double* spec, double* level)
{
    const int H = kPlotHeight;
    const double F = m_nBitsPerSample == 16 ? std::pow(2.0, 15.0) : std::pow(2.0, 7.0);
    for (int i = 0; i < kFftLength; ++i) {
        if (spec[i] == 0.0) {
            level[i] = -160.0;
            continue;
        }
        const double a = spec[i] / 256;
        const double b = a / F;
        const double c = std::log10(b);
        const double d = c * 20.0;
        const double e = d * H;
        level[i] = e / m_dDbMax;
    }
}

// Segments clipped at the plot's width. Written as "not <=" so that a NaN scale skips
// as well. A NaN level (m_dDbMax 0 at exactly full scale) cannot be drawn and skips its
// segments; an infinite or huge one is clamped to int.
void CSonalyxView::DrawTrace(CDC* pDC, int x, int y, const double* level)
{
    const int W = kPlotWidth;
    const double scale = (2 * static_cast<double>(m_nSampleRate)) / m_dFreqMax;
    for (int i = 0; i < kFftLength - 1; ++i) {
        if (!((i + 1) * scale <= W))
            continue;
        const double x0 = i * scale;
        const double x1 = (i + 1) * scale;
        if (std::isnan(x0) || std::isnan(level[i]) || std::isnan(level[i + 1]))
            continue;
        pDC->MoveTo(ClampToInt(x + TruncClamped(x0)), ClampToInt(y - TruncClamped(level[i])));
        pDC->LineTo(ClampToInt(x + TruncClamped(x1)), ClampToInt(y - TruncClamped(level[i + 1])));
    }
}
