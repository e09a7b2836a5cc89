// The application object: one per program, constructed before the entry code runs.
// It holds the document templates, the per-user settings with the recent-file list,
// the main window, and the handlers of the framework's new, open, printer-setup and
// exit commands.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/CCmdTarget.h"
#include "base/CString.h"

class CCommandLineInfo;
class CSingleDocTemplate;
class CDocument;
class CFrameWnd;
class CPlatform;
class CRecentFileList;
class CSettingsStore;

class CWinApp : public CCmdTarget {
public:
    DECLARE_DYNAMIC(CWinApp)

    // Without a name the application title comes from the string table (57344).
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The window system the application runs on, received once from the entry code
    // (tests give theirs); nullptr: none. The platform must outlive its use here or
    // be destroyed first, which takes it away again.
    void SetPlatform(CPlatform* pPlatform);
    CPlatform* GetPlatform() const { return m_pPlatform; }
    // The platform, or the one without a window system.
    CPlatform& Platform() const { return m_pPlatform != nullptr ? *m_pPlatform : Headless(); }
    static CPlatform& Headless();

    // TRUE runs the message loop, FALSE ends the program.
    virtual BOOL InitInstance();
    // Closes what is still open; the result is the program's exit status.
    virtual int ExitInstance();

    // The arguments after the program name, as the entry code received them.
    void SetCommandLine(int argc, char** argv);

    const CString& GetAppName() const;
    const CString& GetProfileName() const { return m_strProfileName; }

    // Keeps the settings under organisation lpszRegistryKey, application = the app title.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr) const;
    CSettingsStore& GetSettingsStore() const;

    void AddToRecentFileList(LPCTSTR lpszPathName);
    const CRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }

    // Takes ownership of the template.
    void AddDocTemplate(CSingleDocTemplate* pTemplate);
    CSingleDocTemplate* GetFirstDocTemplate() const { return m_templates.empty() ? nullptr : m_templates.front().get(); }
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    void CloseAllDocuments();

    void ParseCommandLine(CCommandLineInfo& rCmdInfo) const;
    // FALSE when the command could not be carried out (no main window, or the file
    // named on the command line could not be opened).
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    BOOL Enable3dControls() { return TRUE; }  // the window system draws its controls in 3-D anyway

    // The finished bytes of a print job to a file, to be written to path. Returns what to
    // tell the user when the file was not written, empty when it was. The default writes
    // path directly; a program gives its own rules (all or nothing, refusals).
    virtual CString WritePrintedFile(const CString& path, const std::string& bytes);
    // What to tell the user when a print job to path failed with errno error.
    virtual CString PrintFileFailedText(const CString& path, int error);

    // ---- Commands ----
    void OnFileNew();
    void OnFileOpen();
    void OnFilePrintSetup();
    void OnAppExit();

    CFrameWnd* m_pMainWnd = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    mutable CString m_strAppName;
    CWinApp* m_pPreviousApp;
    CPlatform* m_pPlatform = nullptr;
    CString m_strRegistryKey;
    CString m_strProfileName;
    std::vector<std::string> m_args;
    std::vector<std::unique_ptr<CSingleDocTemplate>> m_templates;
    mutable std::unique_ptr<CSettingsStore> m_pSettings;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;
};

CWinApp* AfxGetApp();
// ActiveX control containment: nothing to enable on this framework.
inline void AfxEnableControlContainer() {}

// Ends the message loop with nExitCode, as the platform does it.
void AfxPostQuitMessage(int nExitCode);
