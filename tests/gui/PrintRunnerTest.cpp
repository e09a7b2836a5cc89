// The print pipeline: hook order, cancel, PDF output, preview window, printer setup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "docview/CWinApp.h"
#include "qt/QtPlatform.h"
#include "gdi/CDC.h"
#include "gdi/CPen.h"
#include "docview/CPrintInfo.h"
#include "docview/CView.h"
#include "qt/print/QtPrintPreviewDialog.h"
#include "qt/print/QtPrintRunner.h"
#include "support/FakePlatform.h"
#include "WhenModal.h"
#include "support/WaveBuilder.h"
#include "view/SonalyxView.h"

namespace {

// Records the print hooks it is called through, and draws one red square in device units.
class RecordingView : public CView {
public:
    // OnDraw adds an entry here but none to infos or dcs, so the indices part after a page is
    // drawn. In a one-page job calls[4] is OnEndPrinting, while its info and device context are at
    // index 3.
    std::vector<std::string> calls;
    std::vector<CPrintInfo> infos;  // as each hook saw it
    // Kept for comparing identity; the contexts belong to the job and must not be used through
    // these pointers once it is over. Index 0 is null, as OnPreparePrinting gets no context.
    std::vector<CDC*> dcs;
    // Stays 0 unless OnBeginPrinting is reached with a printer handle.
    int printerDpi = 0;

    void OnDraw(CDC* pDC) override
    {
        calls.push_back("OnDraw");
        // The pen is a local object, so the old one has to be selected back before this returns;
        // otherwise the context would keep a destroyed pen. At 600 units per inch the stroke
        // starts one inch in and one inch down, and is one inch long.
        CPen red;
        red.CreatePen(PS_SOLID, 40, RGB(255, 0, 0));
        CPen* old = pDC->SelectObject(&red);
        pDC->MoveTo(600, 600);
        pDC->LineTo(1200, 600);
        pDC->SelectObject(old);
    }
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override
    {
        // Recorded before the dialog runs, so a cancelled job still shows this call. The return
        // value of DoPreparePrinting is what lets the job go on or stops it.
        Record("OnPreparePrinting", nullptr, pInfo);
        return DoPreparePrinting(pInfo);
    }
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override
    {
        Record("OnBeginPrinting", pDC, pInfo);
        if (auto* printer = static_cast<QPrinter*>(pInfo->m_pPrinterHandle))
            printerDpi = printer->resolution();
    }
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override
    {
        // Recorded before the base class runs, because CView::OnPrint calls OnDraw; this puts
        // "OnPrint:1" ahead of "OnDraw" in the list.
        Record("OnPrint:" + std::to_string(pInfo->m_nCurPage), pDC, pInfo);
        CView::OnPrint(pDC, pInfo);
    }
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override { Record("OnEndPrinting", pDC, pInfo); }

private:
    // Keeps infos and dcs in step by adding to both at once. The info is copied, since the
    // pipeline may go on changing the one object between hooks, and pInfo must therefore not be
    // null.
    void Record(std::string call, CDC* pDC, CPrintInfo* pInfo)
    {
        calls.push_back(std::move(call));
        infos.push_back(*pInfo);
        dcs.push_back(pDC);
    }
};

const std::vector<std::string> kOnePageJob = {"OnPreparePrinting", "OnBeginPrinting", "OnPrint:1", "OnDraw",
                                              "OnEndPrinting"};

QByteArray ReadAll(const std::string& path)
{
    // A file that cannot be opened reads as empty, so PdfPageCount gives 0 for a PDF that was not
    // written.
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Page objects of a PDF file ("/Type /Page", not the "/Type /Pages" tree).
int PdfPageCount(const std::string& path)
{
    // The lookahead rejects a following "s", so "/Type /Pages" is not counted, while "\\s*" also
    // accepts "/Type/Page" without a space. Reading the file as Latin-1 turns each byte into one
    // character, so binary streams between the objects do no harm.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return static_cast<int>(QString::fromLatin1(ReadAll(path)).count(page));
}

// The first page rendered to an image at dpi; null when poppler's pdftoppm is missing or fails.
QImage RenderPdf(const std::string& path, int dpi)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        return {};
    // With -singlefile the tool adds just ".png" to the prefix: "job.pdf" is rendered to
    // "job.pdf.page.png", next to the PDF.
    const QString prefix = QString::fromStdString(path) + QStringLiteral(".page");
    QProcess p;
    p.start(tool, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                   QString::fromStdString(path), prefix});
    // waitForFinished is also false when the program did not start, so that case ends in a null
    // image too.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QImage(prefix + QStringLiteral(".png"));
}

// Leaves some room for colour conversion in rendering: pure (255, 0, 0) passes, but an edge pixel
// blended half with white, about (255, 128, 128), does not.
bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90; }

// The bounding box of the red pixels; empty when there are none.
QRect RedBounds(const QImage& image)
{
    // A default QRect is null, and uniting it with another gives that other one, so the first red
    // pixel needs no special case. Red pixels at (5, 7) and (9, 7) give a box 5 wide and 1 high.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (IsRed(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Wires the application to a fake platform that wraps the real Qt one. Jobs then run through the
// real print runner, while reported messages can be read from a list and the dialogs can be
// replaced test by test. The order of the members matters: platform is built on qtPlatform, and
// runner and messages are references into those two.
class PrintRunnerTest : public ::testing::Test {
protected:
    void SetUp() override { app.SetPlatform(&platform); }

    // Replaces the printer dialog by one that sends the job to a PDF file.
    void PrintDialogWritesPdf(const std::string& path)
    {
        // The path is captured by value, because the runner keeps this function and calls it after
        // the helper has returned. Returning TRUE stands for the user pressing the dialog's print
        // button.
        runner.SetPrintDialog([this, path](QPrinter& printer, CPrintInfo*) {
            ++printDialogs;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(path));
            return TRUE;
        });
    }

    test::TempDir dir;
    QtPlatform qtPlatform{*qApp};
    test::FakePlatform platform{&qtPlatform};
    CWinApp app;
    QtPrintRunner& runner = qtPlatform.PrintRunner();
    std::vector<std::string>& messages = platform.messages;
    // Counts calls of the dialog installed by PrintDialogWritesPdf; the dialogs other tests
    // install leave it at 0.
    int printDialogs = 0;
};

TEST_F(PrintRunnerTest, PrintRunsTheHooksInOrderForOnePageAt600Dpi)
{
    const std::string pdf = dir.file("job.pdf");
    PrintDialogWritesPdf(pdf);
    RecordingView view;
    view.OnFilePrint();

    EXPECT_EQ(view.calls, kOnePageJob);
    EXPECT_EQ(view.printerDpi, QtPrintRunner::kPrinterDpi);
    // One device context serves the whole job, and the job is no preview.
    EXPECT_NE(view.dcs[1], nullptr);
    // Indices 1, 2 and 3 are OnBeginPrinting, OnPrint and OnEndPrinting.
    EXPECT_EQ(view.dcs[1], view.dcs[2]);
    EXPECT_EQ(view.dcs[2], view.dcs[3]);
    for (const CPrintInfo& info : view.infos)
        EXPECT_FALSE(info.m_bPreview);
    EXPECT_EQ(PdfPageCount(pdf), 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PrintRunnerTest, CancelledPrinterDialogStopsBeforeAnythingIsDrawn)
{
    runner.SetPrintDialog([](QPrinter&, CPrintInfo*) { return FALSE; });
    RecordingView view;
    view.OnFilePrint();
    // OnEndPrinting is missing on purpose: it pairs with OnBeginPrinting, which a cancelled job
    // does not reach. A cancel is the user's choice, so it is not reported either.
    EXPECT_EQ(view.calls, std::vector<std::string>{"OnPreparePrinting"});
    EXPECT_TRUE(messages.empty());
}

TEST_F(PrintRunnerTest, RealPrinterDialogIsShownAndItsCancelStopsTheJob)
{
    bool shown = false;
    // Set up before OnFilePrint, which does not return until the modal dialog is closed. No
    // replacement dialog is installed here, so the runner shows its own.
    test::WhenModal<QPrintDialog> user([&](QPrintDialog* dialog) {
        shown = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("印刷"));
        // The dialog must edit the runner's own printer, or the choices made in it would not reach
        // the job.
        EXPECT_EQ(dialog->printer(), &runner.Printer());
        dialog->reject();
    });
    RecordingView view;
    view.OnFilePrint();
    // Without this flag the test could pass with no dialog at all, as the checks inside the
    // handler would simply not run.
    EXPECT_TRUE(shown);
    EXPECT_EQ(view.calls, std::vector<std::string>{"OnPreparePrinting"});
}

TEST_F(PrintRunnerTest, PrinterThatCannotOpenIsReportedAndNothingIsDrawn)
{
    // The directory does not exist, so the printer is accepted in the dialog but fails to open its
    // output file.
    const std::string pdf = dir.file("no-such-dir/job.pdf");
    PrintDialogWritesPdf(pdf);
    RecordingView view;
    view.OnFilePrint();
    // The printer has to be opened before OnBeginPrinting, so that a failure leaves the view with
    // no begin to match with an end.
    EXPECT_EQ(view.calls, std::vector<std::string>{"OnPreparePrinting"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("印刷を開始できませんでした。"), std::string::npos);
    // The message has to name the output file, so the user can tell what could not be written.
    EXPECT_NE(messages[0].find(pdf), std::string::npos);
}

TEST_F(PrintRunnerTest, PrintedPdfIsOnePageWithTheSpectrumTraceInsideThePlot)
{
    test::TempFile wave(test::ToneWave16(44100, 1, 8192, {{1000.0, 8000.0}, {5000.0, 2000.0}}));
    CSonalyxView view;
    ASSERT_TRUE(view.LoadWave(wave.path().c_str()).ok());

    const std::string pdf = dir.file("spectrum.pdf");
    PrintDialogWritesPdf(pdf);
    view.OnFilePrint();
    EXPECT_EQ(printDialogs, 1);
    ASSERT_EQ(PdfPageCount(pdf), 1);

    // Enough to find the trace, with far fewer pixels to scan than at the printer's 600 dpi.
    constexpr int kDpi = 100;
    const QImage page = RenderPdf(pdf, kDpi);
    ASSERT_FALSE(page.isNull()) << "pdftoppm (poppler-utils, see scripts/install-deps) did not render the page";
    // The plot spans logical x 60..570 and y 100..260; printed at 5.5 and 7 device
    // units per logical unit from the printable area's corner, at 600 dpi.
    const QRectF printable = runner.Printer().pageLayout().paintRectPixels(QtPrintRunner::kPrinterDpi);
    // Turns device units, counted from the printable corner at 600 per inch, into pixels of the
    // rendered page. The plot's left edge is 60 * 5.5 = 330 units, or 55 pixels from that corner;
    // its right edge is 3135 units, or 522.5 pixels.
    auto toPage = [&](double deviceX, double deviceY) {
        return QPointF((printable.left() + deviceX) * kDpi / 600.0, (printable.top() + deviceY) * kDpi / 600.0);
    };
    const QRectF plot(toPage(60 * 5.5, 100 * 7.0), toPage(570 * 5.5, 260 * 7.0));
    const QRect red = RedBounds(page);
    ASSERT_FALSE(red.isEmpty()) << "no red trace on the page";
    // Two pixels of slack on each side take up the pen's width and the rounding to whole pixels.
    EXPECT_TRUE(plot.adjusted(-2, -2, 2, 2).contains(QRectF(red))) << "trace outside the plot";
    // Drawn across the whole frequency axis: a page at another resolution would shrink it.
    EXPECT_GT(red.width(), plot.width() * 0.9);
}

TEST_F(PrintRunnerTest, PreviewShowsThePageWithJapaneseControlsAndClosesBackToTheView)
{
    QWidget mainWindow;
    mainWindow.show();
    runner.SetParent(&mainWindow);
    RecordingView view;

    bool shown = false;
    test::WhenModal<QtPrintPreviewDialog> user([&](QtPrintPreviewDialog* preview) {
        shown = true;
        // Hovering and clicking below need a window that is really on screen, and a modal dialog
        // may not be exposed yet when the handler starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
        EXPECT_EQ(preview->PreviewWidget()->pageCount(), 1);
        EXPECT_EQ(preview->PrintButton()->text(), QStringLiteral("印刷(&P)..."));
        EXPECT_EQ(preview->CloseButton()->text(), QStringLiteral("閉じる(&C)"));
        EXPECT_EQ(preview->CloseButton()->statusTip(), QStringLiteral("印刷ﾌﾟﾚﾋﾞｭｰ ﾓｰﾄﾞの終わり"));
        EXPECT_EQ(preview->CloseButton()->toolTip(), QStringLiteral("ﾌﾟﾚﾋﾞｭｰのｷｬﾝｾﾙ"));
        // The message pane shows a hovered control's prompt, and the idle text after it.
        // (Moved through the window, as a real pointer is, so that enter and leave happen.)
        auto hover = [preview](QWidget* w) {
            // The event goes to the window and not to the widget, so the widget's centre is first
            // mapped to the dialog's coordinates.
            QTest::mouseMove(preview->windowHandle(), w->mapTo(preview, w->rect().center()));
        };
        hover(preview->CloseButton());
        EXPECT_EQ(preview->MessagePane()->text(), QStringLiteral("印刷ﾌﾟﾚﾋﾞｭｰ ﾓｰﾄﾞの終わり"));
        hover(preview->PreviewWidget());
        EXPECT_EQ(preview->MessagePane()->text(), QStringLiteral("ﾚﾃﾞｨ"));

        // The whole page is the smallest zoom: its control starts greyed.
        const qreal fit = preview->PreviewWidget()->zoomFactor();
        EXPECT_FALSE(preview->ZoomOutButton()->isEnabled());
        EXPECT_TRUE(preview->ZoomInButton()->isEnabled());
        // One step in and one step out must lead back to the starting zoom, with the zoom-out
        // control enabled just in between.
        QTest::mouseClick(preview->ZoomInButton(), Qt::LeftButton);
        EXPECT_GT(preview->PreviewWidget()->zoomFactor(), fit);
        EXPECT_TRUE(preview->ZoomOutButton()->isEnabled());
        QTest::mouseClick(preview->ZoomOutButton(), Qt::LeftButton);
        QTest::mouseClick(preview->ZoomOutButton(), Qt::LeftButton);  // greyed: nothing happens
        EXPECT_DOUBLE_EQ(preview->PreviewWidget()->zoomFactor(), fit);
        EXPECT_FALSE(preview->ZoomOutButton()->isEnabled());

        // Ends the dialog's modal loop, which lets OnFilePrintPreview return.
        QTest::mouseClick(preview->CloseButton(), Qt::LeftButton);
    });
    view.OnFilePrintPreview();

    EXPECT_TRUE(shown);
    EXPECT_EQ(printDialogs, 0);  // a preview asks for no printer
    // Guards the begin() + 5 below. Just the first five calls are compared, so a preview that
    // draws its page again later is still accepted.
    ASSERT_GE(view.calls.size(), kOnePageJob.size());
    EXPECT_EQ(std::vector<std::string>(view.calls.begin(), view.calls.begin() + 5), kOnePageJob);
    for (const CPrintInfo& info : view.infos)
        EXPECT_TRUE(info.m_bPreview);
    // The preview must not stay behind as a modal window, which would block input to the main
    // window.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(mainWindow.isVisible());
}

// The view's red stroke lies one inch from the page's top-left corner, where the
// drawing starts: zooming in keeps it in view, up to the largest zoom.
TEST_F(PrintRunnerTest, PreviewZoomsAboutTheDrawingsTopLeftUpToItsLimit)
{
    QWidget mainWindow;
    mainWindow.resize(720, 480);
    mainWindow.show();
    runner.SetParent(&mainWindow);
    RecordingView view;
    test::WhenModal<QtPrintPreviewDialog> user([&](QtPrintPreviewDialog* preview) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
        // Each click must count as one step, up to the limit. The stroke is looked for in a grab
        // of the widget during the first three steps; after that the step count alone is checked.
        for (int step = 1; step <= QtPrintPreviewDialog::kMaxZoomSteps; ++step) {
            QTest::mouseClick(preview->ZoomInButton(), Qt::LeftButton);
            EXPECT_EQ(preview->ZoomSteps(), step);
            if (step <= 3) {
                EXPECT_FALSE(RedBounds(preview->PreviewWidget()->grab().toImage()).isEmpty()) << "step " << step;
            }
        }
        EXPECT_FALSE(preview->ZoomInButton()->isEnabled());
        const qreal largest = preview->PreviewWidget()->zoomFactor();
        // A click on the disabled control at the limit must leave the zoom factor as it is.
        QTest::mouseClick(preview->ZoomInButton(), Qt::LeftButton);
        EXPECT_DOUBLE_EQ(preview->PreviewWidget()->zoomFactor(), largest);
        QTest::mouseClick(preview->CloseButton(), Qt::LeftButton);
    });
    view.OnFilePrintPreview();
}

TEST_F(PrintRunnerTest, PreviewsPrintControlClosesThePreviewAndPrintsThroughThePrinterDialog)
{
    const std::string pdf = dir.file("from-preview.pdf");
    PrintDialogWritesPdf(pdf);
    RecordingView view;
    test::WhenModal<QtPrintPreviewDialog> user([&](QtPrintPreviewDialog* preview) {
        // Drops what the preview itself recorded, so that what remains belongs to the print job.
        // The list of device contexts is not cleared, so its indices no longer match infos in this
        // test.
        view.calls.clear();
        view.infos.clear();
        QTest::mouseClick(preview->PrintButton(), Qt::LeftButton);
    });
    view.OnFilePrintPreview();

    EXPECT_EQ(printDialogs, 1);
    // An exact match, so the preview may not call any further hook once its print control has been
    // clicked.
    EXPECT_EQ(view.calls, kOnePageJob);
    EXPECT_FALSE(view.infos.back().m_bPreview);
    EXPECT_EQ(PdfPageCount(pdf), 1);
}

TEST_F(PrintRunnerTest, PrinterChosenInSetupIsUsedByLaterJobs)
{
    const std::string pdf = dir.file("landscape.pdf");
    // Stands in for the setup dialog and changes the runner's printer directly. These settings
    // have to last beyond PrintSetup, as the job started later reads them from the same printer.
    runner.SetSetupDialog([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageOrientation(QPageLayout::Landscape);
        return TRUE;
    });
    ASSERT_TRUE(runner.PrintSetup());
    // The printer dialog of the job changes nothing: the job goes where setup said.
    runner.SetPrintDialog([](QPrinter&, CPrintInfo*) { return TRUE; });
    RecordingView view;
    view.OnFilePrint();

    ASSERT_EQ(PdfPageCount(pdf), 1);
    // The media box gives the page's width and height after the two zeros. A landscape page has
    // the larger number first: A4 is about 842 by 595 points.
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")).match(QString::fromLatin1(ReadAll(pdf)));
    ASSERT_TRUE(box.hasMatch());
    EXPECT_GT(box.captured(1).toDouble(), box.captured(2).toDouble()) << "page is not landscape";
}

TEST_F(PrintRunnerTest, RealSetupDialogIsThePageSetupAndKeepsThePrinterOnCancel)
{
    // Gives the printer a known output file beforehand, so that a cancel has something to
    // preserve.
    runner.Printer().setOutputFormat(QPrinter::PdfFormat);
    runner.Printer().setOutputFileName(QString::fromStdString(dir.file("kept.pdf")));
    bool shown = false;
    test::WhenModal<QPageSetupDialog> user([&](QPageSetupDialog* dialog) {
        shown = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ﾌﾟﾘﾝﾀの設定"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        // A rejected dialog makes PrintSetup return false, and the file name checked at the end
        // must be the one set above.
        dialog->reject();
    });
    EXPECT_FALSE(runner.PrintSetup());
    EXPECT_TRUE(shown);
    EXPECT_EQ(runner.Printer().outputFileName().toStdString(), dir.file("kept.pdf"));
}

TEST_F(PrintRunnerTest, SetupOfAPrinterThatWritesAFileNeitherAsksAboutItNorWritesIt)
{
    // The inner block closes the file, so "keep" is on disk before the setup runs.
    const std::string pdf = dir.file("existing.pdf");
    {
        QFile existing(QString::fromStdString(pdf));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("keep");
    }
    runner.Printer().setOutputFormat(QPrinter::PdfFormat);
    runner.Printer().setOutputFileName(QString::fromStdString(pdf));
    std::vector<QString> modals;
    {
        // Watches for QDialog, the base class, so that a question about overwriting the file would
        // be caught and listed as well. Accepting each dialog keeps the test from hanging on one
        // it did not expect.
        test::WhenModal<QDialog> user([&](QDialog* dialog) {
            modals.push_back(QString::fromLatin1(dialog->metaObject()->className()));
            dialog->accept();
        });
        EXPECT_TRUE(runner.PrintSetup());
    }
    // Exactly one dialog, the page setup, may have appeared. A second entry would mean the user
    // was asked about the file.
    ASSERT_EQ(modals.size(), 1u);
    EXPECT_EQ(modals[0], QStringLiteral("QPageSetupDialog"));
    EXPECT_EQ(ReadAll(pdf), QByteArray("keep"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(QtPlatformLife, DestroyedPlatformLeavesNoDanglingPipeline)
{
    // The application is declared outside the block so that it outlives the platform; the fixture
    // is not used because it would keep its platform alive to the end of the test.
    CWinApp app;
    {
        QtPlatform platform(*qApp);
        app.SetPlatform(&platform);
        EXPECT_EQ(app.GetPlatform(), &platform);
    }
    // The destroyed platform must have withdrawn itself from the application, or the print command
    // below would go through a dead object.
    EXPECT_EQ(app.GetPlatform(), nullptr);
    RecordingView view;
    view.OnFilePrint();  // no pipeline: nothing happens, nothing crashes
    EXPECT_TRUE(view.calls.empty());
}

} // namespace
