/*
 * Turns what the view currently shows into a file the user names. Both saves take the same path:
 * ask for a name, build the bytes, hand them to the export code, and report a failure in a message
 * box. They return true only after a write that succeeded. A cancelled dialog gives false without
 * a message, so a caller can't tell it from a failure by the result alone.
 */
#include "explore/ViewExport.h"

#include <cerrno>

#include <QByteArray>
#include <QString>

#include "dialog/AfxMessageBox.h"
#include "dialog/CFileDialog.h"
#include "analysis/SampleFullScale.h"
#include "export/AverageSpectrumCsv.h"
#include "export/AllOrNothingWriter.h"
#include "export/PictureExport.h"
#include "export/SpectrumCsv.h"
#include "res/ExploreTexts.h"
#include "res/MessageTable.h"
#include "view/SonalyxView.h"

namespace ViewExport {
namespace {

// The name the user chose, or nothing when the dialog was cancelled.
std::optional<CString> AskForName(const char* defExt, const char* initialName, const char* filter)
{
    // FALSE makes this a save dialog. OFN_OVERWRITEPROMPT has the dialog itself confirm replacing
    // an existing file, so the callers don't ask again.
    CFileDialog dlg(FALSE, defExt, initialName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, nullptr);
    // An empty path counts as a cancel, so callers never get an empty name.
    if (dlg.DoModal() != IDOK || dlg.GetPathName().IsEmpty())
        return std::nullopt;
    return dlg.GetPathName();
}

} // namespace

std::string WriteFailedText(const std::string& path, const exporting::FileWriteResult& result)
{
    // Only the error number reaches the text. The step in result is dropped, so a failed create
    // and a failed rename with the same errno read alike.
    return path + texts::kCannotWrite + WriteFailureReason(result.error, MessageLanguage::Japanese);
}

bool SavePicture(CSonalyxView& view)
{
    const std::optional<CString> path = AskForName("png", "spectrum.png", texts::kPictureFilter);
    if (!path)
        return false;
    const QByteArray name = QByteArray::fromStdString(path->str());
    // The decoded QString serves only to pick the format; the file is written under the undecoded
    // bytes in name.
    const std::optional<exporting::PictureFormat> format = exporting::PictureFormatOf(QString::fromLocal8Bit(name));
    if (!format) {
        AfxMessageBox(CString(path->str() + texts::kNotAPictureName));
        return false;
    }
    // As sonalyx-cli render draws it without --size and --print-layout.
    exporting::PictureSettings settings;
    settings.format = *format;
    settings.printLayout = false;
    // The default size depends on printLayout, so that field must be set first.
    settings.size = exporting::DefaultPictureSize(exporting::kViewScreenSize, settings.printLayout);
    const exporting::PictureExportResult result = exporting::ExportPicture(view, settings, name);
    // Tested before the general failure because a picture that could not be painted has no write
    // error to explain; the other failures take their reason from result.write.
    if (result.error == exporting::PictureExportError::Paint) {
        AfxMessageBox(CString(path->str() + texts::kPictureNotMade));
        return false;
    }
    if (!result) {
        AfxMessageBox(CString(WriteFailedText(path->str(), result.write)));
        return false;
    }
    return true;
}

bool SaveSpectrumCsv(CSonalyxView& view)
{
    if (!view.m_bLoaded)
        return false;
    // What the plot shows: the plain 256 bins, or the one-sided bins of the analysis
    // settings as sonalyx-cli spectrum writes them (none while an average is missing).
    std::optional<analysis::AveragedSpectrum> oneSided;
    // Checked before the dialog opens, so the user is not asked for a name when there is no
    // average to save. An empty oneSided after this block therefore means the plain bins.
    if (view.ShowsLongAnalysis()) {
        oneSided = view.LongSpectrum();
        if (!oneSided)
            return false;
    }
    const std::optional<CString> path = AskForName("csv", "spectrum.csv", texts::kCsvFilter);
    if (!path)
        return false;
    // The whole CSV is in memory before the writer touches the target. The averaged form also
    // needs the full scale of the source's sample format.
    const QByteArray csv =
        oneSided ? QByteArray::fromStdString(exporting::AverageSpectrumCsv(*oneSided, analysis::SampleFullScale(view.ShownSource().Facts())))
                 : exporting::SpectrumCsv(view);
    const exporting::FileWriteResult result = exporting::WriteAllOrNothing(QByteArray::fromStdString(path->str()), csv);
    if (!result) {
        AfxMessageBox(CString(WriteFailedText(path->str(), result)));
        return false;
    }
    return true;
}

} // namespace ViewExport
