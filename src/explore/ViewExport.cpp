#include "explore/ViewExport.h"

#include <cerrno>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include "dialog/AfxMessageBox.h"
#include "dialog/CFileDialog.h"
#include "analysis/SampleFullScale.h"
#include "docview/CSettingsStore.h"
#include "docview/CWinApp.h"
#include "export/AverageSpectrumCsv.h"
#include "export/AllOrNothingWriter.h"
#include "export/PictureExport.h"
#include "export/SpectrumCsv.h"
#include "explore/ViewPictureExport.h"
#include "res/ExploreTexts.h"
#include "res/MessageTable.h"
#include "view/SonalyxView.h"

namespace ViewExport {
namespace {

constexpr const char* kSettingsSection = "Save";
constexpr const char* kFolderEntry = "Folder";

// The folder of the last save while it exists, else the loaded file's; empty for none.
QString StartFolder(const CSonalyxView& view)
{
    if (const CWinApp* app = AfxGetApp()) {
        const QString last = QString::fromUtf8(app->GetSettingsStore().GetString(kSettingsSection, kFolderEntry, "").GetString());
        if (!last.isEmpty() && QFileInfo(last).isDir())
            return last;
    }
    if (!view.m_strLoadedPath.empty())
        return QFileInfo(QFile::decodeName(QByteArray::fromStdString(view.m_strLoadedPath))).absolutePath();
    return {};
}

void RememberFolder(const CString& path)
{
    if (CWinApp* app = AfxGetApp()) {
        const QString folder = QFileInfo(QFile::decodeName(QByteArray::fromStdString(path.str()))).absolutePath();
        app->GetSettingsStore().WriteString(kSettingsSection, kFolderEntry, CString(folder.toStdString()));
    }
}

// The name the user chose, or nothing when the dialog was cancelled. The dialog opens
// in the folder of the last save, else beside the loaded file.
std::optional<CString> AskForName(const CSonalyxView& view, const char* defExt, const char* initialName,
                                  const char* filter)
{
    const QString folder = StartFolder(view);
    const std::string initial =
        folder.isEmpty() ? std::string(initialName) : QFile::encodeName(QDir(folder).filePath(QString::fromUtf8(initialName))).toStdString();
    CFileDialog dlg(FALSE, defExt, initial.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, nullptr);
    if (dlg.DoModal() != IDOK || dlg.GetPathName().IsEmpty())
        return std::nullopt;
    return dlg.GetPathName();
}

// A save over the loaded recording (its name, a link or a hard link to it) would lose
// it: refused, as sonalyx-cli refuses an OUT that is its input. The message, or empty.
std::string LoadedRecordingRefusal(const CSonalyxView* view, const std::string& path)
{
    if (view == nullptr || !view->m_bLoaded || view->m_strLoadedPath.empty() ||
        !exporting::IsSameFile(QByteArray::fromStdString(view->m_strLoadedPath), QByteArray::fromStdString(path)))
        return "";
    return path + texts::kLoadedRecordingRefused;
}

bool RefuseLoadedRecording(const CSonalyxView& view, const CString& path)
{
    const std::string refusal = LoadedRecordingRefusal(&view, path.str());
    if (refusal.empty())
        return false;
    AfxMessageBox(CString(refusal));
    return true;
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
    const std::optional<CString> path = AskForName(view, "png", "spectrum.png", texts::kPictureFilter);
    if (!path)
        return false;
    if (RefuseLoadedRecording(view, *path))
        return false;
    const QByteArray name = QByteArray::fromStdString(path->str());
    const std::optional<exporting::PictureFormat> format = exporting::PictureFormatOf(QString::fromLocal8Bit(name));
    if (!format) {
        AfxMessageBox(CString(path->str() + texts::kNotAPictureName));
        return false;
    }
    // As sonalyx-cli render draws it without --size and --print-layout.
    exporting::PictureSettings settings;
    settings.format = *format;
    settings.printLayout = false;
    settings.size = exporting::DefaultPictureSize(exporting::kViewScreenSize, settings.printLayout);
    const exporting::PictureExportResult result = exporting::ExportPicture(view, settings, name);
    if (result.error == exporting::PictureExportError::Paint) {
        AfxMessageBox(CString(path->str() + texts::kPictureNotMade));
        return false;
    }
    if (!result) {
        AfxMessageBox(CString(WriteFailedText(path->str(), result.write)));
        return false;
    }
    RememberFolder(*path);
    return true;
}

bool SaveSpectrumCsv(CSonalyxView& view)
{
    if (!view.m_bLoaded)
        return false;
    // What the plot shows: the plain 256 bins, or the one-sided bins of the analysis
    // settings as sonalyx-cli spectrum writes them (none while an average is missing).
    std::optional<analysis::AveragedSpectrum> oneSided;
    if (view.ShowsLongAnalysis()) {
        oneSided = view.LongSpectrum();
        if (!oneSided)
            return false;
    }
    const std::optional<CString> path = AskForName(view, "csv", "spectrum.csv", texts::kCsvFilter);
    if (!path || RefuseLoadedRecording(view, *path))
        return false;
    const QByteArray csv =
        oneSided ? QByteArray::fromStdString(exporting::AverageSpectrumCsv(*oneSided, analysis::SampleFullScale(view.ShownSource().Facts())))
                 : exporting::SpectrumCsv(view);
    const exporting::FileWriteResult result = exporting::WriteAllOrNothing(QByteArray::fromStdString(path->str()), csv);
    if (!result) {
        AfxMessageBox(CString(WriteFailedText(path->str(), result)));
        return false;
    }
    RememberFolder(*path);
    return true;
}

std::string WritePrintedFile(const CSonalyxView* view, const std::string& path, const std::string& bytes)
{
    if (std::string refusal = LoadedRecordingRefusal(view, path); !refusal.empty())
        return refusal;
    const exporting::FileWriteResult result =
        exporting::WriteAllOrNothing(QByteArray::fromStdString(path), QByteArray::fromStdString(bytes));
    return result ? std::string() : WriteFailedText(path, result);
}

} // namespace ViewExport
