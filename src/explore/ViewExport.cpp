#include "explore/ViewExport.h"

#include <cerrno>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include "dialog/AfxMessageBox.h"
#include "dialog/CFileDialog.h"
#include "docview/CSettingsStore.h"
#include "docview/CWinApp.h"
#include "export/AllOrNothingWriter.h"
#include "export/PictureExport.h"
#include "export/SpectrumCsv.h"
#include "view/SonalyxView.h"

namespace ViewExport {
namespace {

constexpr const char* kPictureFilter = "PNG 画像|*.png|SVG 画像|*.svg|PDF|*.pdf||";
constexpr const char* kCsvFilter = "CSV|*.csv||";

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

std::string Reason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return "ディスクの空きが足りません。";
    case EACCES:
    case EPERM: return "書き込む権限がありません。";
    case ENOENT:
    case ENOTDIR: return "フォルダーがありません。";
    case EROFS: return "読み取り専用の場所です。";
    case EISDIR: return "フォルダーには書き込めません。";
    case EFBIG: return "ファイルが大きすぎます。";
    default: return "エラー番号 " + std::to_string(error);
    }
}

} // namespace

std::string WriteFailedText(const std::string& path, const exporting::FileWriteResult& result)
{
    return path + "\nに書き込めません。" + Reason(result.error);
}

bool SavePicture(CSonalyxView& view)
{
    const std::optional<CString> path = AskForName(view, "png", "spectrum.png", kPictureFilter);
    if (!path)
        return false;
    const QByteArray name = QByteArray::fromStdString(path->str());
    const std::optional<exporting::PictureFormat> format = exporting::PictureFormatOf(QString::fromLocal8Bit(name));
    if (!format) {
        AfxMessageBox(CString(path->str() + "\nは .png、.svg、.pdf のどれでも終わっていません。"));
        return false;
    }
    // As sonalyx-cli render draws it without --size and --print-layout.
    exporting::PictureSettings settings;
    settings.format = *format;
    settings.printLayout = false;
    settings.size = exporting::DefaultPictureSize(exporting::kViewScreenSize, settings.printLayout);
    const exporting::PictureExportResult result = exporting::ExportPicture(view, settings, name);
    if (result.error == exporting::PictureExportError::Paint) {
        AfxMessageBox(CString(path->str() + "\nの画像を作れませんでした。"));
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
    const std::optional<CString> path = AskForName(view, "csv", "spectrum.csv", kCsvFilter);
    if (!path)
        return false;
    const exporting::FileWriteResult result =
        exporting::WriteAllOrNothing(QByteArray::fromStdString(path->str()), exporting::SpectrumCsv(view));
    if (!result) {
        AfxMessageBox(CString(WriteFailedText(path->str(), result)));
        return false;
    }
    RememberFolder(*path);
    return true;
}

} // namespace ViewExport
