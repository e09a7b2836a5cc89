#include "app/Sonalyx.h"

#include "app/MainFrm.h"
#include "app/SonalyxCommandLineInfo.h"
#include "view/SonalyxDoc.h"
#include "dialog/AfxMessageBox.h"
#include "docview/CSingleDocTemplate.h"
#include "explore/AttachViewExplorer.h"
#include "explore/ViewExport.h"
#include "res/ExploreTexts.h"
#include "res/Messages.h"
#include "res/resource.h"
#include "view/SonalyxView.h"

BEGIN_MESSAGE_MAP(CSonalyxApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
END_MESSAGE_MAP()

CSonalyxApp theApp;

BOOL CSonalyxApp::InitInstance()
{
    AfxEnableControlContainer();
    Enable3dControls();

    SetRegistryKey("Local AppWizard-Generated Applications");
    LoadStdProfileSettings(4);

    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CSonalyxDoc), RUNTIME_CLASS(CMainFrame),
                                          RUNTIME_CLASS(CSonalyxView)));

    CSonalyxCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;
    // A command line that opens nothing leaves no window to show.
    if (m_pMainWnd == nullptr)
        return FALSE;
    // Keys, wheel, drop and context menu on the view, beside its menus.
    AttachViewExplorer(*m_pMainWnd);

    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();

    if (cmdInfo.m_bLoadMissingFile)
        AfxMessageBox(texts::kLoadWithoutFile);
    else if (!cmdInfo.m_strLoadFile.IsEmpty())
        LoadStartupWave(cmdInfo.m_strLoadFile);
    return TRUE;
}

CSonalyxView* CSonalyxApp::GetMainView() const
{
    return m_pMainWnd != nullptr ? dynamic_cast<CSonalyxView*>(m_pMainWnd->GetActiveView()) : nullptr;
}

void CSonalyxApp::LoadStartupWave(const CString& path)
{
    CSonalyxView* view = GetMainView();
    if (view == nullptr)
        return;
    // Unlike the menu's load, a file named on the command line that cannot be opened is
    // reported too: the user typed the name and would otherwise see no sign of it.
    view->LoadFileAndReport(path.GetString(), true);
    view->Changed();
}

CString CSonalyxApp::WritePrintedFile(const CString& path, const std::string& bytes)
{
    return CString(ViewExport::WritePrintedFile(GetMainView(), path.str(), bytes));
}

CString CSonalyxApp::PrintFileFailedText(const CString& path, int error)
{
    return CString(ViewExport::WriteFailedText(path.str(), {exporting::FileWriteStep::Write, error}));
}

void CSonalyxApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

void CAboutDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }
