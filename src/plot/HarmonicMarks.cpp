/*
 * Turns a distortion reading into markers, labels and a summary line on the plot. Place works out
 * the geometry: it drops harmonics off the axis, sets each marker at its plotted level and hands
 * the labels to LabelPlacement. Draw calls Place and only paints what comes back, so asking Place
 * for the layout gives the positions that are drawn. SummaryAt and FormatSummary serve both the
 * reserved rectangle and the drawn text, which keeps the two in agreement.
 */
#include "plot/HarmonicMarks.h"

#include <cmath>

#include "gdi/CDC.h"
#include "gdi/CPen.h"
#include "plot/AxisMap.h"
#include "plot/NumberFormat.h"

namespace {

constexpr COLORREF kMarkColor = RGB(0, 120, 0);  // apart from the trace, the grid and the peak marks
constexpr int kMarkerHalfWidth = LabelPlacement::kMarkerHalfWidth;
constexpr int kMarkerHeight = LabelPlacement::kMarkerHeight;
constexpr int kInset = 2;
constexpr double kLabelledSnrDb = 10.0;

// An infinite or NaN figure prints as a dash, so the summary keeps all of its fields.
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

POINT HarmonicMarks::SummaryAt(int x, int y) { return POINT{x + kInset + 4, y + kInset}; }

RECT HarmonicMarks::SummaryRect(CDC* pDC, int x, int y, const analysis::DistortionReading& reading)
{
    const POINT at = SummaryAt(x, y);
    const SIZE extent = pDC->GetTextExtent(CString(FormatSummary(reading).c_str()));
    return RECT{at.x, at.y, at.x + extent.cx, at.y + extent.cy};
}

std::vector<LabelPlacement::Place> HarmonicMarks::Place(CDC* pDC, int x, int y, const analysis::DistortionReading& reading,
                                                        const std::function<double(double)>& levelAt,
                                                        const double* spectrum,
                                                        const std::vector<LabelPlacement::Place>& peaks) const
{
    const int W = SpectrumPlot::kWidth;
    const int H = SpectrumPlot::kHeight;
    // Multiplied by bins below, the sample rate cancels out: the plain position is 2 x kBins x f /
    // freqMaxHz.
    const double scale = (2 * static_cast<double>(m_settings.sampleRateHz)) / m_settings.freqMaxHz;
    const AxisMap map(m_settings);
    std::vector<LabelPlacement::Place> places;
    std::vector<std::vector<std::string>> forms;
    for (const analysis::HarmonicReading& h : reading.harmonics) {
        const double bins = h.frequencyHz * SpectrumPlot::kBins / m_settings.sampleRateHz;
        const bool plain = m_settings.axes.IsPlain();
        const double hx = plain ? bins * scale : map.XOfHz(h.frequencyHz);
        // The negated comparisons also drop a NaN position. Only mapped axes need the left-hand
        // test, as they can start above the harmonic.
        if (!(hx < W - kInset) || (!plain && !(hx > kInset)))
            continue;  // off the drawn axis
        LabelPlacement::Place p;
        p.markerX = x + SpectrumPlot::TruncToPlot(hx, kInset, W - kInset);
        // The upper limit passed is 6 + 2 + 16 = 24 units from the top, which leaves a 16-unit row
        // for a label between the inset and the marker's tip at 18.
        p.markerY = y + SpectrumPlot::TruncToPlot(plain ? -levelAt(h.frequencyHz) * H / m_settings.dbMax
                                                        : map.YOfDb(levelAt(h.frequencyHz)),
                                                  kMarkerHeight + kInset + kLabelHeight, H - kInset);
        // PlaceLabels pairs places and forms by index, so each harmonic kept here must add one
        // entry to both, even an empty one.
        places.push_back(p);
        // Labelled where it stands out of the noise, in its short form where the long one
        // finds no room; the others are marked only.
        if (h.snrDb > kLabelledSnrDb)
            forms.push_back({FormatLabel(h), std::to_string(h.order) + "f"});
        else
            forms.emplace_back();
    }
    // Everything to be avoided has to be taken before PlaceLabels runs, because it checks only
    // against what is already marked.
    LabelPlacement placement(x, y);
    placement.TakeTrace(m_settings, spectrum);
    placement.TakePlaces(peaks);
    const RECT summary = SummaryRect(pDC, x, y, reading);
    // A RECT's right and bottom lie one past the text while Take wants inclusive corners: a left
    // of 6 and a width of 100 give a right of 106 and a last column of 105.
    placement.Take(summary.left, summary.top, summary.right - 1, summary.bottom - 1);
    // The peaks go in again here as rival markers for the nearness test; TakePlaces only kept
    // their area free.
    placement.PlaceLabels(pDC, places, forms, peaks);
    return places;
}

void HarmonicMarks::Draw(CDC* pDC, int x, int y, const analysis::DistortionReading& reading,
                         const std::function<double(double)>& levelAt, const double* spectrum,
                         const std::vector<LabelPlacement::Place>& peaks) const
{
    const std::vector<LabelPlacement::Place> places = Place(pDC, x, y, reading, levelAt, spectrum, peaks);
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kMarkColor);
    CPen* pOldPen = pDC->SelectObject(&pen);
    for (const LabelPlacement::Place& p : places) {
        // A small triangle pointing up under the harmonic's place.
        pDC->MoveTo(p.markerX - kMarkerHalfWidth, p.markerY);
        pDC->LineTo(p.markerX + kMarkerHalfWidth, p.markerY);
        pDC->LineTo(p.markerX, p.markerY - kMarkerHeight);
        pDC->LineTo(p.markerX - kMarkerHalfWidth, p.markerY);
        if (!p.label.empty())
            pDC->TextOut(p.labelX, p.labelY, CString(p.label.c_str()));
    }
    const POINT summary = SummaryAt(x, y);
    pDC->TextOut(summary.x, summary.y, CString(FormatSummary(reading).c_str()));
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
}
