// A picture as the bytes of a PNG, SVG or PDF file, and written to one.
// sonalyx-cli's picture commands and the window's image export share it, so that
// the same settings give the same file. The view's own picture: explore/ViewPictureExport.h.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

#include "export/FileWriteResult.h"

class CDC;

namespace exporting {

enum class PictureFormat { Png, Svg, Pdf };

// From the name's suffix (.png, .svg, .pdf, any case); nothing for others.
std::optional<PictureFormat> PictureFormatOf(const QString& path);

// The size that holds the whole screen picture of the view and of the comparison.
inline constexpr QSize kViewScreenSize(640, 300);
inline constexpr QSize kComparisonScreenSize(640, 370);

// Pixels of a PNG or SVG by default: the screen size, or scaled by the print mapping.
QSize DefaultPictureSize(QSize screenSize, bool printLayout);

struct PictureSettings {
    PictureFormat format = PictureFormat::Png;
    bool printLayout = false;  // the printed page's mapping and font (always so for PDF)
    QSize size;                // pixels of a PNG or SVG
};

// Draws a picture on a device context: as on screen, or in the printed page's layout.
using PicturePainter = std::function<void(CDC* pDC, bool printLayout)>;

// Paints the picture into memory; nothing when it cannot be made. Needs a QGuiApplication.
std::optional<QByteArray> PaintPicture(const PicturePainter& painter, const PictureSettings& settings);

enum class PictureExportError { None, Paint, Write };

struct PictureExportResult {
    PictureExportError error = PictureExportError::None;
    FileWriteResult write;  // when error is Write

    explicit operator bool() const { return error == PictureExportError::None; }
};

// A PNG painted in strokes on one image, white at first, so that what is known early can
// be painted while the rest is still being computed; the same bytes as PaintPicture of one
// painter that makes the same strokes. Needs a QGuiApplication.
class PngCanvas {
public:
    explicit PngCanvas(QSize size);
    bool IsNull() const { return m_image.isNull(); }
    // Paints over what is there as on screen; false when it cannot.
    bool Paint(const PicturePainter& painter);
    // Whether every pixel of the rectangle is still white.
    bool IsWhite(const QRect& area) const;
    std::optional<QByteArray> Encode() const;

private:
    QImage m_image;
};

// PaintPicture, then the bytes through WriteAllOrNothing to path (raw bytes of the name).
PictureExportResult ExportPicture(const PicturePainter& painter, const PictureSettings& settings, const QByteArray& path);
// The canvas's PNG, written the same way.
PictureExportResult ExportPicture(const PngCanvas& canvas, const QByteArray& path);

} // namespace exporting
