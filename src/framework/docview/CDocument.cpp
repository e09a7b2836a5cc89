#include "docview/CDocument.h"

#include <cerrno>
#include <cstdio>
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
    default:
        nReason = AFX_IDS_FILE_UNREADABLE;
        break;
    }
    return AfxFormatString(AFX_IDP_FAILED_TO_OPEN_DOC, {CString(path), AfxLoadString(nReason)});
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName)
{
    // fopen accepts a directory for reading on Linux; a document is never one.
    std::error_code ec;
    if (lpszPathName != nullptr && std::filesystem::is_directory(lpszPathName, ec)) {
        AfxMessageBox(OpenFailedMessage(lpszPathName, EISDIR));
        return FALSE;
    }
    errno = 0;
    std::FILE* fp = lpszPathName != nullptr ? std::fopen(lpszPathName, "rb") : nullptr;
    if (fp == nullptr) {
        AfxMessageBox(OpenFailedMessage(lpszPathName, lpszPathName != nullptr ? errno : ENOENT));
        return FALSE;
    }
    DeleteContents();
    {
        CArchive ar(CArchive::load);
        Serialize(ar);
    }
    std::fclose(fp);
    return TRUE;
}

void CDocument::Serialize(CArchive&) {}

void CDocument::SetPathName(const CString& path, BOOL bAddToMRU)
{
    std::error_code ec;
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
