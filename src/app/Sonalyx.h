// The application object and the About box.
#pragma once

#include "dialog/CDialog.h"
#include "docview/CWinApp.h"

class CSonalyxView;

class CSonalyxApp : public CWinApp {
public:
    CSonalyxApp() = default;
    ~CSonalyxApp() override = default;

    BOOL InitInstance() override;
    // As the view's saves: all or nothing, never over the loaded recording.
    CString WritePrintedFile(const CString& path, const std::string& bytes) override;
    CString PrintFileFailedText(const CString& path, int error) override;

    void OnAppAbout();

    // The one view of the main window, or nullptr before start-up.
    CSonalyxView* GetMainView() const;

    DECLARE_MESSAGE_MAP()

private:
    // Reads the file of "--load" into the view; a refused file is shown to the user.
    void LoadStartupWave(const CString& path);
};

extern CSonalyxApp theApp;

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override = default;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};
