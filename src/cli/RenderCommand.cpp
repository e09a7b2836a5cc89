// sonalyx-cli render: the view's own OnDraw (or OnPrint) into a PNG, SVG or PDF.
#include <QByteArray>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSize>
#include <QSvgGenerator>
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "framework/CDC.h"
#include "framework/CPrintInfo.h"
#include "framework/qt/paint/QtPainterSurface.h"

namespace cli {

namespace {

enum class Format { Png, Svg, Pdf };

// What holds the whole drawing: on screen the plot and its labels end near (630, 290);
// on paper the same scaled by the print mapping (5.5 across, 7 down).
constexpr QSize kScreenSize(640, 300);
constexpr QSize kPrintSize(640 * 11 / 2, 300 * 7);
constexpr int kPrinterDpi = 600;
constexpr int kMaxSide = 20000;

std::optional<Format> FormatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "png")
        return Format::Png;
    if (suffix == "svg")
        return Format::Svg;
    if (suffix == "pdf")
        return Format::Pdf;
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

std::optional<double> ParseNumber(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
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

bool Write(Format format, QSaveFile& file, CSonalyxView& view, bool printLayout, const QSize& size)
{
    switch (format) {
    case Format::Png: {
        QImage image(size, QImage::Format_RGB32);
        if (image.isNull())
            return false;
        if (!PaintOn(image, view, printLayout, size))
            return false;
        return image.save(&file, "PNG");
    }
    case Format::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setResolution(printLayout ? kPrinterDpi : 96);
        svg.setTitle("Sonalyx");
        return PaintOn(svg, view, printLayout, size);
    }
    case Format::Pdf: {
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

int RunRender(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Draws the window's picture of a WAVE file into a PNG, SVG or PDF.");
    parser.addPositionalArgument("FILE", "WAVE file (omit with --idle)");
    parser.addOption({{"o", "output"}, "Output file OUT; .png, .svg or .pdf.", "OUT"});
    parser.addOption({"window", "Window KIND (0..5 or a name; default rectangle).", "KIND", "0"});
    parser.addOption({"pos", "Frame position, PERCENT 0..100 (default 20).", "PERCENT", "20"});
    parser.addOption({"freq-max", "Frequency full scale in Hz (default: the sample rate).", "HZ"});
    parser.addOption({"db-max", "Spectrum range in dB (default 160).", "DB"});
    parser.addOption({"print-layout", "PNG and SVG too as the printed page (print mapping and font)."});
    parser.addOption({"size", "Image size in pixels, WxH (PNG and SVG).", "WxH"});
    parser.addOption({"idle", "The screen before any file is loaded; no FILE."});
    if (!ParseOrReport(parser, args))
        return kUsageError;

    const QStringList files = parser.positionalArguments();
    const bool idle = parser.isSet("idle");
    if (idle ? !files.isEmpty() : files.size() != 1) {
        PrintError(idle ? "render: --idle takes no FILE" : "render: give exactly one FILE (or --idle)");
        return kUsageError;
    }
    if (!parser.isSet("output")) {
        PrintError("render: give the output file with -o OUT");
        return kUsageError;
    }
    const QString out = parser.value("output");
    const std::optional<Format> format = FormatOf(out);
    if (!format) {
        PrintError("render: OUT must end in .png, .svg or .pdf, not '" + out + "'");
        return kUsageError;
    }
    const std::optional<int> kind = ParseWindowKind(parser.value("window"));
    if (!kind) {
        PrintError("render: unknown window kind '" + parser.value("window") + "'");
        return kUsageError;
    }
    const std::optional<int> pos = ParsePercent(parser.value("pos"));
    if (!pos) {
        PrintError("render: PERCENT must be an integer from 0 to 100, not '" + parser.value("pos") + "'");
        return kUsageError;
    }
    std::optional<double> freqMaxHz;
    if (parser.isSet("freq-max") && !(freqMaxHz = ParseNumber(parser.value("freq-max")))) {
        PrintError("render: --freq-max takes a number, not '" + parser.value("freq-max") + "'");
        return kUsageError;
    }
    std::optional<double> dbMax;
    if (parser.isSet("db-max") && !(dbMax = ParseNumber(parser.value("db-max")))) {
        PrintError("render: --db-max takes a number, not '" + parser.value("db-max") + "'");
        return kUsageError;
    }
    const bool printLayout = parser.isSet("print-layout");
    QSize size = printLayout ? kPrintSize : kScreenSize;
    if (parser.isSet("size")) {
        if (*format == Format::Pdf) {
            PrintError("render: --size is for PNG and SVG; a PDF is one A4 page");
            return kUsageError;
        }
        const std::optional<QSize> parsed = ParseSize(parser.value("size"));
        if (!parsed) {
            PrintError(QString("render: --size takes WxH, each 1..%1, not '").arg(kMaxSide) + parser.value("size") + "'");
            return kUsageError;
        }
        size = *parsed;
    }

    CSonalyxView view;
    if (!idle) {
        if (!LoadOrReport(view, files.front()))
            return kFileError;
        if (freqMaxHz)
            view.m_dFreqMax = *freqMaxHz;
        if (dbMax)
            view.m_dDbMax = *dbMax;
    }
    view.m_nWinType = *kind;
    view.m_nFftPos = *pos;

    // Fonts and painting need a QGuiApplication; no display is needed or used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuietenRuntimeDirWarning();
    static int argc = 1;
    static char arg0[] = "sonalyx-cli";
    static char* argv[] = {arg0, nullptr};
    std::unique_ptr<QGuiApplication> app;
    if (QCoreApplication::instance() == nullptr)
        app = std::make_unique<QGuiApplication>(argc, argv);

    // Written beside OUT and renamed over it only once complete.
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly)) {
        PrintError(out + ": " + file.errorString());
        return kFileError;
    }
    if (!Write(*format, file, view, printLayout, size)) {
        file.cancelWriting();
        PrintError(out + ": the image could not be written");
        return kFileError;
    }
    if (!file.commit()) {
        PrintError(out + ": " + file.errorString());
        return kFileError;
    }
    return kOk;
}

} // namespace cli
