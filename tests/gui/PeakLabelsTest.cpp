// Peak labels as every surface draws them: beside their marks, never over the trace,
// a marker or another label, and in the same places on screen and in an SVG, and on
// paper and in a PDF.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QLineF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRectF>
#include <QSvgGenerator>

#include <gtest/gtest.h>

#include "gdi/CDC.h"
#include "qt/paint/QtPainterSurface.h"
#include "support/PaintView.h"
#include "support/WaveBuilder.h"
#include "view/SonalyxView.h"
#include "plot/SpectrumPlot.h"

namespace {

// Paints a loaded wave's spectrum through a surface that lists the texts and coloured lines
// passing through it, then checks where the peak labels landed. The first test paints one analysed
// view on an image and again on a PDF or SVG device, and compares the label lists. The second
// skips the painting and asks PeakMarks for its places directly, to measure each label's gap to
// the markers. In both, the wave has to be loaded and the frame analysed before tones are
// estimated, since the estimates and the plot come from that analysis. Lines are told apart purely
// by pen colour, so these two constants must match the colours the plot draws with.
constexpr COLORREF kTrace = RGB(255, 0, 0);
constexpr COLORREF kMark = RGB(0, 0, 160);

struct Label {
    std::string text;
    POINT logical;
    QRectF device;  // the white cell the text is drawn in
    // Leaves out the device cell, because text extents may differ between an image, a PDF and an
    // SVG. Two labels are equal when the same text stands at the same logical point.
    friend bool operator==(const Label& a, const Label& b) { return a.text == b.text && a.logical == b.logical; }
};

// A painter surface that also lists the labels, the trace and the marks it draws.
class ListingSurface : public QtPainterSurface {
public:
    using QtPainterSurface::QtPainterSurface;

    void DrawText(const SurfaceText& text) override
    {
        // The cell is the measured extent placed at the text's device position. The text is still
        // passed on to the base class, so listing it does not change what is painted.
        const SIZE extent = MeasureText(text);
        texts.push_back({text.text.str(), text.logical,
                         QRectF(text.device.x, text.device.y, extent.cx, extent.cy)});
        QtPainterSurface::DrawText(text);
    }
    void DrawLine(const SurfaceLine& line) override
    {
        // Kept in device units, the same as the label cells, so the two can be tested against each
        // other without conversion.
        const QLineF l(line.from.x, line.from.y, line.to.x, line.to.y);
        if (line.pen.crColor == kTrace)
            trace.push_back(l);
        if (line.pen.crColor == kMark)
            marks.push_back(l);
        QtPainterSurface::DrawLine(line);
    }

    std::vector<Label> texts;
    std::vector<QLineF> trace;
    std::vector<QLineF> marks;
};

// Whether the segment passes through the rectangle.
bool Crosses(const QLineF& line, const QRectF& r)
{
    // Samples points along the segment less than a quarter of a unit apart: a length of 10 gives 4
    // * 11 = 44 steps of about 0.23. The added 1.0 keeps the count at 4 or more, so a segment of
    // no length does not divide by zero. A point on the rectangle's edge counts as inside.
    const int steps = 4 * static_cast<int>(line.length() + 1.0);
    for (int k = 0; k <= steps; ++k)
        if (r.contains(line.pointAt(static_cast<double>(k) / steps)))
            return true;
    return false;
}

// Copies of the surface's lists, which outlive the painter and the surface they were gathered
// with.
struct Drawn {
    std::vector<Label> labels;
    std::vector<QLineF> trace;
    std::vector<QLineF> marks;
};

// The labels are the texts drawn after the plot's own ones.
Drawn PaintOn(QPaintDevice& device, CSonalyxView& view, bool paper, const std::vector<std::string>& labels)
{
    QPainter painter(&device);
    ListingSurface surface(painter);
    CDC dc(&surface);
    test::PaintView(view, dc, paper);
    painter.end();
    Drawn drawn{{}, surface.trace, surface.marks};
    // A text counts as a peak label when it equals one of the given strings, whatever its position
    // in the drawing order. The strings should differ from each other, as a text matching two of
    // them would be listed twice.
    for (const Label& text : surface.texts)
        for (const std::string& label : labels)
            if (text.text == label)
                drawn.labels.push_back(text);
    return drawn;
}

TEST(PeakLabels, BesideTheirMarksOffTheTraceAndEachOtherAndTheSameOnEverySurface)
{
    struct Case {
        const char* what;
        std::vector<test::Tone> tones;
        int kind;
        double freqMaxHz;
    };
    const Case cases[] = {
        {"two tones far apart", {{1000.0, 20000.0}, {5500.0, 10.0}}, 4, 44100.0},
        {"four close tones", {{1000.0, 8000.0}, {1500.0, 6000.0}, {3000.0, 3000.0}, {12000.0, 2000.0}}, 3, 44100.0},
        {"close tones, rectangle", {{1000.0, 8000.0}, {1500.0, 6000.0}, {3000.0, 3000.0}, {12000.0, 2000.0}}, 0, 44100.0},
        {"close tones zoomed in", {{1000.0, 8000.0}, {1300.0, 7000.0}, {1800.0, 6000.0}, {2500.0, 5000.0}}, 4, 11025.0},
        {"near full scale", {{2000.0, 32000.0}, {2600.0, 30000.0}}, 1, 44100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSonalyxView view;
        test::MemoryFile file(test::ToneWave16(44100, 1, 8192, c.tones));
        ASSERT_TRUE(view.LoadWave(file.get()));
        // These settings go in between loading and AnalyseFrame, so that the analysis and both
        // paintings below work with the same values.
        view.m_nWinType = c.kind;
        view.m_dFreqMax = c.freqMaxHz;
        view.SetPeakMarks(CSonalyxView::kMaxPeakMarks);
        view.AnalyseFrame();
        std::vector<std::string> forms;
        // A tone's label can take one of several forms, and which one gets drawn depends on the
        // room there is. All forms of all tones are gathered, so that PaintOn recognises whichever
        // was chosen.
        const std::vector<ToneEstimate> tones = view.EstimateTones(view.GetPeakMarks());
        ASSERT_FALSE(tones.empty());
        for (const ToneEstimate& tone : tones)
            for (const std::string& form : PeakMarks::PeakLabelForms(tone))
                forms.push_back(form);

        for (const bool paper : {false, true}) {
            SCOPED_TRACE(paper ? "paper" : "screen");
            // Paper is the same 640 by 300 logical area at print scale: 640 * 5.5 = 3520 and 300 *
            // 7 = 2100.
            const QSize size = paper ? QSize(3520, 2100) : QSize(640, 300);
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::white);
            const Drawn onImage = PaintOn(image, view, paper, forms);
            EXPECT_FALSE(onImage.labels.empty());
            // A marker is three lines in the mark colour, so four tones need 12 segments. This
            // holds for each tone, including one whose label found no room.
            EXPECT_EQ(onImage.marks.size(), 3 * tones.size());
            for (std::size_t i = 0; i < onImage.labels.size(); ++i) {
                const Label& label = onImage.labels[i];
                for (const QLineF& segment : onImage.trace)
                    EXPECT_FALSE(Crosses(segment, label.device)) << label.text;
                for (const QLineF& segment : onImage.marks)
                    EXPECT_FALSE(Crosses(segment, label.device)) << label.text;
                // Starting at i + 1 tests each pair once and never a label against itself. Cells
                // that merely share an edge do not intersect.
                for (std::size_t j = i + 1; j < onImage.labels.size(); ++j)
                    EXPECT_FALSE(label.device.intersects(onImage.labels[j].device)) << label.text << " / " << onImage.labels[j].text;
            }

            // The same places in the file the window saves or the CLI renders.
            if (paper) {
                // Declared before the writer, so the buffer is still there when the writer is
                // destroyed.
                QBuffer buffer;
                ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
                QPdfWriter pdf(&buffer);
                pdf.setResolution(600);
                pdf.setPageSize(QPageSize(QPageSize::A4));
                // The view is not analysed again, so any difference comes from the device. The
                // vectors compare in order, so the labels must also be drawn in the same sequence.
                EXPECT_EQ(PaintOn(pdf, view, true, forms).labels, onImage.labels);
            } else {
                QBuffer buffer;
                ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
                QSvgGenerator svg;
                svg.setOutputDevice(&buffer);
                svg.setSize(size);
                svg.setResolution(96);
                EXPECT_EQ(PaintOn(svg, view, false, forms).labels, onImage.labels);
            }
        }
    }
}

// A label sits next to its own mark: within a few label heights of the marker's tip and
// never clearly nearer another marker; the strongest tone always has one.
TEST(PeakLabels, EachLabelIsNearItsOwnMark)
{
    struct Case {
        std::vector<test::Tone> tones;
        int kind;
    };
    const Case cases[] = {
        {{{1000.0, 8000.0}, {1500.0, 6000.0}, {3000.0, 3000.0}}, 3},
        {{{1000.0, 20000.0}, {5500.0, 10.0}}, 4},
        {{{2000.0, 8000.0}, {2600.0, 7000.0}, {9000.0, 3000.0}, {9400.0, 2000.0}}, 0},
    };
    for (const Case& c : cases) {
        CSonalyxView view;
        test::MemoryFile file(test::ToneWave16(44100, 1, 8192, c.tones));
        ASSERT_TRUE(view.LoadWave(file.get()));
        view.m_nWinType = c.kind;
        view.AnalyseFrame();
        const std::vector<ToneEstimate> tones = view.EstimateTones(CSonalyxView::kMaxPeakMarks);
        // Serves as a device to measure text on; its pixels are not looked at.
        QImage image(640, 300, QImage::Format_RGB32);
        QPainter painter(&image);
        QtPainterSurface surface(painter);
        CDC dc(&surface);
        const auto places = PeakMarks(view.GetPlotSettings(), view.m_dSpectrum).PlacePeakMarks(&dc, CSonalyxView::kPlotLeft, CSonalyxView::kPlotTop, tones);
        // There is one place per tone, in the order of the tones. A tone without a label still has
        // a place, with an empty label string.
        ASSERT_EQ(places.size(), tones.size());
        ASSERT_FALSE(places.front().label.empty()) << c.kind;
        // Gap between the first place's label rectangle and the second place's marker, 0 when the
        // marker is inside. With labelX 100 and labelWidth 40, a marker at x 90 or 150 gives dx 10
        // and one at 120 gives 0; dx 3 and dy 4 make 5.
        auto distance = [](const PeakMarks::Place& label, const PeakMarks::Place& mark) {
            const int dx = std::max({label.labelX - mark.markerX, mark.markerX - (label.labelX + label.labelWidth), 0});
            const int dy = std::max({label.labelY - mark.markerY, mark.markerY - (label.labelY + label.labelHeight), 0});
            return std::hypot(dx, dy);
        };
        for (const auto& p : places) {
            if (p.label.empty())
                continue;
            const double own = distance(p, p);
            EXPECT_LE(own, (PeakMarks::kPeakLabelReach + 1) * p.labelHeight) << p.label;
            // One label height of slack is allowed: with a height of 12 and an own gap of 20,
            // another marker may be as close as 8. The loop also meets p itself, where the check
            // holds trivially.
            for (const auto& q : places)
                EXPECT_LE(own, distance(p, q) + p.labelHeight) << p.label;
            // The layout must reserve the width the device context really measures, or its
            // collision tests would use another rectangle than the drawn text fills.
            EXPECT_EQ(dc.GetTextExtent(CString(p.label)).cx, p.labelWidth);
        }
    }
}

} // namespace
