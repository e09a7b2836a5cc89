#include "cli/PictureOutput.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgGenerator>
#include <cstdio>
#include <memory>

#include "cli/CliCommon.h"
#include "gdi/CDC.h"
#include "docview/CPrintInfo.h"
#include "qt/paint/QtPainterSurface.h"

namespace cli {

namespace {

constexpr int kPrinterDpi = 600;
constexpr int kMaxSide = 20000;

std::optional<PictureFormat> FormatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "png")
        return PictureFormat::Png;
    if (suffix == "svg")
        return PictureFormat::Svg;
    if (suffix == "pdf")
        return PictureFormat::Pdf;
    return std::nullopt;
}

std::optional<QSize> ParseSize(const QString& text)
{
    static const QRegularExpression re("^\\s*(\\d{1,6})\\s*[xX]\\s*(\\d{1,6})\\s*$");
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int w = m.captured(1).toInt();
    const int h = m.captured(2).toInt();
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        return std::nullopt;
    return QSize(w, h);
}

// The very paint of the window, or the printed page with its mapping and font.
void Paint(CSonalyxView& view, QPainter& painter, bool printLayout)
{
    QtPainterSurface surface(painter);
    CDC dc(&surface);
    if (printLayout) {
        CPrintInfo info;
        view.OnPrint(&dc, &info);
    } else {
        view.OnDraw(&dc);
    }
}

// Paints into device (already open on file) and tells whether all went well.
bool PaintOn(QPaintDevice& device, CSonalyxView& view, bool printLayout, const QSize& whiteArea)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.fillRect(QRect(QPoint(0, 0), whiteArea), Qt::white);
    Paint(view, painter, printLayout);
    return painter.end();
}

bool Write(PictureFormat format, QSaveFile& file, CSonalyxView& view, bool printLayout, const QSize& size)
{
    switch (format) {
    case PictureFormat::Png: {
        QImage image(size, QImage::Format_RGB32);
        if (image.isNull())
            return false;
        if (!PaintOn(image, view, printLayout, size))
            return false;
        return image.save(&file, "PNG");
    }
    case PictureFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setResolution(printLayout ? kPrinterDpi : 96);
        svg.setTitle("Sonalyx");
        return PaintOn(svg, view, printLayout, size);
    }
    case PictureFormat::Pdf: {
        // One A4 page at the printer's resolution, painted through OnPrint.
        QPdfWriter pdf(&file);
        pdf.setResolution(kPrinterDpi);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageOrientation(QPageLayout::Portrait);
        pdf.setTitle("Sonalyx");
        pdf.setCreator("sonalyx-cli");
        return PaintOn(pdf, view, true, QSize(pdf.width(), pdf.height()));
    }
    }
    return false;
}

// The offscreen platform asks for a runtime directory it never uses; without a
// desktop session Qt warns about it on every run, which scripts need not see.
void QuietenRuntimeDirWarning()
{
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && text.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set"))
            return;
        if (previous)
            previous(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    });
}

} // namespace

void AddPictureOptions(QCommandLineParser& parser)
{
    parser.addOption({{"o", "output"}, "Output file OUT; .png, .svg or .pdf.", "OUT"});
    parser.addOption({"print-layout", "PNG and SVG too as the printed page (print mapping and font)."});
    parser.addOption({"size", "Image size in pixels, WxH (PNG and SVG).", "WxH"});
}

std::optional<PictureRequest> ReadPictureOptions(const QCommandLineParser& parser, const char* command,
                                                 QSize screenSize)
{
    const QString name = QString::fromLatin1(command);
    if (!parser.isSet("output")) {
        PrintError(name + ": give the output file with -o OUT");
        return std::nullopt;
    }
    PictureRequest request;
    request.out = parser.value("output");
    const std::optional<PictureFormat> format = FormatOf(request.out);
    if (!format) {
        PrintError(name + ": OUT must end in .png, .svg or .pdf, not '" + request.out + "'");
        return std::nullopt;
    }
    request.format = *format;
    request.printLayout = parser.isSet("print-layout");
    const SIZE printed = CSonalyxView::PrintedExtent({screenSize.width(), screenSize.height()});
    request.size = request.printLayout ? QSize(printed.cx, printed.cy) : screenSize;
    if (parser.isSet("size")) {
        if (request.format == PictureFormat::Pdf) {
            PrintError(name + ": --size is for PNG and SVG; a PDF is one A4 page");
            return std::nullopt;
        }
        const std::optional<QSize> parsed = ParseSize(parser.value("size"));
        if (!parsed) {
            PrintError(name + QString(": --size takes WxH, each 1..%1, not '").arg(kMaxSide) + parser.value("size") +
                       "'");
            return std::nullopt;
        }
        request.size = *parsed;
    }
    return request;
}

int WritePicture(CSonalyxView& view, const PictureRequest& request)
{
    // Fonts and painting need a QGuiApplication; no display is needed or used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuietenRuntimeDirWarning();
    static int argc = 1;
    static char arg0[] = "sonalyx-cli";
    static char* argv[] = {arg0, nullptr};
    std::unique_ptr<QGuiApplication> app;
    if (QCoreApplication::instance() == nullptr)
        app = std::make_unique<QGuiApplication>(argc, argv);

    QSaveFile file(request.out);
    if (!file.open(QIODevice::WriteOnly)) {
        PrintError(request.out + ": " + file.errorString());
        return kFileError;
    }
    if (!Write(request.format, file, view, request.printLayout, request.size)) {
        file.cancelWriting();
        PrintError(request.out + ": the image could not be written");
        return kFileError;
    }
    if (!file.commit()) {
        PrintError(request.out + ": " + file.errorString());
        return kFileError;
    }
    return kOk;
}

} // namespace cli
