/*
 * Keeps track of the current application object and connects its platform, settings, document
 * templates and commands. Free functions reach the platform through that object, or through a
 * windowless one when there is none. Settings are opened on first use and dropped whenever the
 * platform or registry key changes, so both should be set before the recent-file list is loaded.
 * New and open requests, from a command or the command line, end at the first template. Print
 * output is written here too, with failures returned as text for the user.
 */
#include "docview/CWinApp.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "base/AfxStrings.h"
#include "base/CPlatform.h"
#include "docview/CCommandLineInfo.h"
#include "docview/CSingleDocTemplate.h"
#include "dialog/CFileDialog.h"
#include "docview/CFrameWnd.h"
#include "docview/CRecentFileList.h"
#include "docview/CSettingsStore.h"
#include "base/AfxRes.h"

namespace {
// The newest application object; the framework's one way to its platform.
constinit CWinApp* g_pCurrentApp = nullptr;

constexpr const char* kRecentFileSection = "Recent File List";
} // namespace

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

CWinApp* AfxGetApp() { return g_pCurrentApp; }

CPlatform& AfxGetPlatform()
{
    return g_pCurrentApp != nullptr ? g_pCurrentApp->Platform() : CWinApp::Headless();
}

void AfxPostQuitMessage(int nExitCode) { AfxGetPlatform().PostQuitMessage(nExitCode); }

// The newest application object is the current one; a test's own object gives the
// place back when it goes.
CWinApp::CWinApp(LPCTSTR lpszAppName) : m_strAppName(lpszAppName), m_pPreviousApp(g_pCurrentApp) { g_pCurrentApp = this; }

CWinApp::~CWinApp()
{
    // Documents and frames close while the platform is still attached. Detaching then removes this
    // object from the platform's list, which would otherwise keep a dangling pointer.
    CloseAllDocuments();
    SetPlatform(nullptr);
    if (g_pCurrentApp == this)
        g_pCurrentApp = m_pPreviousApp;
}

CPlatform& CWinApp::Headless()
{
    static CPlatform headless;
    return headless;
}

void CWinApp::SetPlatform(CPlatform* pPlatform)
{
    // Setting the same platform again must not reach the reset below, which would discard the open
    // settings store.
    if (pPlatform == m_pPlatform)
        return;
    if (m_pPlatform != nullptr)
        std::erase(m_pPlatform->m_apps, this);
    m_pPlatform = pPlatform;
    if (m_pPlatform != nullptr)
        m_pPlatform->m_apps.push_back(this);
    // A store the old platform opened is not kept: the settings come from the new one.
    m_pSettings.reset();
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance()
{
    CloseAllDocuments();
    return 0;
}

void CWinApp::SetCommandLine(int argc, char** argv)
{
    m_args.clear();
    // Index 0 is the program name. The strings are copied, so argv need not outlive this call.
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr)
            m_args.emplace_back(argv[i]);
}

const CString& CWinApp::GetAppName() const
{
    // The title is loaded on first request, not in the constructor, which runs before the entry
    // code. An empty result is not remembered as final: the next call tries again.
    if (m_strAppName.IsEmpty())
        AfxLoadString(AFX_IDS_APP_TITLE, m_strAppName);
    return m_strAppName;
}

// ---- Settings ----

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    m_strRegistryKey = lpszRegistryKey;
    m_strProfileName = GetAppName();
    // The next access opens a store under the new names. A recent-file list that is already loaded
    // is not read again, so this call belongs before LoadStdProfileSettings.
    m_pSettings.reset();
}

CSettingsStore& CWinApp::GetSettingsStore() const
{
    if (!m_pSettings)
        m_pSettings = Platform().OpenSettings(m_strRegistryKey, m_strProfileName);
    // When the platform supplies no store, one in memory takes over, so callers always get a
    // usable object. The returned reference is valid only until SetPlatform or SetRegistryKey
    // drops the store.
    if (!m_pSettings)
        m_pSettings = std::make_unique<CMemorySettingsStore>();
    return *m_pSettings;
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    // Zero switches the list off; AddToRecentFileList then does nothing.
    if (nMaxMRU == 0) {
        m_pRecentFileList.reset();
        return;
    }
    m_pRecentFileList = std::make_unique<CRecentFileList>(kRecentFileSection, static_cast<int>(nMaxMRU));
    m_pRecentFileList->ReadList(GetSettingsStore());
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) const
{
    return GetSettingsStore().GetString(lpszSection, lpszEntry, lpszDefault);
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName)
{
    if (!m_pRecentFileList || lpszPathName == nullptr)
        return;
    m_pRecentFileList->Add(lpszPathName);
    // Written at once: a program that is killed keeps its list.
    m_pRecentFileList->WriteList(GetSettingsStore());
}

// ---- Documents ----

void CWinApp::AddDocTemplate(CSingleDocTemplate* pTemplate)
{
    if (pTemplate != nullptr)
        m_templates.emplace_back(pTemplate);
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName)
{
    // Only the first template opens documents; further ones take part only in CloseAllDocuments.
    CSingleDocTemplate* tmpl = GetFirstDocTemplate();
    return tmpl != nullptr ? tmpl->OpenDocumentFile(lpszFileName) : nullptr;
}

void CWinApp::CloseAllDocuments()
{
    for (auto& tmpl : m_templates)
        tmpl->CloseAllDocuments();
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) const
{
    bool bOptionsEnded = false;
    for (std::size_t i = 0; i < m_args.size(); ++i) {
        const char* arg = m_args[i].c_str();
        const BOOL bLast = i + 1 == m_args.size() ? TRUE : FALSE;
        if (!bOptionsEnded && std::strcmp(arg, "--") == 0) {
            bOptionsEnded = true;
            continue;
        }
        // On this system "/" starts a path, so only "-" marks a flag.
        const bool bValue = rCmdInfo.ExpectsValue() && arg[1] != '-';
        // A lone "-" is passed on as an ordinary argument. So is "-5" when the parser expects a
        // value, but "--x" still counts as a flag there. After "--" nothing is a flag any more.
        if (!bOptionsEnded && !bValue && arg[0] == '-' && arg[1] != '\0') {
            // One or two dashes are stripped, so "-p" and "--p" both reach the parser as "p".
            const char* flag = arg + (arg[1] == '-' ? 2 : 1);
            rCmdInfo.ParseParam(flag, TRUE, bLast);
        } else {
            rCmdInfo.ParseParam(arg, FALSE, bLast);
        }
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // The message map is asked first, so a derived class can handle the command itself. This
        // class maps only the exit command, hence the direct call as fallback.
        if (!OnCmdMsg(ID_FILE_NEW))
            OnFileNew();
        // OnFileNew returns nothing, so the existence of a main window stands for success.
        return m_pMainWnd != nullptr ? TRUE : FALSE;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName.GetString()) != nullptr ? TRUE : FALSE;
    case CCommandLineInfo::FileNothing:
        return TRUE;
    }
    return FALSE;
}

// ---- Commands ----

void CWinApp::OnFileNew()
{
    if (CSingleDocTemplate* tmpl = GetFirstDocTemplate())
        tmpl->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    // The document string names no file type, so every file is offered.
    const CString filter = AfxLoadString(AFX_IDS_ALLFILTER);
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, filter.GetString(), m_pMainWnd);
    if (dlg.DoModal() != IDOK)
        return;
    const CString path = dlg.GetPathName();
    if (!path.IsEmpty())
        OpenDocumentFile(path.GetString());
}

void CWinApp::OnFilePrintSetup() { Platform().PrintSetup(); }

void CWinApp::OnAppExit()
{
    if (m_pMainWnd != nullptr)
        m_pMainWnd->OnClose();
}

CString CWinApp::WritePrintedFile(const CString& path, const std::string& bytes)
{
    // The file is written in place: existing content is gone once the open succeeds. The umask
    // narrows the 0666 permissions.
    const int fd = ::open(path.GetString(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    int error = fd < 0 ? errno : 0;
    // write may accept only part of the data: if it takes 4096 of 10000 bytes, the next call
    // starts at offset 4096 with 5904 left. An interrupted call is repeated from the same offset.
    // Empty input skips the loop and leaves an empty file.
    for (std::size_t done = 0; error == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n > 0)
            done += static_cast<std::size_t>(n);
    }
    // close can be the first call to report a failed write, so its result counts too, but it does
    // not replace an earlier error.
    if (fd >= 0 && ::close(fd) != 0 && error == 0)
        error = errno;
    return error == 0 ? CString() : PrintFileFailedText(path, error);
}

CString CWinApp::PrintFileFailedText(const CString& path, int error)
{
    return CString(AfxLoadString(AFX_IDP_FAILED_TO_START_PRINT).str() + "\n" + path.str() + "\n" +
                   std::strerror(error));
}
