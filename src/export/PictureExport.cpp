/*
 * Runs a caller's drawing function against a PNG, SVG or PDF device in memory and writes the bytes
 * only once they are complete. PaintPicture opens a buffer, PaintInto picks the device for the
 * format, PaintOn whitens it and Paint wraps the painter in a CDC for the caller. PngCanvas
 * instead keeps one image across several Paint calls, and Encode turns it into bytes. Both
 * ExportPicture overloads end in WriteBytes, which tells a failed painting from a failed write.
 */
#include "export/PictureExport.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "export/AllOrNothingWriter.h"
#include "export/SvgFontFamilies.h"
#include "gdi/CFont.h"
#include "gdi/CDC.h"
#include "plot/PrintedPage.h"
#include "qt/paint/QtPainterSurface.h"

namespace exporting {

namespace {

constexpr int kPrinterDpi = 600;
constexpr int kScreenDpi = 96;

void Paint(const PicturePainter& draw, QPainter& painter, bool printLayout)
{
    QtPainterSurface surface(painter);
    CDC dc(&surface);
    draw(&dc, printLayout);
}

bool PaintOn(QPaintDevice& device, const PicturePainter& view, bool printLayout, const QSize& whiteArea)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // A new QImage holds uninitialised pixels, so without this fill the parts the picture leaves
    // bare would be arbitrary.
    painter.fillRect(QRect(QPoint(0, 0), whiteArea), Qt::white);
    Paint(view, painter, printLayout);
    // Ending the painter here rather than in its destructor lets a late failure reach the caller.
    // The SVG generator writes its document at this point, so the buffer must not be read earlier.
    return painter.end();
}

bool PaintInto(QBuffer& buffer, const PicturePainter& view, const PictureSettings& settings)
{
    switch (settings.format) {
    case PictureFormat::Png: {
        QImage image(settings.size, QImage::Format_RGB32);
        if (image.isNull())
            return false;
        if (!PaintOn(image, view, settings.printLayout, settings.size))
            return false;
        return image.save(&buffer, "PNG");
    }
    case PictureFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(settings.size);
        svg.setViewBox(QRect(QPoint(0, 0), settings.size));
        svg.setResolution(settings.printLayout ? kPrinterDpi : kScreenDpi);
        svg.setTitle("Sonalyx");
        return PaintOn(svg, view, settings.printLayout, settings.size);
    }
    case PictureFormat::Pdf: {
        // One A4 page at the printer's resolution, painted through OnPrint.
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kPrinterDpi);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Portrait);
        pdf.setTitle("Sonalyx");
        pdf.setCreator("sonalyx-cli");
        // Width and height follow from the resolution and page set above, so they are read only
        // now. The size and printLayout of the settings play no part in a PDF.
        return PaintOn(pdf, view, true, QSize(pdf.width(), pdf.height()));
    }
    }
    return false;
}

PictureExportResult WriteBytes(const std::optional<QByteArray>& bytes, const QByteArray& path)
{
    if (!bytes)
        return {PictureExportError::Paint, {}};
    const FileWriteResult written = WriteAllOrNothing(path, *bytes);
    if (!written)
        return {PictureExportError::Write, written};
    return {};
}

} // namespace

std::optional<PictureFormat> PictureFormatOf(const QString& path)
{
    // From the text itself: QFileInfo gives no suffix for a name of 32768 characters or more,
    // which is then told the wrong fault (the system's "File name too long" is the right one).
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    // The dot is sought in the last path component only: "a.b/plot" has no suffix, where a search
    // of the whole path would find one. "x/plot.v2.PNG" gives "png", and "plot." gives an empty
    // suffix and so no format.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (suffix == "png")
        return PictureFormat::Png;
    if (suffix == "svg")
        return PictureFormat::Svg;
    if (suffix == "pdf")
        return PictureFormat::Pdf;
    return std::nullopt;
}

QSize DefaultPictureSize(QSize screenSize, bool printLayout)
{
    // On paper one logical unit is 5.5 device units across and 7 down.
    if (!printLayout)
        return screenSize;
    const SIZE printed = PrintedPage::Extent({screenSize.width(), screenSize.height()});
    return QSize(printed.cx, printed.cy);
}

std::optional<QByteArray> PaintPicture(const PicturePainter& view, const PictureSettings& settings)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    if (!PaintInto(buffer, view, settings))
        return std::nullopt;
    buffer.close();
    if (settings.format == PictureFormat::Svg)
        return WithFontFallbacks(bytes, CFont::ViewFontDescription().lfFaceName);
    return bytes;
}

// A size that gives no image leaves the canvas null; Paint and Encode then report failure instead
// of the constructor.
PngCanvas::PngCanvas(QSize size) : m_image(size, QImage::Format_RGB32)
{
    if (!m_image.isNull())
        m_image.fill(Qt::white);
}

bool PngCanvas::Paint(const PicturePainter& painter)
{
    if (m_image.isNull())
        return false;
    QPainter on;
    if (!on.begin(&m_image))
        return false;
    // The member function Paint hides the free one of the same name, so the call has to be
    // qualified. There is no white fill here, which is what keeps earlier strokes.
    exporting::Paint(painter, on, false);
    return on.end();
}

bool PngCanvas::IsWhite(const QRect& area) const
{
    // Clipping keeps the scan line and pixel indices inside the image: on a 640 pixel wide canvas
    // an area from x 630, 20 wide, is read from 630 to 639. An area wholly outside, or a null
    // image, leaves nothing to read and counts as white.
    const QRect within = area & m_image.rect();
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(m_image.constScanLine(y));
        for (int x = within.left(); x <= within.right(); ++x)
            if (line[x] != 0xFFFFFFFFu)
                return false;
    }
    return true;
}

std::optional<QByteArray> PngCanvas::Encode() const
{
    if (m_image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !m_image.save(&buffer, "PNG"))
        return std::nullopt;
    buffer.close();
    return bytes;
}

PictureExportResult ExportPicture(const PngCanvas& canvas, const QByteArray& path)
{
    return WriteBytes(canvas.Encode(), path);
}

PictureExportResult ExportPicture(const PicturePainter& view, const PictureSettings& settings, const QByteArray& path)
{
    return WriteBytes(PaintPicture(view, settings), path);
}

} // namespace exporting
