// Peak marks: the strongest tones of the frame, estimated by the tone estimator and
// marked on the plot with their frequency and level, on screen, on paper and in files.
#include "plot/PeakMarks.h"

#include <cmath>

#include "gdi/CDC.h"
#include "gdi/CPen.h"
#include "plot/AxisMap.h"
#include "plot/NumberFormat.h"

namespace {

constexpr COLORREF kMarkColor = RGB(0, 0, 160);  // apart from the red trace and the grey grid
constexpr int kMarkerHalfWidth = LabelPlacement::kMarkerHalfWidth;
constexpr int kMarkerHeight = LabelPlacement::kMarkerHeight;
constexpr int kInset = 2;  // from the plot's frame

} // namespace

std::string PeakMarks::FormatPeakLabel(const ToneEstimate& tone)
{
    return FormatFixedForDisplay(tone.frequencyHz, 2) + " Hz  " + FormatFixedForDisplay(tone.levelDbfs, 2) + " dBFS";
}

std::vector<std::string> PeakMarks::PeakLabelForms(const ToneEstimate& tone)
{
    return {FormatPeakLabel(tone),
            FormatFixedForDisplay(tone.frequencyHz, 0) + " Hz " + FormatFixedForDisplay(tone.levelDbfs, 0) + " dBFS",
            FormatFixedForDisplay(tone.frequencyHz, 0) + " Hz"};
}

std::vector<PeakMarks::Place> PeakMarks::PlacePeakMarks(int x, int y, const std::vector<ToneEstimate>& tones) const
{
    CDC dc;
    return PlacePeakMarks(&dc, x, y, tones);
}

std::vector<PeakMarks::Place> PeakMarks::PlacePeakMarks(CDC* pDC, int x, int y, const std::vector<ToneEstimate>& tones,
                                                       const std::vector<RECT>& reserved) const
{
    const int W = SpectrumPlot::kWidth;
    const int H = SpectrumPlot::kHeight;
    const double scale = (2 * static_cast<double>(m_settings.sampleRateHz)) / m_settings.freqMaxHz;
    const AxisMap map(m_settings);
    std::vector<Place> places;
    std::vector<std::vector<std::string>> forms;
    for (const ToneEstimate& tone : tones) {
        Place p;
        // The tone's frequency along the axis, on the trace's height at its bin; a tone
        // off either end of the drawn axis or range sits on the plot's edge.
        const double binsFromLeft = tone.frequencyHz * SpectrumPlot::kBins / m_settings.sampleRateHz;
        const double level = tone.binLevelDbfs * H / m_settings.dbMax;
        const bool plain = m_settings.axes.IsPlain();
        p.markerX = x + SpectrumPlot::TruncToPlot(plain ? binsFromLeft * scale : map.XOfHz(tone.frequencyHz), kInset, W - kInset);
        p.markerY = y + SpectrumPlot::TruncToPlot(plain ? -level : map.YOfDb(tone.binLevelDbfs), kMarkerHeight + kInset, H - kInset);
        places.push_back(p);
        forms.push_back(PeakLabelForms(tone));
    }
    LabelPlacement placement(x, y);
    placement.TakeTrace(m_settings, m_spectrum);
    for (const RECT& r : reserved)
        placement.Take(r.left, r.top, r.right - 1, r.bottom - 1);
    placement.PlaceLabels(pDC, places, forms);
    return places;
}

std::vector<PeakMarks::Place> PeakMarks::DrawPeakMarks(CDC* pDC, int x, int y, const std::vector<ToneEstimate>& tones,
                                                      const std::vector<RECT>& reserved) const
{
    const std::vector<Place> places = PlacePeakMarks(pDC, x, y, tones, reserved);
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kMarkColor);
    CPen* pOldPen = pDC->SelectObject(&pen);
    for (const Place& p : places) {
        // A small triangle pointing down at the peak.
        const int top = p.markerY - kMarkerHeight;
        pDC->MoveTo(p.markerX - kMarkerHalfWidth, top);
        pDC->LineTo(p.markerX + kMarkerHalfWidth, top);
        pDC->LineTo(p.markerX, p.markerY);
        pDC->LineTo(p.markerX - kMarkerHalfWidth, top);
        if (!p.label.empty())
            pDC->TextOut(p.labelX, p.labelY, CString(p.label.c_str()));
    }
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
    return places;
}
