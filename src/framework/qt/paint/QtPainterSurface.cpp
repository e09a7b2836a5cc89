/*
 * Carries out the drawing calls of a device context on a QPainter. The constructor works out the
 * visible area in the painter's coordinates, which lines are cut to and fills are tested against.
 * Text drawing and measuring share the fonts cached by Realise, so a measured size matches the
 * cell that is painted.
 */
#include "qt/paint/QtPainterSurface.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLineF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "gdi/CPen.h"
#include "gdi/SegmentClip.h"
#include "qt/paint/QtFontLookup.h"

namespace {

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A RECT excludes its right and bottom edges, while the QRect corners are inclusive: left 10 and
// right 20 become 10 to 19, a width of 10.
QRect ToQRect(const RECT& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

// The part of the segment inside r. Far-off points (a trace of extreme settings) never
// reach the rasteriser, the PDF or the SVG.
bool ClipSegment(const QRectF& r, QPointF& a, QPointF& b)
{
    double ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
    // When nothing of the segment lies inside, a and b are left unchanged.
    if (!::ClipSegment(ClipRect{r.left(), r.top(), r.right(), r.bottom()}, ax, ay, bx, by))
        return false;
    a = QPointF(ax, ay);
    b = QPointF(bx, by);
    return true;
}

} // namespace

QtPainterSurface::QtPainterSurface(QPainter& painter) : m_painter(painter)
{
    QPaintDevice* device = painter.device();
    bool invertible = false;
    // The inverse transform brings the device's area into the coordinates that the drawing calls
    // use. Without a device or an inverse there are no bounds, and everything is drawn unclipped.
    const QTransform toPainter = painter.combinedTransform().inverted(&invertible);
    if (device && invertible) {
        // The margin keeps the cut ends of clipped lines, with their caps, away from the visible
        // edge.
        const double margin = 1024.0;
        m_bounds = toPainter.mapRect(QRectF(0, 0, device->width(), device->height()))
                       .adjusted(-margin, -margin, margin, margin);
        m_bClip = true;
    }
}

void QtPainterSurface::DrawLine(const SurfaceLine& line)
{
    QPointF a(line.from.x, line.from.y);
    QPointF b(line.to.x, line.to.y);
    if (m_bClip && !ClipSegment(m_bounds, a, b))
        return;

    QPen pen(ToQColor(line.pen.crColor));
    pen.setWidth(line.pen.nWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    if (line.pen.nStyle == PS_DOT || line.pen.nStyle == PS_DASH) {
        // One on, one off (three on, one off for dashes), in units of the pen width;
        // flat caps so that the dots are as long as the gaps.
        pen.setCapStyle(Qt::FlatCap);
        // Qt counts the pattern in pen widths, so a dash with a pen 2 wide is 6 long with a gap of
        // 2.
        pen.setDashPattern(line.pen.nStyle == PS_DOT ? QList<qreal>{1, 1} : QList<qreal>{3, 1});
    } else {
        pen.setCapStyle(Qt::SquareCap);
    }
    m_painter.setPen(pen);
    m_painter.drawLine(QLineF(a, b));
}

void QtPainterSurface::DrawText(const SurfaceText& text)
{
    if (text.text.IsEmpty())
        return;
    const RealisedFont& f = Realise(text.deviceFont);
    const QString s = QString::fromUtf8(text.text.GetString(), text.text.GetLength());
    m_painter.setFont(f.font);
    const QPointF topLeft(text.device.x, text.device.y);
    // The device context's default text attributes: black on an opaque white cell.
    const double advance = QFontMetricsF(f.font, m_painter.device()).horizontalAdvance(s);
    // The cell is filled before the text is drawn, or it would cover the letters.
    m_painter.fillRect(QRectF(topLeft, QSizeF(advance, f.height)), Qt::white);
    m_painter.setPen(QPen(Qt::black));
    // Qt places text by its baseline, the device context by the top of its cell; adding the ascent
    // converts one to the other.
    m_painter.drawText(QPointF(topLeft.x(), topLeft.y() + f.ascent), s);
}

SIZE QtPainterSurface::MeasureText(const SurfaceText& text)
{
    if (text.text.IsEmpty())
        return {0, 0};
    // The white cell DrawText fills, in whole device units.
    const RealisedFont& f = Realise(text.deviceFont);
    const QString s = QString::fromUtf8(text.text.GetString(), text.text.GetLength());
    const double advance = QFontMetricsF(f.font, m_painter.device()).horizontalAdvance(s);
    // Rounded up so that the text always fits: an advance of 41.2 is reported as 42.
    return {static_cast<LONG>(std::ceil(advance)), static_cast<LONG>(std::ceil(f.height))};
}

void QtPainterSurface::FillRect(const SurfaceFill& fill)
{
    const QRect r = ToQRect(fill.device);
    if (!m_bClip || m_bounds.intersects(r))
        m_painter.fillRect(r, ToQColor(fill.crColor));
}

void QtPainterSurface::DrawPixels(const SurfacePixels& pixels)
{
    QImage image(pixels.width, pixels.height, QImage::Format_RGB32);
    // An image with a zero or negative size, or one that cannot be allocated, is null and is
    // skipped.
    if (image.isNull())
        return;
    for (int y = 0; y < pixels.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Source rows follow each other without padding, top row first. The offset is computed in
        // size_t so that a large bitmap does not overflow int.
        const COLORREF* row = pixels.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.width);
        for (int x = 0; x < pixels.width; ++x)
            line[x] = qRgb(GetRValue(row[x]), GetGValue(row[x]), GetBValue(row[x]));
    }
    // Each pixel a sharp cell, as a device context stretches a bitmap.
    m_painter.save();
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    m_painter.drawImage(ToQRect(pixels.device), image);
    m_painter.restore();
}

const QtPainterSurface::RealisedFont& QtPainterSurface::Realise(const LOGFONT& deviceFont)
{
    // Finding a font means measuring it, so each distinct LOGFONT is realised once per surface.
    // The metrics hold for this painter's device, which is why the cache belongs to the surface.
    for (const RealisedFont& f : m_fonts)
        if (f.logFont == deviceFont)
            return f;
    QFont font = QtFontLookup::FontFor(deviceFont, m_painter.device());
    const QFontMetricsF metrics(font, m_painter.device());
    m_fonts.push_back({deviceFont, font, metrics.ascent(), metrics.ascent() + metrics.descent()});
    return m_fonts.back();
}
