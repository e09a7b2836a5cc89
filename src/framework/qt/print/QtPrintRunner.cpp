#include "qt/print/QtPrintRunner.h"

#include <algorithm>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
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
#include "docview/CWinApp.h"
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

// Whether a job to path can begin: its folder exists and path is no folder. What else
// keeps the file from being written is told once the job is drawn.
bool OutputFileReachable(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) == 0)
        return !S_ISDIR(st.st_mode);
    if (errno != ENOENT)
        return false;
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
    return ::stat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// All of a file descriptor's bytes from its start; false when they cannot be read.
bool ReadWhole(int fd, std::string& bytes)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Qt does not report a failed write of its PDF; a cut one fails the check of its trailer:
// "startxref", the offset of the cross-reference table Qt counted, "%%EOF".
bool PdfComplete(const std::string& bytes)
{
    const std::size_t start = bytes.rfind("startxref");
    if (start == std::string::npos || bytes.find("%%EOF", start) == std::string::npos)
        return false;
    std::size_t at = start + 9;
    while (at < bytes.size() && (bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == ' '))
        ++at;
    std::size_t offset = 0;
    bool digits = false;
    for (; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; ++at, digits = true)
        offset = offset * 10 + static_cast<std::size_t>(bytes[at] - '0');
    return digits && offset < bytes.size() && bytes.compare(offset, 4, "xref") == 0;
}

// Why the job in the memory file was cut: a write one byte further meets the same limit.
int WhyCut(int fd, std::size_t size)
{
    if (::pwrite(fd, "", 1, static_cast<off_t>(size)) < 0)
        return errno;
    return EIO;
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

QtPrintRunner::JobResult QtPrintRunner::RunJob(CView& view, CPrintInfo& info, QPrinter& printer)
{
    UseJobResolution(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return JobResult::NotStarted;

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
    return painter.end() ? JobResult::Done : JobResult::Failed;
}

void QtPrintRunner::Print(CView& view)
{
    CPrintInfo info;
    if (!view.OnPreparePrinting(&info))
        return;
    const QString file = m_pPrinter->outputFileName();
    if (!file.isEmpty()) {
        PrintToFile(view, info, file);
        return;
    }
    if (RunJob(view, info, *m_pPrinter) != JobResult::Done)
        AfxMessageBox(StartFailedText(*m_pPrinter));
}

void QtPrintRunner::PrintToFile(CView& view, CPrintInfo& info, const QString& path)
{
    if (!OutputFileReachable(path)) {
        AfxMessageBox(StartFailedText(*m_pPrinter));
        return;
    }
    // Qt writes the job to a file in memory, reached by its /proc name.
    const int memory = ::memfd_create("sonalyx-print", MFD_CLOEXEC);
    if (memory < 0) {
        AfxMessageBox(StartFailedText(*m_pPrinter));
        return;
    }
    m_pPrinter->setOutputFileName(QStringLiteral("/proc/self/fd/%1").arg(memory));
    const bool pdf = m_pPrinter->outputFormat() == QPrinter::PdfFormat;
    const JobResult result = RunJob(view, info, *m_pPrinter);
    m_pPrinter->setOutputFileName(path);  // the dialogs show the user's name again
    std::string bytes;
    const bool read = result == JobResult::Done && ReadWhole(memory, bytes);
    const int cutBy = read && pdf && !PdfComplete(bytes) ? WhyCut(memory, bytes.size()) : 0;
    ::close(memory);
    CWinApp* app = AfxGetApp();
    if (!read || app == nullptr) {
        AfxMessageBox(StartFailedText(*m_pPrinter));
        return;
    }
    const CString name(QFile::encodeName(path).toStdString());
    const CString failure = cutBy != 0 ? app->PrintFileFailedText(name, cutBy) : app->WritePrintedFile(name, bytes);
    if (!failure.IsEmpty())
        AfxMessageBox(failure);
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
            if (RunJob(view, pageInfo, *target) != JobResult::Done)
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
