/*
 * Connects the framework's global hooks to their Qt implementations in two steps. The constructor
 * sets factories and runners while no window exists yet, so dialogs start without a parent;
 * AttachMainWindow later supplies the frame's window to the dialog host and the print runner. As
 * the hooks are global, destroying one object clears them for the whole process.
 */
#include "qt/docview/QtApplicationServices.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>

#include "dialog/AfxMessageBox.h"
#include "dialog/CFileDialog.h"
#include "docview/CFrameWnd.h"
#include "docview/CWinApp.h"
#include "qt/dialog/QtDialogHost.h"
#include "qt/dialog/QtFileDialogRunner.h"
#include "qt/docview/QtFrameHost.h"
#include "qt/dialog/QtMessageBoxRunner.h"
#include "qt/docview/QtSettingsStore.h"

QtApplicationServices::QtApplicationServices(QCoreApplication& qapp) : m_qapp(qapp)
{
    // Qt's own dialogs (file, printer, message box buttons) speak the user's language.
    m_bTranslations = m_qtTranslator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                                          QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The destructor tests the same flag, so a translator that failed to load is neither installed
    // nor removed.
    if (m_bTranslations)
        m_qapp.installTranslator(&m_qtTranslator);

    InstallQtFrameHost();
    InstallQtDialogHost(nullptr);
    QtFileDialogRunner::Install();
    QtMessageBoxRunner::Install();
    QtSettingsStore::Install();
    m_printRunner.Install();
    // The lambda keeps this, so the hook has to be cleared before the object is gone; the
    // destructor's body does so while m_printRunner still exists.
    CWinApp::SetPrintSetupRunner([this] { m_printRunner.PrintSetup(); });
    // Only a running loop is ended: Qt would otherwise make every later loop, a modal
    // dialog's included, return at once.
    AfxSetQuitHandler([](int nExitCode) {
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(nExitCode);
    });
}

QtApplicationServices::~QtApplicationServices()
{
    AfxSetQuitHandler(nullptr);
    CWinApp::SetPrintSetupRunner(nullptr);
    CSettingsStore::SetFactory(nullptr);
    AfxSetMessageBoxRunner(nullptr);
    CFileDialog::SetRunner(nullptr);
    UninstallQtDialogHost();
    CFrameWnd::SetHostFactory(nullptr);
    if (m_bTranslations)
        m_qapp.removeTranslator(&m_qtTranslator);
}

void QtApplicationServices::AttachMainWindow(CFrameWnd* mainWnd)
{
    // Null for a frame that has no Qt host; the dialogs and the print runner then get no parent.
    QtMainWindow* window = QtFrameHost::WindowOf(mainWnd);
    m_printRunner.SetParent(window);
    InstallQtDialogHost(window);
}
