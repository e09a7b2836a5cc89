#include "cli/SpectrogramOutput.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <cmath>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>

#include "cli/CliCommon.h"
#include "cli/PictureOutput.h"
#include "export/AllOrNothingWriter.h"
#include "analysis/OnCores.h"
#include "export/SpectrogramCsv.h"
#include "gdi/CDC.h"
#include "plot/SpectrogramPicture.h"
#include "res/MessageTable.h"

namespace cli {

namespace {

// On paper the picture spans the A4 page's width inside half-inch margins.
constexpr int kPrinterDpi = 600;  // a PDF's page, as the picture export makes it
constexpr int kPageMargin = kPrinterDpi / 2;
constexpr int kPageWidth = 4961 - 2 * kPageMargin;

SpectrogramPictureSettings SettingsOf(const SpectrogramOptions& options, double topHz, double lowHz)
{
    SpectrogramPictureSettings settings;
    settings.width = options.size.width();
    settings.height = options.size.height();
    settings.lowDb = options.lowDb;
    settings.highDb = options.highDb;
    settings.topHz = topHz;
    settings.lowHz = lowHz;
    settings.logFrequency = options.logFrequency;
    settings.title = QFileInfo(options.file).fileName().toStdString();
    return settings;
}

} // namespace

int WriteSpectrogramCsv(const analysis::SpectrogramColumns& columns, int rows,
                        const analysis::SpectrogramRowScale& rowScale, const QString& out)
{
    const QByteArray bytes = exporting::SpectrogramCsv(columns, rows, rowScale);
    const exporting::FileWriteResult written = exporting::WriteAllOrNothing(FileNameBytes(out), bytes);
    if (!written) {
        PrintFileError(out, QString::fromLocal8Bit(WriteFailureReason(written.error, MessageLanguage::English).c_str()));
        return kFileError;
    }
    return kOk;
}

int WriteSpectrogramPicture(const analysis::SpectrogramColumns& columns, const SpectrogramOptions& options,
                            double topHz, double lowHz)
{
    const QSize size = options.size;
    const SpectrogramPictureSettings settings = SettingsOf(options, topHz, lowHz);
    PictureRequest picture;
    picture.out = options.out;
    picture.settings.format = *options.format;
    picture.settings.size = size;
    return WritePicture(
        [&columns, &settings](CDC* pDC, bool printLayout) {
            if (printLayout) {
                // The same picture scaled onto the page, its fonts and pens with it.
                pDC->SetMapMode(MM_ANISOTROPIC);
                pDC->SetWindowExt(settings.width, settings.height);
                pDC->SetViewportOrg(kPageMargin, kPageMargin);
                pDC->SetViewportExt(kPageWidth, static_cast<int>(std::lround(static_cast<double>(kPageWidth) *
                                                                             settings.height / settings.width)));
            }
            SpectrogramPicture::Draw(*pDC, columns, settings);
        },
        picture);
}

bool PaintsBesideTheColumns(const SpectrogramOptions& options)
{
    // A batch paints its files on threads of its own, each on one core, under one application.
    // Under a memory limit the work keeps its order, so that a shortage is met where it is told.
    return !options.csv && options.format == exporting::PictureFormat::Png && !analysis::t_onOneCore &&
           analysis::WorkCores() > 1 && QCoreApplication::instance() == nullptr && !analysis::MemoryLimited();
}

int WriteSpectrogramPngBeside(const ColumnsComputation& compute, const analysis::SpectrogramColumns& stretch,
                              const SpectrogramOptions& options, double topHz, double lowHz)
{
    std::optional<analysis::SpectrogramResult> result;
    std::exception_ptr computeFailure;
    std::thread columns;
    try {
        columns = std::thread([&] {
            try {
                result = compute();
            } catch (...) {
                computeFailure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had (a process limit): the columns first, then the picture.
        result = compute();
        return result ? WriteSpectrogramPicture(result->columns, options, topHz, lowHz) : kFileError;
    }
    // The frame on white: where it leaves the plot white, the levels painted over it later
    // give the very pixels of the levels painted first and the frame over them.
    const SpectrogramPictureSettings settings = SettingsOf(options, topHz, lowHz);
    std::unique_ptr<QGuiApplication> app;
    std::unique_ptr<exporting::PngCanvas> canvas;
    bool framed = false;
    try {
        app = StartPictureApplication();
        QFontDatabase::families(QFontDatabase::Japanese);  // the font database, read once
        canvas = std::make_unique<exporting::PngCanvas>(options.size);
        framed = canvas->Paint([&](CDC* pDC, bool) { SpectrogramPicture::DrawFrame(*pDC, stretch, settings); });
        const RECT plot = SpectrogramPicture::LayoutFor(settings.width, settings.height).plot;
        framed = framed && canvas->IsWhite(QRect(plot.left, plot.top, plot.right - plot.left, plot.bottom - plot.top));
    } catch (...) {
        framed = false;  // the picture is made in one stroke once the columns are there
    }
    columns.join();
    if (computeFailure)
        std::rethrow_exception(computeFailure);
    if (!result)
        return kFileError;
    if (!framed)
        return WriteSpectrogramPicture(result->columns, options, topHz, lowHz);
    if (!canvas->Paint([&](CDC* pDC, bool) { SpectrogramPicture::DrawPlotLevels(*pDC, result->columns, settings); }))
        return WriteSpectrogramPicture(result->columns, options, topHz, lowHz);
    WarnWithoutJapaneseFont();
    return WritePicture(*canvas, options.out);
}

} // namespace cli
