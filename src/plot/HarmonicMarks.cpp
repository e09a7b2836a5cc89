#include "plot/HarmonicMarks.h"

#include <cmath>

#include "gdi/CDC.h"
#include "gdi/CPen.h"
#include "plot/AxisMap.h"
#include "plot/NumberFormat.h"

namespace {

constexpr COLORREF kMarkColor = RGB(0, 120, 0);  // apart from the trace, the grid and the peak marks
constexpr int kMarkerHalfWidth = 3;
constexpr int kMarkerHeight = 6;
constexpr int kLabelGap = 2;
constexpr int kInset = 2;
constexpr double kLabelledSnrDb = 10.0;

std::string Db(double v) { return std::isfinite(v) ? FormatFixedForDisplay(v, 1) : "-"; }

} // namespace

std::string HarmonicMarks::FormatLabel(const analysis::HarmonicReading& harmonic)
{
    return std::to_string(harmonic.order) + "f " + Db(harmonic.levelDbc);
}

std::string HarmonicMarks::FormatSummary(const analysis::DistortionReading& m)
{
    return "THD " + Db(m.thdDb) + " dB  THD+N " + Db(m.thdNDb) + " dB  SNR " + Db(m.snrDb) + " dB  SINAD " + Db(m.sinadDb) +
           " dB";
}

void HarmonicMarks::Draw(CDC* pDC, int x, int y, const analysis::DistortionReading& reading,
                         const std::function<double(double)>& levelAt) const
{
    const int W = SpectrumPlot::kWidth;
    const int H = SpectrumPlot::kHeight;
    const double scale = (2 * static_cast<double>(m_settings.sampleRateHz)) / m_settings.freqMaxHz;
    const AxisMap map(m_settings);
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kMarkColor);
    CPen* pOldPen = pDC->SelectObject(&pen);
    for (const analysis::HarmonicReading& h : reading.harmonics) {
        const double bins = h.frequencyHz * SpectrumPlot::kBins / m_settings.sampleRateHz;
        const bool plain = m_settings.axes.IsPlain();
        const double hx = plain ? bins * scale : map.XOfHz(h.frequencyHz);
        if (!(hx < W - kInset) || (!plain && !(hx > kInset)))
            continue;  // off the drawn axis
        const int mx = x + SpectrumPlot::TruncToPlot(hx, kInset, W - kInset);
        const int my = y + SpectrumPlot::TruncToPlot(plain ? -levelAt(h.frequencyHz) * H / m_settings.dbMax
                                                           : map.YOfDb(levelAt(h.frequencyHz)),
                                                     kMarkerHeight + kInset + kLabelHeight, H - kInset);
        // A small triangle pointing up under the harmonic's place, its label above.
        pDC->MoveTo(mx - kMarkerHalfWidth, my);
        pDC->LineTo(mx + kMarkerHalfWidth, my);
        pDC->LineTo(mx, my - kMarkerHeight);
        pDC->LineTo(mx - kMarkerHalfWidth, my);
        // Labelled where it stands out of the noise; the others are marked only.
        if (h.snrDb > kLabelledSnrDb)
            pDC->TextOut(mx - kMarkerHalfWidth, my - kMarkerHeight - kLabelGap - kLabelHeight, CString(FormatLabel(h).c_str()));
    }
    pDC->TextOut(x + kInset + 4, y + kInset, CString(FormatSummary(reading).c_str()));
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
}
