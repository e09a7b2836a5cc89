#include "cli/SpectrogramOutput.h"

#include <QFileInfo>
#include <cmath>

#include "cli/CliCommon.h"
#include "cli/PictureOutput.h"
#include "export/AllOrNothingWriter.h"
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
    SpectrogramPictureSettings settings;
    settings.width = size.width();
    settings.height = size.height();
    settings.lowDb = options.lowDb;
    settings.highDb = options.highDb;
    settings.topHz = topHz;
    settings.lowHz = lowHz;
    settings.logFrequency = options.logFrequency;
    settings.title = QFileInfo(options.file).fileName().toStdString();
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

} // namespace cli
