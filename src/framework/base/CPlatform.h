// Everything the framework asks of the window system, in one interface: message boxes,
// modal dialogs, the file dialog, printing and printer setup, the end of the message
// loop, frame windows, per-user settings, debug traces and the keyboard's lock states.
// The application receives its platform once (CWinApp::SetPlatform); the framework
// reaches it through AfxGetPlatform(). Every default is the behaviour without a window
// system: nothing is shown, dialogs cannot be created, settings stay in memory.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "base/AfxTypes.h"
#include "base/CString.h"

class CDialog;
class CFileDialog;
class CFrameWnd;
class CFrameWndHost;
class CPrintInfo;
class CSettingsStore;
class CView;
class CWinApp;

class CPlatform {
public:
    CPlatform() = default;
    // Takes itself away from the applications that have it.
    virtual ~CPlatform();
    CPlatform(const CPlatform&) = delete;
    CPlatform& operator=(const CPlatform&) = delete;

    // A modal message with one OK button; the default writes it to standard error.
    virtual int MessageBox(const CString& text);
    // Builds dlg from its template and runs it: IDOK, IDCANCEL, or -1 (the default:
    // it cannot be created).
    virtual int RunModalDialog(CDialog& dlg);
    // The open/save dialog: IDOK with the path set, or IDCANCEL (the default).
    virtual int RunFileDialog(CFileDialog& dlg);

    // The printer dialog of a print job (a preview asks for none); FALSE cancels (the default).
    virtual BOOL PreparePrinting(CView& view, CPrintInfo* pInfo);
    // Prints or previews the view's pages; the default does nothing.
    virtual void RunPrintJob(CView& view, BOOL bPreview);
    // Chooses the printer for later jobs; FALSE when cancelled (the default).
    virtual BOOL PrintSetup();

    // Ends the running message loop with nExitCode; the default has none to end.
    virtual void PostQuitMessage(int nExitCode);
    // The window of a frame; nullptr (the default): the frame works but nothing is shown.
    virtual std::unique_ptr<CFrameWndHost> CreateFrameHost(CFrameWnd& frame, UINT nIDResource);
    // The settings of application kept under organization; the default keeps them in memory.
    virtual std::unique_ptr<CSettingsStore> OpenSettings(const CString& organization, const CString& application);

    // A debug trace; the default writes it to standard error in diagnostic builds.
    virtual void Trace(const char* text);
    // Whether the key behind indicator nIndicatorID (kana, caps, num, scroll lock) is
    // on; nullopt (the default) when the window system does not tell.
    virtual std::optional<bool> GetIndicatorState(UINT nIndicatorID);

private:
    friend class CWinApp;
    std::vector<CWinApp*> m_apps;  // the applications that have this platform
};

// The current application's platform, or the one without a window system.
CPlatform& AfxGetPlatform();
