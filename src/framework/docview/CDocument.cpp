/*
 * Checks a path before loading and passes title changes on to the template. OnOpenDocument opens
 * the file only to test it, closes it again, then calls Serialize with a loading archive that
 * carries no file; its failures go through OpenFailedMessage to a message box. SetPathName also
 * sets the title, and SetTitle notifies the template when one is attached.
 */
#include "docview/CDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/AfxRes.h"
#include "base/AfxStrings.h"
#include "dialog/AfxMessageBox.h"
#include "docview/CArchive.h"
#include "docview/CSingleDocTemplate.h"
#include "docview/CWinApp.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

namespace {
// Not an errno: the reason given for a path that names a FIFO, a device or a socket.
constexpr int EFTYPE_NOT_REGULAR = -1;
} // namespace

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName = CString();
    return TRUE;
}

CString CDocument::OpenFailedMessage(const char* path, int errorNumber)
{
    UINT nReason;
    switch (errorNumber) {
    case ENOENT:
    case ENOTDIR:
        nReason = AFX_IDS_FILE_NOT_FOUND;
        break;
    case EACCES:
    case EPERM:
        nReason = AFX_IDS_FILE_ACCESS_DENIED;
        break;
    case EISDIR:
        nReason = AFX_IDS_FILE_IS_FOLDER;
        break;
    case EFTYPE_NOT_REGULAR:
        nReason = AFX_IDS_FILE_NOT_REGULAR;
        break;
    default:
        nReason = AFX_IDS_FILE_UNREADABLE;
        break;
    }
    return AfxFormatString(AFX_IDP_FAILED_TO_OPEN_DOC, {CString(path), AfxLoadString(nReason)});
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName)
{
    if (lpszPathName == nullptr) {
        AfxMessageBox(OpenFailedMessage(lpszPathName, ENOENT));
        return FALSE;
    }
    // Non-blocking, so that a FIFO without a writer cannot hang the start-up; a document
    // is a regular file, never a directory, FIFO or device.
    const int fd = ::open(lpszPathName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        AfxMessageBox(OpenFailedMessage(lpszPathName, errno));
        return FALSE;
    }
    struct stat st {};
    const int statResult = ::fstat(fd, &st);
    // Saved before the close, which may overwrite errno.
    const int statError = errno;
    ::close(fd);
    if (statResult != 0 || !S_ISREG(st.st_mode)) {
        const int reason = statResult != 0 ? statError : S_ISDIR(st.st_mode) ? EISDIR : EFTYPE_NOT_REGULAR;
        AfxMessageBox(OpenFailedMessage(lpszPathName, reason));
        return FALSE;
    }
    // The old contents go only after the file has passed the checks, so a refused path leaves the
    // document unchanged.
    DeleteContents();
    {
        CArchive ar(CArchive::load);
        Serialize(ar);
    }
    return TRUE;
}

void CDocument::Serialize(CArchive&) {}

void CDocument::SetPathName(const CString& path, BOOL bAddToMRU)
{
    std::error_code ec;
    // Relative paths are resolved against the current directory; if that fails, the path is used
    // as given. With the directory /tmp, "docs/../b.txt" is stored as "/tmp/b.txt" and the title
    // becomes "b.txt". The normalization works on the text alone and follows no symbolic links.
    std::filesystem::path full = std::filesystem::absolute(path.str(), ec);
    if (ec)
        full = path.str();
    m_strPathName = full.lexically_normal().string();
    SetTitle(full.filename().string());
    if (bAddToMRU)
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName.GetString());
}

void CDocument::SetTitle(const CString& title)
{
    m_strTitle = title;
    if (m_pDocTemplate != nullptr)
        m_pDocTemplate->OnDocumentTitleChanged(*this);
}
