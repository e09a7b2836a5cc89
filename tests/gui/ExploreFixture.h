// The direct use of the view in the running program, shared by its test files: the program
// started on the fake platform, loads that wait for the background, and pictures compared
// with sonalyx-cli's. Each change must reach the record as the dialogs would put it there
// and repaint the view.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <tuple>
#include <optional>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QShortcut>
#include <QTableWidget>
#include <QMimeData>
#include <QPrinter>
#include <QMessageBox>
#include <QFontInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <QScreen>

#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <chrono>
#include <iostream>

#include <gtest/gtest.h>

#include "analysis/WindowTable.h"
#include "explore/AnalysisSettingsDialog.h"
#include "explore/BackgroundLoad.h"
#include "view/LongAnalysisStore.h"
#include "docview/CSettingsStore.h"
#include "docview/CWinApp.h"
#include "analysis/ChannelName.h"
#include "docview/CFrameWnd.h"
#include "support/SoundFixtures.h"

#include "app/Sonalyx.h"
#include "bars/CStatusBar.h"
#include "base/AfxRes.h"
#include "docview/CFrameWnd.h"
#include "cli/CliRunner.h"
#include "dialog/CDialog.h"
#include "dialog/CFileDialog.h"
#include "dialogs/DlgFftPos.h"
#include "dialogs/DlgWinSel.h"
#include "docview/CPrintInfo.h"
#include "docview/CSettingsStore.h"
#include "explore/ComparisonWindow.h"
#include "explore/DialogPlacement.h"
#include "explore/FiguresWindow.h"
#include "plot/AxisMap.h"
#include "plot/CursorMarks.h"
#include "plot/NumberFormat.h"
#include "plot/OverviewPicture.h"
#include "explore/OverviewPane.h"
#include "explore/ViewExplorer.h"
#include "qt/QtPlatform.h"
#include "qt/dialog/QtDialogHost.h"
#include "qt/dialog/QtFileDialogRunner.h"
#include "qt/dialog/QtMessageBoxRunner.h"
#include "qt/paint/QtFontLookup.h"
#include "gdi/CFont.h"
#include "docview/CSettingsStore.h"
#include "docview/CWinApp.h"
#include "qt/docview/QtFrameHost.h"
#include "qt/docview/QtViewWidget.h"
#include "res/ExploreTexts.h"
#include "res/LongAnalysisTexts.h"
#include "res/ResourceTables.h"
#include "res/resource.h"
#include "QtPlatformSuite.h"
#include "WhenModal.h"
#include "support/FakePlatform.h"
#include "support/WaveBuilder.h"
#include "view/SonalyxView.h"
#include "plot/SpectrumPlot.h"
#include "plot/WindowKind.h"

namespace explore_test {

// 20000 frames of a 16-bit stereo tone as FLAC, made by the flac tool; empty when it failed.
inline std::string StereoFlac(const test::TempDir& dir)
{
    const std::string wavePath = dir.file("stereo.wav");
    const std::string flacPath = dir.file("stereo.flac");
    test::WriteBytes(wavePath, test::ToneWave(16, 2, 20000));
    return test::RunTool("flac", {"-s", "-f", wavePath, "-o", flacPath}) ? flacPath : std::string();
}

// Counts the paints a widget finishes.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintCounter() override
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }

private:
    QPointer<QWidget> m_widget;
};

class ExploreTest : public QtPlatformSuite {
protected:
    // The program started as the user starts it, without arguments, on the fake platform.
    void StartApp()
    {
        app = std::make_unique<CSonalyxApp>();
        app->SetPlatform(&platform);
        char* argv[] = {const_cast<char*>("sonalyx")};
        app->SetCommandLine(1, argv);
        ASSERT_TRUE(app->InitInstance());
        s_qt->AttachMainWindow(app->m_pMainWnd);
    }

    void SetUp() override
    {
        platform.fileDialog = [this](CFileDialog& dlg) {
            if (nextFile.empty())
                return IDCANCEL;
            dlg.SetPathName(nextFile);
            return IDOK;
        };
        ASSERT_NO_FATAL_FAILURE(StartApp());
        Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
        paints = std::make_unique<PaintCounter>(Widget());
    }

    void TearDown() override
    {
        paints.reset();
        QToolTip::hideText();
        if (app) {
            app->ExitInstance();
            app.reset();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QtMainWindow* Window() const { return QtFrameHost::WindowOf(app->m_pMainWnd); }
    QtViewWidget* Widget() const { return Window()->ViewWidget(); }
    CSonalyxView* View() const { return app->GetMainView(); }

    // Waits for the view to finish a paint after `before`; fails the test after two seconds.
    void ExpectRepaintAfter(int before, const std::string& what)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return paints->count > before; }, 2000)) << "no repaint after " << what;
    }

    void Load(const test::Bytes& bytes)
    {
        wave = std::make_unique<test::TempFile>(bytes, "tone.wav");
        ASSERT_TRUE(View()->LoadWave(wave->path().c_str()));
        Widget()->repaint();
    }


    // Message boxes and file dialogs are the test's; the rest is Qt's.
    test::FakePlatform platform{s_qt};
    std::unique_ptr<CSonalyxApp> app;
    std::unique_ptr<PaintCounter> paints;
    std::unique_ptr<test::TempFile> wave;
    std::vector<std::string>& messages = platform.messages;
    std::string nextFile;
};

// Whether the average the view's settings ask for is there, waiting for it while it is made
// in the background (on a busy machine even a short file's may take a while).
inline bool AverageArrives(CSonalyxView* view)
{
    return QTest::qWaitFor([view] { return view->HasAverageOf(view->EffectiveLongAnalysis()); }, 20000);
}

// The pixels of widget's top-left corner that differ from sonalyx-cli's PNG of args.
inline int PixelsDifferingFromCli(QWidget* widget, QStringList args)
{
    test::TempDir dir;
    const std::string png = dir.file("cli.png");
    args << QStringLiteral("-o") << QString::fromStdString(png);
    const test::CliResult r = test::RunCli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const QImage expected = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (expected.isNull() || shown.width() < expected.width() || shown.height() < expected.height()) {
        ADD_FAILURE() << "no picture, or the window is smaller than the picture";
        return -1;
    }
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            differing += shown.pixel(x, y) != expected.pixel(x, y);
    return differing;
}

inline test::Bytes ToneFile() { return test::ToneWave16(44100, 1, 44100, {{1000.0, 8000.0}, {5512.5, 300.0}}); }

class ContextMenuTest : public ExploreTest {
protected:
    ViewExplorer* Explorer() const { return ViewExplorer::Of(Window()); }
    QMenu* OpenByRightButton()
    {
        // Through the window, as a real click comes: Qt makes the context-menu event there.
        QTest::mouseClick(Window()->windowHandle(), Qt::RightButton, Qt::NoModifier,
                          Widget()->mapTo(Window(), QPoint(200, 150)));
        QMenu* menu = Explorer()->ContextMenu();
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) << "no context menu";
        return menu;
    }
};

class DropTest : public ExploreTest {
protected:
    // Drags urls onto the main window and drops them; whether the window took the drag.
    // The file is loaded once the drop has returned to the dragging program.
    bool Drop(const QList<QUrl>& urls)
    {
        const bool taken = DropOnly(urls);
        QCoreApplication::processEvents();
        // A load that outlasts its first moments goes on in the background, behind the busy
        // cursor: on a busy machine even a small file may.
        (void)QTest::qWaitFor([] { return QApplication::overrideCursor() == nullptr; }, 20000);
        return taken;
    }
    // Runs 読み込み on path (empty: the dialog is cancelled) and waits out a load that went on
    // in the background.
    void LoadByCommand(const std::string& path)
    {
        nextFile = path;
        Window()->RunCommand(ID_WAVE_LOAD);
        (void)QTest::qWaitFor([] { return QApplication::overrideCursor() == nullptr; }, 20000);
    }
    bool DropOnly(const QList<QUrl>& urls)
    {
        QMimeData mime;
        mime.setUrls(urls);
        const QPoint at(300, 200);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Window(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Window(), &drop);
        return drop.isAccepted();
    }
};

} // namespace explore_test
