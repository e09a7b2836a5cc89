// Peak marks: the strongest tones of the frame, estimated by the tone estimator and
// marked on the plot with their frequency and level, on screen, on paper and in files.
#include "plot/PeakMarks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gdi/CDC.h"
#include "gdi/CPen.h"
#include "gdi/SegmentClip.h"
#include "plot/AxisMap.h"
#include "plot/NumberFormat.h"

namespace {

constexpr COLORREF kMarkColor = RGB(0, 0, 160);  // apart from the red trace and the grey grid
constexpr int kMarkerHalfWidth = 3;
constexpr int kMarkerHeight = 6;
constexpr int kLabelGap = 2;  // kept free around a label: the trace, markers, other labels
constexpr int kInset = 2;     // from the plot's frame

// How far the rectangle at (left, top) of w by h lies from the point (px, py).
double DistanceTo(int left, int top, int w, int h, int px, int py)
{
    const int dx = std::max({left - px, px - (left + w), 0});
    const int dy = std::max({top - py, py - (top + h), 0});
    return std::hypot(dx, dy);
}

// The plot's logical points, each set where something drawn or placed covers it. Its
// summed-area table tells at once whether a rectangle is free.
class Occupancy {
public:
    Occupancy(int x, int y, int width, int height)
        : m_x(x), m_y(y), m_w(width + 1), m_h(height + 1), m_cells(static_cast<std::size_t>(m_w * m_h), 0),
          m_sums(static_cast<std::size_t>((m_w + 1) * (m_h + 1)), 0)
    {
    }

    // Inclusive corners in logical units; what lies outside the plot is dropped.
    void MarkRect(long long left, long long top, long long right, long long bottom)
    {
        const long long l = std::max<long long>(left - m_x, 0), r = std::min<long long>(right - m_x, m_w - 1);
        const long long t = std::max<long long>(top - m_y, 0), b = std::min<long long>(bottom - m_y, m_h - 1);
        for (long long j = t; j <= b; ++j)
            for (long long i = l; i <= r; ++i)
                m_cells[static_cast<std::size_t>(j * m_w + i)] = 1;
    }

    // The part of the segment inside the plot, point by point.
    void MarkSegment(POINT from, POINT to)
    {
        double ax = from.x, ay = from.y, bx = to.x, by = to.y;
        if (!Clip(ax, ay, bx, by))
            return;
        const double steps = std::ceil(std::max(std::abs(bx - ax), std::abs(by - ay)));
        const int n = static_cast<int>(std::max(steps, 1.0));
        for (int k = 0; k <= n; ++k) {
            const double t = static_cast<double>(k) / n;
            const auto px = std::llround(ax + t * (bx - ax));
            const auto py = std::llround(ay + t * (by - ay));
            MarkRect(px, py, px, py);
        }
    }

    void Sum()
    {
        for (int j = 0; j < m_h; ++j)
            for (int i = 0; i < m_w; ++i)
                m_sums[Index(i + 1, j + 1)] = m_cells[static_cast<std::size_t>(j * m_w + i)] + m_sums[Index(i, j + 1)] +
                                              m_sums[Index(i + 1, j)] - m_sums[Index(i, j)];
    }

    // Whether nothing is set in the inclusive rectangle; Sum must have run since the last mark.
    bool Free(int left, int top, int right, int bottom) const
    {
        const int l = std::max(left - m_x, 0), r = std::min(right - m_x, m_w - 1);
        const int t = std::max(top - m_y, 0), b = std::min(bottom - m_y, m_h - 1);
        if (l > r || t > b)
            return true;
        return m_sums[Index(r + 1, b + 1)] - m_sums[Index(l, b + 1)] - m_sums[Index(r + 1, t)] + m_sums[Index(l, t)] == 0;
    }

private:
    std::size_t Index(int i, int j) const { return static_cast<std::size_t>(j * (m_w + 1) + i); }

    // Against the plot with a unit's margin.
    bool Clip(double& ax, double& ay, double& bx, double& by) const
    {
        return ::ClipSegment(ClipRect{m_x - 1.0, m_y - 1.0, static_cast<double>(m_x + m_w), static_cast<double>(m_y + m_h)},
                           ax, ay, bx, by);
    }

    int m_x, m_y, m_w, m_h;
    std::vector<int> m_cells;
    std::vector<int> m_sums;
};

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

std::vector<PeakMarks::Place> PeakMarks::PlacePeakMarks(CDC* pDC, int x, int y,
                                                       const std::vector<ToneEstimate>& tones) const
{
    const int W = SpectrumPlot::kWidth;
    const int H = SpectrumPlot::kHeight;
    const double scale = (2 * static_cast<double>(m_settings.sampleRateHz)) / m_settings.freqMaxHz;
    const AxisMap map(m_settings);
    std::vector<Place> places;
    Occupancy taken(x, y, W, H);
    for (const ToneEstimate& tone : tones) {
        Place p;
        // The tone's frequency along the axis, on the trace's height at its bin; a tone
        // off either end of the drawn axis or range sits on the plot's edge.
        const double binsFromLeft = tone.frequencyHz * SpectrumPlot::kBins / m_settings.sampleRateHz;
        const double level = tone.binLevelDbfs * H / m_settings.dbMax;
        const bool plain = m_settings.axes.IsPlain();
        p.markerX = x + SpectrumPlot::TruncToPlot(plain ? binsFromLeft * scale : map.XOfHz(tone.frequencyHz), kInset, W - kInset);
        p.markerY = y + SpectrumPlot::TruncToPlot(plain ? -level : map.YOfDb(tone.binLevelDbfs), kMarkerHeight + kInset, H - kInset);
        p.labelX = p.markerX;
        p.labelY = p.markerY;
        taken.MarkRect(p.markerX - kMarkerHalfWidth, p.markerY - kMarkerHeight, p.markerX + kMarkerHalfWidth, p.markerY);
        places.push_back(p);
    }
    if (m_spectrum != nullptr) {
        const SpectrumPlot plot(m_settings);
        double levels[SpectrumPlot::kBins];
        plot.Levels(m_spectrum, levels);
        for (const SpectrumPlot::Segment& segment : plot.TraceSegments(x, y, levels))
            taken.MarkSegment(segment.from, segment.to);
    }
    taken.Sum();

    for (std::size_t n = 0; n < places.size(); ++n) {
        Place& p = places[n];
        for (const std::string& form : PeakLabelForms(tones[n])) {
            const SIZE extent = pDC->GetTextExtent(CString(form));
            const int w = extent.cx;
            const int h = extent.cy;
            if (w <= 0 || h <= 0 || w > W - 2 * kInset || h > H - 2 * kInset)
                continue;
            // The free place nearest the marker's middle; of equally near ones the one
            // above, then the one most nearly centred.
            const int reach = kPeakLabelReach * h;
            const int anchorY = p.markerY - kMarkerHeight / 2;
            double best = std::numeric_limits<double>::infinity();
            const int left = std::max(x + kInset, p.markerX - w - reach);
            const int right = std::min(x + W - kInset - w, p.markerX + reach);
            const int top = std::max(y + kInset, anchorY - h - reach);
            const int bottom = std::min(y + H - kInset - h, anchorY + reach);
            const long long reach2 = static_cast<long long>(reach) * reach;
            for (int ly = top; ly <= bottom; ++ly) {
                const long long dy = std::max({ly - anchorY, anchorY - (ly + h), 0});
                if (dy * dy > reach2)
                    continue;
                for (int lx = left; lx <= right; ++lx) {
                    const long long dx = std::max({lx - p.markerX, p.markerX - (lx + w), 0});
                    if (dx * dx + dy * dy > reach2)
                        continue;
                    const double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
                    const double below = ly + h > p.markerY - kMarkerHeight ? 0.5 : 0.0;
                    const double offCentre = std::abs(lx + w / 2.0 - p.markerX) / (2.0 * w + 2.0 * reach);
                    const double cost = distance + below + offCentre;
                    if (cost >= best)
                        continue;
                    if (!taken.Free(lx - kLabelGap, ly - kLabelGap, lx + w - 1 + kLabelGap, ly + h - 1 + kLabelGap))
                        continue;
                    // Never clearly nearer another tone's marker than its own: it would read
                    // as that one's. Markers close together may share the place above them.
                    const bool nearerAnother = std::any_of(places.begin(), places.end(), [&](const Place& q) {
                        return &q != &p &&
                               DistanceTo(lx, ly, w, h, q.markerX, q.markerY - kMarkerHeight / 2) + h / 2.0 < distance;
                    });
                    if (nearerAnother)
                        continue;
                    best = cost;
                    p.labelX = lx;
                    p.labelY = ly;
                }
            }
            if (best < std::numeric_limits<double>::infinity()) {
                p.label = form;
                p.labelWidth = w;
                p.labelHeight = h;
                taken.MarkRect(p.labelX, p.labelY, p.labelX + w - 1, p.labelY + h - 1);
                taken.Sum();
                break;
            }
        }
    }
    return places;
}

void PeakMarks::DrawPeakMarks(CDC* pDC, int x, int y, const std::vector<ToneEstimate>& tones) const
{
    const std::vector<Place> places = PlacePeakMarks(pDC, x, y, tones);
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
}
