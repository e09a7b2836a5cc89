// Peak marks: the strongest tones of the frame, estimated by the tone estimator and
// marked on the plot with their frequency and level, on screen, on paper and in files.
#include "plot/PeakMarks.h"

#include <algorithm>
#include <cmath>

#include "gdi/CDC.h"
#include "gdi/CPen.h"
#include "plot/NumberFormat.h"

namespace {

constexpr COLORREF kMarkColor = RGB(0, 0, 160);  // apart from the red trace and the grey grid
constexpr int kMarkerHalfWidth = 3;
constexpr int kMarkerHeight = 6;
constexpr int kLabelGap = 4;  // between the marker's top and the label's bottom
constexpr int kInset = 2;     // from the plot's frame

int TruncToPlot(double v, int low, int high)
{
    if (!(v > low))  // NaN too
        return low;
    if (v > high)
        return high;
    return static_cast<int>(v);
}

} // namespace

std::string PeakMarks::FormatPeakLabel(const ToneEstimate& tone)
{
    return FormatFixedForDisplay(tone.frequencyHz, 2) + " Hz  " + FormatFixedForDisplay(tone.levelDbfs, 2) + " dBFS";
}

std::vector<PeakMarks::Place> PeakMarks::PlacePeakMarks(int x, int y, const std::vector<ToneEstimate>& tones) const
{
    const int W = SpectrumPlot::kWidth;
    const int H = SpectrumPlot::kHeight;
    const double scale = (2 * static_cast<double>(m_settings.sampleRateHz)) / m_settings.freqMaxHz;
    std::vector<Place> places;
    for (const ToneEstimate& tone : tones) {
        Place p;
        // The tone's frequency along the axis, on the trace's height at its bin; a tone
        // off either end of the drawn axis or range sits on the plot's edge.
        const double binsFromLeft = tone.frequencyHz * SpectrumPlot::kBins / m_settings.sampleRateHz;
        const double level = tone.binLevelDbfs * H / m_settings.dbMax;
        p.markerX = x + TruncToPlot(binsFromLeft * scale, kInset, W - kInset);
        p.markerY = y + TruncToPlot(-level, kMarkerHeight + kInset, H - kInset);

        const int labelTop = y + kInset;
        const int labelBottom = y + H - kInset - kPeakLabelHeight;
        const int labelLeft = x + kInset;
        const int labelRight = x + W - kInset - kPeakLabelWidth;
        const int above = p.markerY - kMarkerHeight - kLabelGap - kPeakLabelHeight;
        if (above >= labelTop) {
            // Centred above the marker.
            p.labelX = std::clamp(p.markerX - kPeakLabelWidth / 2, labelLeft, labelRight);
            p.labelY = above;
        } else {
            // No room above (a peak near 0 dB): beside the marker, right if it fits.
            const int right = p.markerX + kMarkerHalfWidth + kLabelGap;
            const int left = p.markerX - kMarkerHalfWidth - kLabelGap - kPeakLabelWidth;
            p.labelX = right <= labelRight ? right : std::max(left, labelLeft);
            p.labelY = std::clamp(p.markerY - kPeakLabelHeight / 2, labelTop, labelBottom);
        }
        // Below the labels already placed that it would cover, while the plot has room.
        for (bool moved = true; moved;) {
            moved = false;
            for (const Place& q : places) {
                const bool overlaps = std::abs(q.labelX - p.labelX) < kPeakLabelWidth &&
                                      std::abs(q.labelY - p.labelY) < kPeakLabelHeight;
                if (overlaps && q.labelY + kPeakLabelHeight <= labelBottom) {
                    p.labelY = q.labelY + kPeakLabelHeight;
                    moved = true;
                }
            }
        }
        places.push_back(p);
    }
    return places;
}

void PeakMarks::DrawPeakMarks(CDC* pDC, int x, int y, const std::vector<ToneEstimate>& tones) const
{
    const std::vector<Place> places = PlacePeakMarks(x, y, tones);
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kMarkColor);
    CPen* pOldPen = pDC->SelectObject(&pen);
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Place& p = places[i];
        // A small triangle pointing down at the peak.
        const int top = p.markerY - kMarkerHeight;
        pDC->MoveTo(p.markerX - kMarkerHalfWidth, top);
        pDC->LineTo(p.markerX + kMarkerHalfWidth, top);
        pDC->LineTo(p.markerX, p.markerY);
        pDC->LineTo(p.markerX - kMarkerHalfWidth, top);
        pDC->TextOut(p.labelX, p.labelY, CString(FormatPeakLabel(tones[i]).c_str()));
    }
    pDC->SelectObject(pOldPen);
    pen.DeleteObject();
}
