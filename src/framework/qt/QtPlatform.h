// The framework's platform on Qt: frame windows as QtMainWindows, dialogs built from
// their templates, the file dialog, message boxes, the print pipeline and printer
// setup, settings on QSettings, the end of the event loop, the X11 lock-key states,
// and Qt's own translations for the program's locale.
#pragma once

#include <QPointer>
#include <QTranslator>

#include "base/CPlatform.h"
#include "qt/print/QtPrintRunner.h"

class QCoreApplication;
class QWidget;

class QtPlatform : public CPlatform {
public:
    explicit QtPlatform(QCoreApplication& qapp);
    ~QtPlatform() override;

    // The main window exists: dialogs, print jobs and the preview belong to it.
    void AttachMainWindow(CFrameWnd* mainWnd);

    QtPrintRunner& PrintRunner() { return m_printRunner; }
    bool HasTranslations() const { return m_bTranslations; }

    int MessageBox(const CString& text) override;
    int RunModalDialog(CDialog& dlg) override;
    int RunFileDialog(CFileDialog& dlg) override;
    BOOL PreparePrinting(CView& view, CPrintInfo* pInfo) override;
    void RunPrintJob(CView& view, BOOL bPreview) override;
    BOOL PrintSetup() override;
    void PostQuitMessage(int nExitCode) override;
    std::unique_ptr<CFrameWndHost> CreateFrameHost(CFrameWnd& frame, UINT nIDResource) override;
    std::unique_ptr<CSettingsStore> OpenSettings(const CString& organization, const CString& application) override;
    std::optional<bool> GetIndicatorState(UINT nIndicatorID) override;

private:
    // The main window once there is one, else the active window at the time.
    QWidget* DialogOwner() const;

    QCoreApplication& m_qapp;
    QTranslator m_qtTranslator;
    bool m_bTranslations = false;
    QtPrintRunner m_printRunner;
    QPointer<QWidget> m_pMainWindow;
};
