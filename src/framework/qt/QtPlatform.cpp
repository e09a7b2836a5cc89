#include "qt/QtPlatform.h"

#include <cstdio>

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>

#include "base/AfxRes.h"
#include "base/AfxResources.h"
#include "base/AfxStrings.h"
#include "dialog/CDialog.h"
#include "qt/bars/QtKeyIndicators.h"
#include "qt/dialog/QtDialogHost.h"
#include "qt/dialog/QtFileDialogRunner.h"
#include "qt/dialog/QtMessageBoxRunner.h"
#include "qt/docview/QtFrameHost.h"
#include "qt/docview/QtSettingsStore.h"

namespace {

bool HasConfigHome()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME").startsWith(u'/') || !qEnvironmentVariableIsEmpty("HOME");
}

} // namespace

QtPlatform::QtPlatform(QCoreApplication& qapp) : m_qapp(qapp)
{
    // Qt's own dialogs (file, printer, message box buttons) speak the program's language,
    // whatever the user's locale; a program that names none gets the user's. Without
    // Qt's translation they stay English.
    const CString uiLocale = AfxLoadString(AFX_IDS_UI_LOCALE);
    const QLocale locale = uiLocale.IsEmpty() ? QLocale() : QLocale(QString::fromUtf8(uiLocale.GetString()));
    m_bTranslations = m_qtTranslator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                          QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (m_bTranslations)
        m_qapp.installTranslator(&m_qtTranslator);
}

QtPlatform::~QtPlatform()
{
    if (m_bTranslations)
        m_qapp.removeTranslator(&m_qtTranslator);
}

void QtPlatform::AttachMainWindow(CFrameWnd* mainWnd)
{
    QtMainWindow* window = QtFrameHost::WindowOf(mainWnd);
    m_pMainWindow = window;
    m_printRunner.SetParent(window);
}

QWidget* QtPlatform::DialogOwner() const
{
    return m_pMainWindow ? m_pMainWindow.data() : QApplication::activeWindow();
}

int QtPlatform::MessageBox(const CString& text) { return QtMessageBoxRunner::Run(text); }

int QtPlatform::RunModalDialog(CDialog& dlg)
{
    const DialogTemplateResource* tmpl = AfxGetResources().FindDialog(dlg.GetTemplateID());
    if (tmpl == nullptr)
        return -1;
    QtDialogHost host(dlg, *tmpl, DialogOwner());
    return host.Exec();
}

int QtPlatform::RunFileDialog(CFileDialog& dlg) { return QtFileDialogRunner::Run(dlg); }

BOOL QtPlatform::PreparePrinting(CView& view, CPrintInfo* pInfo) { return m_printRunner.PreparePrinting(view, pInfo); }

void QtPlatform::RunPrintJob(CView& view, BOOL bPreview)
{
    if (bPreview)
        m_printRunner.Preview(view);
    else
        m_printRunner.Print(view);
}

BOOL QtPlatform::PrintSetup() { return m_printRunner.PrintSetup(); }

void QtPlatform::PostQuitMessage(int nExitCode)
{
    // Only a running loop is ended: Qt would otherwise make every later loop, a modal
    // dialog's included, return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(nExitCode);
}

std::unique_ptr<CFrameWndHost> QtPlatform::CreateFrameHost(CFrameWnd& frame, UINT nIDResource)
{
    return std::make_unique<QtFrameHost>(frame, nIDResource);
}

std::unique_ptr<CSettingsStore> QtPlatform::OpenSettings(const CString& organization, const CString& application)
{
    // Without a registry key the settings stay in memory, as nothing names where to keep
    // them; without a home (HOME unset or empty, no XDG_CONFIG_HOME) too, since Qt would
    // put the file under "/".
    if (organization.IsEmpty() || !HasConfigHome())
        return CPlatform::OpenSettings(organization, application);
    // A FIFO or device in place of the file would hold the start-up inside Qt's open.
    if (const QString irregular = QtSettingsStore::IrregularFile(organization, application); !irregular.isEmpty()) {
        std::fprintf(stderr, "%s: %s is not a regular file; the settings are kept in memory for this run\n",
                     qPrintable(QCoreApplication::applicationName()), QFile::encodeName(irregular).constData());
        return CPlatform::OpenSettings(organization, application);
    }
    return std::make_unique<QtSettingsStore>(organization, application);
}

std::optional<bool> QtPlatform::GetIndicatorState(UINT nIndicatorID) { return QtKeyIndicators::State(nIndicatorID); }
