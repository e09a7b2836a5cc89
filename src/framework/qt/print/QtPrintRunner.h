// The print pipeline on Qt: the printer dialog, print jobs on a QPrinter at a fixed
// 600 dpi, the print preview window and the printer setup. The runner keeps one
// printer, so what the user chose in setup or in the printer dialog carries over
// to later jobs and previews.
#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

#include "base/AfxTypes.h"

class CPrintInfo;
class CView;
class QPrinter;

class QtPrintRunner {
public:
    // Device units per inch of every job, whatever the printer: the views' print
    // mapping is fixed in device units.
    static constexpr int kPrinterDpi = 600;

    // parent: the window the dialogs and the preview belong to (may be set later).
    explicit QtPrintRunner(QWidget* parent = nullptr);
    ~QtPrintRunner();
    QtPrintRunner(const QtPrintRunner&) = delete;
    QtPrintRunner& operator=(const QtPrintRunner&) = delete;

    void SetParent(QWidget* parent) { m_pParent = parent; }
    QPrinter& Printer() { return *m_pPrinter; }

    // DoPreparePrinting: the printer dialog for a print job (a preview or a direct
    // print uses the printer as it is). FALSE when the user cancels.
    BOOL PreparePrinting(CView& view, CPrintInfo* pInfo);
    // OnFilePrint: prepare, then OnBeginPrinting, OnPrint for each page, OnEndPrinting.
    void Print(CView& view);
    // OnFilePrintPreview: the same pages in the preview window until it is closed.
    void Preview(CView& view);
    // OnFilePrintSetup: chooses the printer and its settings for later jobs.
    // FALSE when the user cancels; the printer then stays as it was.
    BOOL PrintSetup();

    // Test seams: stand-ins for the printer dialog and the setup dialog, given the
    // runner's printer. Empty functions bring back the real dialogs.
    using PrintDialogFn = std::function<BOOL(QPrinter& printer, CPrintInfo* pInfo)>;
    using SetupDialogFn = std::function<BOOL(QPrinter& printer)>;
    void SetPrintDialog(PrintDialogFn dialog) { m_printDialog = std::move(dialog); }
    void SetSetupDialog(SetupDialogFn dialog) { m_setupDialog = std::move(dialog); }

private:
    enum class JobResult { Done, NotStarted, Failed };
    // Draws the whole job on printer (the real one or the preview's): NotStarted when the
    // printer cannot be opened, Failed when the job could not be finished.
    JobResult RunJob(CView& view, CPrintInfo& info, QPrinter& printer);
    // A job to a file: drawn into memory, then the application writes it (all or nothing
    // where the program says so), so that a failed write leaves no cut file.
    void PrintToFile(CView& view, CPrintInfo& info, const QString& path);
    BOOL RunPrintDialog(CPrintInfo* pInfo);
    QWidget* DialogParent() const;

    std::unique_ptr<QPrinter> m_pPrinter;
    QPointer<QWidget> m_pParent;
    PrintDialogFn m_printDialog;
    SetupDialogFn m_setupDialog;
};
