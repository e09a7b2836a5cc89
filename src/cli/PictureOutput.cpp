/*
 * Turns the output options of a command line into a checked request and writes the painted picture
 * to its file. ReadPictureOptions builds the request, CheckOutputIsNotInput compares its path with
 * the input before a command writes anything, and WritePicture paints, exports and turns the
 * outcome into an exit code. The font lookup and the painting need a Qt application, so the
 * painter's WritePicture creates one first and keeps it until the export has returned.
 */
#include "cli/PictureOutput.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <mutex>
#include <QRegularExpression>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/CliCommon.h"
#include "export/AllOrNothingWriter.h"
#include "res/MessageTable.h"

namespace cli {

namespace {

constexpr int kMaxSide = 20000;

// The offscreen platform asks for a runtime directory it never uses; without a
// desktop session Qt warns about it on every run, which scripts need not see.
void QuietenRuntimeDirWarning()
{
    // Once: a second handler would take the first as its previous and call itself.
    static std::once_flag once;
    std::call_once(once, [] {
    static QtMessageHandler previous = nullptr;
    // Qt takes a plain function pointer here, so the lambda captures nothing; it reaches the
    // earlier handler because previous is static.
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && text.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set"))
            return;
        // Other messages must still come through: they go to the earlier handler, or formatted to
        // stderr when there was none.
        if (previous)
            previous(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    });
    });
}

QString WriteFailureText(const exporting::FileWriteResult& result)
{
    return QString::fromLocal8Bit(WriteFailureReason(result.error, MessageLanguage::English).c_str());
}

int Reported(const exporting::PictureExportResult& result, const QString& out)
{
    // A paint and a write failure give the same exit code and differ only in the printed reason.
    switch (result.error) {
    case exporting::PictureExportError::None:
        return kOk;
    case exporting::PictureExportError::Paint:
        PrintFileError(out, "the picture could not be made");
        return kFileError;
    case exporting::PictureExportError::Write:
        PrintFileError(out, WriteFailureText(result.write));
        return kFileError;
    }
    // Reached only by a value outside the enumerators; it counts as a failure so that it cannot
    // pass for a written file.
    return kFileError;
}

} // namespace

// The captions and the idle text are Japanese; without such a font they come out as boxes.
void WarnWithoutJapaneseFont()
{
    // The font database needs a running QGuiApplication, so call this after
    // StartPictureApplication. It only warns; the picture is still made.
    if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        PrintError("warning: no font with Japanese glyphs was found, the picture's Japanese texts will show as "
                   "boxes (install fonts-ipafont-gothic)");
}

std::optional<QSize> ParseSize(const QString& text, int minSide, int maxSide)
{
    // Spaces around the numbers and either case of x are accepted, so " 800 X 600 " gives 800x600.
    // Six digits at most keep each side within int, so toInt cannot overflow below.
    static const QRegularExpression re("^\\s*(\\d{1,6})\\s*[xX]\\s*(\\d{1,6})\\s*$");
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int w = m.captured(1).toInt();
    const int h = m.captured(2).toInt();
    // Both limits are inclusive; with minSide 1, "0x600" matches the pattern but is turned down
    // here.
    if (w < minSide || h < minSide || w > maxSide || h > maxSide)
        return std::nullopt;
    return QSize(w, h);
}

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
    // The format follows from the file name alone, and is settled first because the check of
    // --size depends on it.
    const std::optional<exporting::PictureFormat> format = exporting::PictureFormatOf(request.out);
    if (!format) {
        PrintError(name + ": OUT must end in .png, .svg or .pdf, not '" + request.out + "'");
        return std::nullopt;
    }
    exporting::PictureSettings& settings = request.settings;
    settings.format = *format;
    settings.printLayout = parser.isSet("print-layout");
    // The default depends on the layout, so printLayout must be set before this line; an explicit
    // --size then replaces it as given, without the print mapping.
    settings.size = exporting::DefaultPictureSize(screenSize, settings.printLayout);
    if (parser.isSet("size")) {
        if (settings.format == exporting::PictureFormat::Pdf) {
            PrintError(name + ": --size is for PNG and SVG; a PDF is one A4 page");
            return std::nullopt;
        }
        const std::optional<QSize> parsed = ParseSize(parser.value("size"), 1, kMaxSide);
        if (!parsed) {
            PrintError(name + QString(": --size takes WxH, each 1..%1, not '").arg(kMaxSide) + parser.value("size") +
                       "'");
            return std::nullopt;
        }
        settings.size = *parsed;
    }
    return request;
}

bool CheckOutputIsNotInput(const QString& input, const PictureRequest& request)
{
    // Compares the files rather than the spelling of the paths. Call it before writing, while the
    // input is still whole.
    if (!exporting::IsSameFile(FileNameBytes(input), FileNameBytes(request.out)))
        return true;
    PrintFileError(request.out, "is the input file; refusing to overwrite it");
    return false;
}

std::unique_ptr<QGuiApplication> StartPictureApplication()
{
    // Fonts and painting need a QGuiApplication; no display is needed or used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QuietenRuntimeDirWarning();
    // QGuiApplication keeps references to argc and argv for its whole life, and it outlives this
    // function, so both are static.
    static int argc = 1;
    static char arg0[] = "sonalyx-cli";
    static char* argv[] = {arg0, nullptr};
    // Qt allows one application object per process; null here means the caller uses the existing
    // one and owns nothing.
    if (QCoreApplication::instance() != nullptr)
        return nullptr;
    return std::make_unique<QGuiApplication>(argc, argv);
}

int WritePicture(const exporting::PicturePainter& painter, const PictureRequest& request)
{
    // Held in a named variable so that the application lives through the font check and the
    // export, and ends on return if it was created here.
    const std::unique_ptr<QGuiApplication> app = StartPictureApplication();
    WarnWithoutJapaneseFont();

    return Reported(exporting::ExportPicture(painter, request.settings, FileNameBytes(request.out)), request.out);
}

int WritePicture(const exporting::PngCanvas& canvas, const QString& out)
{
    // Unlike the overload above, this one neither starts an application nor checks for fonts.
    return Reported(exporting::ExportPicture(canvas, FileNameBytes(out)), out);
}

} // namespace cli
