#include "qt/print/QtPrintRunner.h"

#include <algorithm>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include "base/AfxRes.h"
#include "base/AfxStrings.h"
#include "dialog/AfxMessageBox.h"
#include "gdi/CDC.h"
#include "docview/CPrintInfo.h"
#include "docview/CView.h"
#include "qt/print/QtPrintPreviewDialog.h"
#include "qt/paint/QtPainterSurface.h"

namespace {

// Every job is laid out in 600 dpi device units. A printer chosen in a dialog may
// come back with its own resolution, so the job asks for ours again at its start.
void UseJobResolution(QPrinter& printer) { printer.setResolution(QtPrintRunner::kPrinterDpi); }

CString StartFailedText(const QPrinter& printer)
{
    QString text = QString::fromUtf8(AfxLoadString(AFX_IDP_FAILED_TO_START_PRINT).GetString());
    if (!printer.outputFileName().isEmpty())
        text += QLatin1Char('\n') + printer.outputFileName();
    else if (!printer.printerName().isEmpty())
        text += QLatin1Char('\n') + printer.printerName();
    return CString(text.toStdString());
}

} // namespace

QtPrintRunner::QtPrintRunner(QWidget* parent)
    : m_pPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)), m_pParent(parent)
{
    UseJobResolution(*m_pPrinter);
}

QtPrintRunner::~QtPrintRunner() = default;

QWidget* QtPrintRunner::DialogParent() const
{
    if (m_pParent)
        return m_pParent.data();
    return QApplication::activeWindow();
}

BOOL QtPrintRunner::PreparePrinting(CView&, CPrintInfo* pInfo)
{
    if (!pInfo)
        return FALSE;
    pInfo->m_pPrinterHandle = m_pPrinter.get();
    if (pInfo->m_bPreview || pInfo->m_bDirect)
        return TRUE;
    if (m_printDialog)
        return m_printDialog(*m_pPrinter, pInfo);
    return RunPrintDialog(pInfo);
}

BOOL QtPrintRunner::RunPrintDialog(CPrintInfo* pInfo)
{
    QPrintDialog dialog(m_pPrinter.get(), DialogParent());
    dialog.setWindowTitle(QString::fromUtf8(AfxLoadString(AFX_IDS_PRINT_CAPTION).GetString()));
    // The job is the view's whole page range; a file is one of the destinations.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(static_cast<int>(pInfo->GetMinPage()), static_cast<int>(pInfo->GetMaxPage()));
    return dialog.exec() == QDialog::Accepted ? TRUE : FALSE;
}

bool QtPrintRunner::RunJob(CView& view, CPrintInfo& info, QPrinter& printer)
{
    UseJobResolution(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;

    QtPainterSurface surface(painter);
    CDC dc(&surface);
    view.OnBeginPrinting(&dc, &info);
    const UINT first = info.GetMinPage();
    const UINT last = std::max(first, info.GetMaxPage());
    for (UINT page = first;; ++page) {
        if (page != first)
            printer.newPage();
        info.m_nCurPage = page;
        view.OnPrint(&dc, &info);
        if (page == last)
            break;
    }
    view.OnEndPrinting(&dc, &info);
    painter.end();
    return true;
}

void QtPrintRunner::Print(CView& view)
{
    CPrintInfo info;
    if (!view.OnPreparePrinting(&info))
        return;
    if (!RunJob(view, info, *m_pPrinter))
        AfxMessageBox(StartFailedText(*m_pPrinter));
}

void QtPrintRunner::Preview(CView& view)
{
    CPrintInfo info;
    info.m_bPreview = TRUE;
    if (!view.OnPreparePrinting(&info))
        return;

    bool openFailed = false;
    QtPrintPreviewDialog dialog(
        m_pPrinter.get(),
        [&](QPrinter* target) {
            CPrintInfo pageInfo = info;
            if (!RunJob(view, pageInfo, *target))
                openFailed = true;
        },
        DialogParent());
    dialog.exec();
    if (openFailed)
        AfxMessageBox(StartFailedText(*m_pPrinter));
    // The preview's print control closes the preview, then prints as the menu does.
    else if (dialog.PrintRequested())
        view.OnFilePrint();
}

BOOL QtPrintRunner::PrintSetup()
{
    if (m_setupDialog)
        return m_setupDialog(*m_pPrinter);

    // Paper, orientation and margins for later jobs. Nothing is printed here, so it is
    // the page setup, not the printer dialog, which would ask about its output file.
    QPageSetupDialog dialog(m_pPrinter.get(), DialogParent());
    dialog.setWindowTitle(QString::fromUtf8(AfxLoadString(AFX_IDS_PRINTSETUP_CAPTION).GetString()));
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QString::fromUtf8(AfxLoadString(AFX_IDS_OK_BUTTON).GetString()));
    }
    return dialog.exec() == QDialog::Accepted ? TRUE : FALSE;
}
