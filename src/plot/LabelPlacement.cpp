/*
 * Finds free spots for labels by marking all that is covered on a grid of the plot's points and
 * searching around each marker. Take, TakeTrace and TakePlaces fill the grid, so they must be
 * called before PlaceLabels. PlaceLabels adds the markers first, then settles one label at a time
 * and marks it as taken, so earlier markers get the first choice of room. The grid answers
 * rectangle queries from a table of sums, rebuilt at the first query after a change.
 */
#include "plot/LabelPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gdi/CDC.h"
#include "gdi/SegmentClip.h"

namespace {

constexpr int kLabelGap = 2;  // kept free around a label: the trace, markers, other labels
constexpr int kInset = 2;     // from the plot's frame

// How far the rectangle at (left, top) of w by h lies from the point (px, py).
double DistanceTo(int left, int top, int w, int h, int px, int py)
{
    // Zero where the point lies within the rectangle's span: with left 10 and w 20, a px of 35
    // gives 5 and a px of 15 gives 0.
    const int dx = std::max({left - px, px - (left + w), 0});
    const int dy = std::max({top - py, py - (top + h), 0});
    return std::hypot(dx, dy);
}

} // namespace

// The plot's logical points, each set where something drawn or placed covers it. Its
// summed-area table tells at once whether a rectangle is free.
class LabelPlacement::Occupancy {
public:
    // Both edges of the plot count, hence one more point than the width and height. The sums have
    // a further row and column of zeros, so a rectangle touching the left or top edge needs no
    // special case.
    Occupancy(int x, int y, int width, int height)
        : m_x(x), m_y(y), m_w(width + 1), m_h(height + 1), m_cells(static_cast<std::size_t>(m_w * m_h), 0),
          m_sums(static_cast<std::size_t>((m_w + 1) * (m_h + 1)), 0)
    {
    }

    // Inclusive corners in logical units; what lies outside the plot is dropped.
    void MarkRect(long long left, long long top, long long right, long long bottom)
    {
        // Clamping comes before any indexing; a rectangle wholly outside ends with l > r or t > b
        // and the loops do nothing.
        const long long l = std::max<long long>(left - m_x, 0), r = std::min<long long>(right - m_x, m_w - 1);
        const long long t = std::max<long long>(top - m_y, 0), b = std::min<long long>(bottom - m_y, m_h - 1);
        for (long long j = t; j <= b; ++j)
            for (long long i = l; i <= r; ++i)
                m_cells[static_cast<std::size_t>(j * m_w + i)] = 1;
        // Only flags the sums as stale, so a long run of marks costs one rebuild at the next Free.
        m_summed = false;
    }

    // The part of the segment inside the plot, point by point.
    void MarkSegment(POINT from, POINT to)
    {
        double ax = from.x, ay = from.y, bx = to.x, by = to.y;
        if (!Clip(ax, ay, bx, by))
            return;
        // One step per unit along the longer axis leaves no gaps: (0, 0) to (10, 4) takes 10 steps
        // of 0.4 in y. Clipping first bounds the count by the plot's size, and the minimum of 1
        // avoids dividing by zero for a single point.
        const double steps = std::ceil(std::max(std::abs(bx - ax), std::abs(by - ay)));
        const int n = static_cast<int>(std::max(steps, 1.0));
        for (int k = 0; k <= n; ++k) {
            const double t = static_cast<double>(k) / n;
            const auto px = std::llround(ax + t * (bx - ax));
            const auto py = std::llround(ay + t * (by - ay));
            MarkRect(px, py, px, py);
        }
    }

    // Whether nothing is set in the inclusive rectangle.
    bool Free(int left, int top, int right, int bottom)
    {
        if (!m_summed)
            Sum();
        const int l = std::max(left - m_x, 0), r = std::min(right - m_x, m_w - 1);
        const int t = std::max(top - m_y, 0), b = std::min(bottom - m_y, m_h - 1);
        // A rectangle wholly outside the plot counts as free, so keeping labels inside is up to
        // the caller.
        if (l > r || t > b)
            return true;
        // Index(c, d) holds the count of set cells left of c and above d. For l = 2 and r = 4 the
        // difference between columns 5 and 2 covers cells 2, 3 and 4; the last term gives back the
        // corner subtracted twice.
        return m_sums[Index(r + 1, b + 1)] - m_sums[Index(l, b + 1)] - m_sums[Index(r + 1, t)] + m_sums[Index(l, t)] == 0;
    }

private:
    void Sum()
    {
        // Each entry needs its left, upper and upper-left neighbours, so the order must run down
        // and to the right.
        for (int j = 0; j < m_h; ++j)
            for (int i = 0; i < m_w; ++i)
                m_sums[Index(i + 1, j + 1)] = m_cells[static_cast<std::size_t>(j * m_w + i)] + m_sums[Index(i, j + 1)] +
                                              m_sums[Index(i + 1, j)] - m_sums[Index(i, j)];
        m_summed = true;
    }

    std::size_t Index(int i, int j) const { return static_cast<std::size_t>(j * (m_w + 1) + i); }

    // Against the plot with a unit's margin.
    bool Clip(double& ax, double& ay, double& bx, double& by) const
    {
        // The margin keeps points just outside that still round onto the edge; MarkRect drops the
        // others.
        return ::ClipSegment(ClipRect{m_x - 1.0, m_y - 1.0, static_cast<double>(m_x + m_w), static_cast<double>(m_y + m_h)},
                           ax, ay, bx, by);
    }

    // The initializers of the two vectors use m_w and m_h, so these must stay declared before
    // them.
    int m_x, m_y, m_w, m_h;
    std::vector<int> m_cells;
    std::vector<int> m_sums;
    bool m_summed = false;
};

LabelPlacement::LabelPlacement(int x, int y)
    : m_x(x), m_y(y), m_taken(new Occupancy(x, y, SpectrumPlot::kWidth, SpectrumPlot::kHeight))
{
}

LabelPlacement::~LabelPlacement() { delete m_taken; }

void LabelPlacement::Take(int left, int top, int right, int bottom) { m_taken->MarkRect(left, top, right, bottom); }

void LabelPlacement::TakeTrace(const PlotSettings& settings, const double* spectrum)
{
    if (spectrum == nullptr)
        return;
    const SpectrumPlot plot(settings);
    double levels[SpectrumPlot::kBins];
    plot.Levels(spectrum, levels);
    for (const SpectrumPlot::Segment& segment : plot.TraceSegments(m_x, m_y, levels))
        m_taken->MarkSegment(segment.from, segment.to);
}

void LabelPlacement::TakePlaces(const std::vector<Place>& places)
{
    for (const Place& p : places) {
        Take(p.markerX - kMarkerHalfWidth, p.markerY - kMarkerHeight, p.markerX + kMarkerHalfWidth, p.markerY);
        if (!p.label.empty())
            Take(p.labelX, p.labelY, p.labelX + p.labelWidth - 1, p.labelY + p.labelHeight - 1);
    }
}

void LabelPlacement::PlaceLabels(CDC* pDC, std::vector<Place>& markers, const std::vector<std::vector<std::string>>& forms,
                                 const std::vector<Place>& others)
{
    const int W = SpectrumPlot::kWidth;
    const int H = SpectrumPlot::kHeight;
    const int x = m_x, y = m_y;
    // All markers are taken before the first label is placed, otherwise an early label could cover
    // a later marker.
    for (Place& p : markers) {
        p.labelX = p.markerX;
        p.labelY = p.markerY;
        Take(p.markerX - kMarkerHalfWidth, p.markerY - kMarkerHeight, p.markerX + kMarkerHalfWidth, p.markerY);
    }
    // Holds addresses of the callers' elements, which the test for a marker's own entry relies on,
    // so markers must not be resized during the loop.
    std::vector<const Place*> anchors;
    for (const Place& q : markers)
        anchors.push_back(&q);
    for (const Place& q : others)
        anchors.push_back(&q);

    for (std::size_t n = 0; n < markers.size() && n < forms.size(); ++n) {
        Place& p = markers[n];
        for (const std::string& form : forms[n]) {
            const SIZE extent = pDC->GetTextExtent(CString(form.c_str()));
            const int w = extent.cx;
            const int h = extent.cy;
            // A form that measures as empty or cannot fit inside the insets gives way to the next
            // one.
            if (w <= 0 || h <= 0 || w > W - 2 * kInset || h > H - 2 * kInset)
                continue;
            // The free place nearest the marker's middle; of equally near ones the one
            // above, then the one most nearly centred.
            const int reach = kLabelReach * h;
            const int anchorY = p.markerY - kMarkerHeight / 2;
            double best = std::numeric_limits<double>::infinity();
            // The window holds the corners whose label can come within reach of the marker, cut to
            // the inset. A label 16 high may sit up to 48 units away.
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
                    // Both terms only order places at nearly the same distance. Being off centre
                    // costs less than 0.5, so it cannot outweigh the 0.5 for reaching below the
                    // marker's tip: with w = 40 and reach = 48 it is at most 68 / 176, about 0.39.
                    const double below = ly + h > p.markerY - kMarkerHeight ? 0.5 : 0.0;
                    const double offCentre = std::abs(lx + w / 2.0 - p.markerX) / (2.0 * w + 2.0 * reach);
                    const double cost = distance + below + offCentre;
                    // The cheap comparison comes first and spares most table lookups; on equal
                    // cost the earlier spot, higher or further left, stays.
                    if (cost >= best)
                        continue;
                    if (!m_taken->Free(lx - kLabelGap, ly - kLabelGap, lx + w - 1 + kLabelGap, ly + h - 1 + kLabelGap))
                        continue;
                    // Never clearly nearer another marker than its own: it would read as
                    // that one's. Markers close together may share the place above them.
                    const bool nearerAnother = std::any_of(anchors.begin(), anchors.end(), [&](const Place* q) {
                        // Half a label height of slack defines "clearly": with h = 16 and another
                        // marker 3 units away, the spot is refused only when its own marker is
                        // more than 11 away.
                        return q != &p &&
                               DistanceTo(lx, ly, w, h, q->markerX, q->markerY - kMarkerHeight / 2) + h / 2.0 < distance;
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
                // Taken without the gap, since the query for the next label adds it.
                Take(p.labelX, p.labelY, p.labelX + w - 1, p.labelY + h - 1);
                break;
            }
        }
    }
}
