// The direct use of the view in the running program: keys, the wheel, a dropped file
// and the bin reading under the pointer. Each change must reach the record as the
// dialogs would put it there and repaint the view.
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

namespace {

// 20000 frames of a 16-bit stereo tone as FLAC, made by the flac tool; empty when it failed.
std::string StereoFlac(const test::TempDir& dir)
{
    const std::string wavePath = dir.file("stereo.wav");
    const std::string flacPath = dir.file("stereo.flac");
    test::WriteBytes(wavePath, test::ToneWave(16, 2, 20000));
    // The flac tool's exit decides the result, so callers assert that the path is not empty before
    // they use it. Both files lie in the caller's dir, which therefore has to outlive every use of
    // the returned path.
    return test::RunTool("flac", {"-s", "-f", wavePath, "-o", flacPath}) ? flacPath : std::string();
}

// Counts the paints a widget finishes.
class PaintCounter : public QObject {
public:
    // The filter sees a Paint event on its way to the widget, before the widget handles it, and
    // eventFilter returns false so that the widget still paints. Tests read count between events
    // on the same thread, and by then the handling of a counted paint is over.
    explicit PaintCounter(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintCounter() override
    {
        // The widget may already be gone, as when a test shuts the program down before its
        // counter. The QPointer is null then and there is no filter left to remove.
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

// Base fixture: each test gets a freshly started program with its window exposed, while s_qt comes
// from the suite and is shared. Settings written in one test are still stored in the next, so
// tests that change a stored choice put it back. Tests act through window events or commands and
// then check three things: the view's record, its invalidation count and the paints counted on its
// widget.
class ExploreTest : public QtPlatformSuite {
protected:
    // The program started as the user starts it, without arguments, on the fake platform.
    void StartApp()
    {
        app = std::make_unique<CSonalyxApp>();
        // The platform has to be in place before InitInstance, so that whatever the start shows or
        // asks goes to the fake one. ASSERT_TRUE leaves only this function, which is why callers
        // wrap it in ASSERT_NO_FATAL_FAILURE.
        app->SetPlatform(&platform);
        char* argv[] = {const_cast<char*>("sonalyx")};
        app->SetCommandLine(1, argv);
        ASSERT_TRUE(app->InitInstance());
        s_qt->AttachMainWindow(app->m_pMainWnd);
    }

    void SetUp() override
    {
        // Installed before the start and reading nextFile at the moment a dialog runs, so a test
        // can set nextFile later and then issue the load command. An empty nextFile answers as a
        // user who cancels.
        platform.fileDialog = [this](CFileDialog& dlg) {
            if (nextFile.empty())
                return IDCANCEL;
            dlg.SetPathName(nextFile);
            return IDOK;
        };
        ASSERT_NO_FATAL_FAILURE(StartApp());
        // Key events and paints need a window that is active and exposed. The counter is attached
        // after that, and since more paints may still come on their own, tests compare its count
        // with a value they took just before acting.
        Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
        paints = std::make_unique<PaintCounter>(Widget());
    }

    void TearDown() override
    {
        // The order matters. The counter lets go of the widget while the widget exists, and the
        // tooltip, which belongs to the whole application, is hidden so that the next test does
        // not find it. The last call deletes widgets queued with deleteLater() at once, since no
        // event loop is running here that would do it before the next window opens.
        paints.reset();
        QToolTip::hideText();
        if (app) {
            app->ExitInstance();
            app.reset();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // These three look the object up at each call and keep no pointer, so they stay right after a
    // test has ended the program and started it again.
    QtMainWindow* Window() const { return QtFrameHost::WindowOf(app->m_pMainWnd); }
    QtViewWidget* Widget() const { return Window()->ViewWidget(); }
    CSonalyxView* View() const { return app->GetMainView(); }

    // Waits for the view to finish a paint after `before`; fails the test after two seconds.
    void ExpectRepaintAfter(int before, const std::string& what)
    {
        // `before` must be read ahead of the action, else a repaint done during the action would
        // be missed and the wait would run out. A failure is recorded but the test goes on, so
        // later checks still report.
        EXPECT_TRUE(QTest::qWaitFor([&] { return paints->count > before; }, 2000)) << "no repaint after " << what;
    }

    void Load(const test::Bytes& bytes)
    {
        // The temporary file is kept in a member because tests later hand its path to sonalyx-cli.
        // A second Load replaces it. The immediate repaint() shows the new signal before a test
        // starts counting.
        wave = std::make_unique<test::TempFile>(bytes, "tone.wav");
        ASSERT_TRUE(View()->LoadWave(wave->path().c_str()));
        Widget()->repaint();
    }


    // Message boxes and file dialogs are the test's; the rest is Qt's.
    test::FakePlatform platform{s_qt};
    // Declared after platform, which the program refers to: members are destroyed in reverse
    // order, so the program goes first even when a test stops early.
    std::unique_ptr<CSonalyxApp> app;
    std::unique_ptr<PaintCounter> paints;
    std::unique_ptr<test::TempFile> wave;
    // A short name for the fake platform's list, holding the texts of the message boxes in the
    // order shown. Being a reference to a part of platform, it has to be declared after it.
    std::vector<std::string>& messages = platform.messages;
    // What the fixture's file dialog answers with; empty means cancel.
    std::string nextFile;
};


// Whether the average the view's settings ask for is there, waiting for it while it is made
// in the background (on a busy machine even a short file's may take a while).
bool AverageArrives(CSonalyxView* view)
{
    return QTest::qWaitFor([view] { return view->HasAverageOf(view->EffectiveLongAnalysis()); }, 20000);
}

// The pixels of widget's top-left corner that differ from sonalyx-cli's PNG of args.
int PixelsDifferingFromCli(QWidget* widget, QStringList args)
{
    test::TempDir dir;
    const std::string png = dir.file("cli.png");
    args << QStringLiteral("-o") << QString::fromStdString(png);
    // The CLI writes into a directory that lives just for this call, so calls cannot pick up each
    // other's pictures.
    const test::CliResult r = test::RunCli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Both pictures are brought to the same pixel format, so that a difference in how they are
    // stored is not counted as a difference in colour. grab() makes the widget paint itself into a
    // pixmap, so the comparison shows its present state even if no paint has reached the screen
    // yet.
    const QImage expected = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The window may be larger than the CLI's picture, and what lies beyond it is not compared.
    // The -1 makes a caller fail whether it expects 0 differences or more than 0.
    if (expected.isNull() || shown.width() < expected.width() || shown.height() < expected.height()) {
        ADD_FAILURE() << "no picture, or the window is smaller than the picture";
        return -1;
    }
    // Counted exactly, without tolerance: a single pixel off by one colour step makes the callers'
    // comparison with 0 fail.
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            differing += shown.pixel(x, y) != expected.pixel(x, y);
    return differing;
}

// One second, mono, at 44100 Hz, so one percent of position is 441 samples. With frames of 256
// points a bin is 44100 / 256 = 172.27 Hz wide: 5512.5 Hz falls exactly on bin 32, while 1000 Hz
// lies between bins 5 and 6 and spreads, which makes the window kinds look different.
test::Bytes ToneFile() { return test::ToneWave16(44100, 1, 44100, {{1000.0, 8000.0}, {5512.5, 300.0}}); }

TEST_F(ExploreTest, KeysChangeThePositionAndTheWindowKindAndRepaint)
{
    Load(ToneFile());
    // The position and kind before the key, then those expected after it.
    struct Case {
        Qt::Key key;
        int fromPos, fromKind;
        int pos, kind;
    };
    // The rules behind the rows: the position moves by 1 or 10 and stops at 0 and 100, so 95 plus
    // a page gives 100. The kind goes round, so Down from 5 gives 0 and Up from 0 gives 5. A digit
    // chooses its kind directly. A kind of -1 counts as 0, so Down from it gives 1.
    const Case cases[] = {
        {Qt::Key_Right, 20, 0, 21, 0},    {Qt::Key_Left, 20, 0, 19, 0},     {Qt::Key_Right, 100, 0, 100, 0},
        {Qt::Key_Left, 0, 0, 0, 0},       {Qt::Key_PageDown, 20, 0, 30, 0}, {Qt::Key_PageUp, 20, 0, 10, 0},
        {Qt::Key_PageDown, 95, 0, 100, 0}, {Qt::Key_PageUp, 5, 0, 0, 0},     {Qt::Key_Home, 57, 0, 0, 0},
        {Qt::Key_End, 57, 0, 100, 0},     {Qt::Key_0, 20, 3, 20, 0},        {Qt::Key_3, 20, 0, 20, 3},
        {Qt::Key_5, 20, 0, 20, 5},        {Qt::Key_Down, 20, 0, 20, 1},     {Qt::Key_Down, 20, 5, 20, 0},
        {Qt::Key_Up, 20, 0, 20, 5},       {Qt::Key_Up, 20, 4, 20, 3},       {Qt::Key_Down, 20, -1, 20, 1},
    };
    for (const Case& c : cases) {
        const std::string what = QKeySequence(c.key).toString().toStdString() + " from " +
                                 std::to_string(c.fromPos) + "/" + std::to_string(c.fromKind);
        // Written straight into the record, which by itself invalidates nothing. The repaint()
        // then clears anything pending, so that what is counted below comes from the key alone.
        View()->m_nFftPos = c.fromPos;
        View()->m_nWinType = c.fromKind;
        Widget()->repaint();
        const int invalidations = View()->GetInvalidateCount();
        const int before = paints->count;
        QTest::keyClick(Widget(), c.key);
        EXPECT_EQ(View()->m_nFftPos, c.pos) << what;
        EXPECT_EQ(View()->m_nWinType, c.kind) << what;
        // A key that changes nothing, such as Right at 100, must not invalidate, and a key that
        // does must invalidate exactly once. A repaint is awaited only for a real change, as
        // otherwise the wait would run its two seconds and fail.
        const bool changed = c.pos != c.fromPos || c.kind != c.fromKind;
        EXPECT_EQ(View()->GetInvalidateCount(), invalidations + (changed ? 1 : 0)) << what;
        if (changed)
            ExpectRepaintAfter(before, what);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(ExploreTest, KeysWorkBeforeALoadAndTheDialogsOpenOnTheNewValues)
{
    // No file is loaded. End gives 100, Left 99, and the digit sets kind 4; the settings are kept
    // all the same, ready for the first signal.
    QTest::keyClick(Widget(), Qt::Key_End);
    QTest::keyClick(Widget(), Qt::Key_Left);
    QTest::keyClick(Widget(), Qt::Key_4);
    EXPECT_EQ(View()->m_nFftPos, 99);
    EXPECT_EQ(View()->m_nWinType, 4);

    // -1 stands for a dialog that never came up, so a command that opens nothing fails the checks
    // below.
    int shownPos = -1;
    int shownKind = -1;
    // One handler answers both commands, and the cast tells which dialog it got. It reads the
    // value the dialog was opened with and cancels, so the second dialog starts from the same
    // record as the first.
    platform.modalDialog = [&](CDialog& dlg) {
        if (auto* pos = dynamic_cast<CDlgFftPos*>(&dlg))
            shownPos = pos->m_nPos;
        if (auto* win = dynamic_cast<CDlgWinSel*>(&dlg))
            shownKind = win->m_nWinSel;
        return IDCANCEL;
    };
    Window()->RunCommand(ID_CALC_FFTPOS);
    Window()->RunCommand(ID_CALC_WINDOW);
    EXPECT_EQ(shownPos, 99);
    EXPECT_EQ(shownKind, 4);
}

TEST_F(ExploreTest, KeysWithCtrlOrAltAreLeftToTheAccelerators)
{
    Load(ToneFile());
    // 20 and 0 are the values a fresh start has. Neither the move nor the digit may get through,
    // with either modifier.
    for (Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::AltModifier}) {
        QTest::keyClick(Widget(), Qt::Key_Right, modifier);
        QTest::keyClick(Widget(), Qt::Key_3, modifier);
    }
    EXPECT_EQ(View()->m_nFftPos, 20);
    EXPECT_EQ(View()->m_nWinType, 0);
}

// The window's paint after keys equals sonalyx-cli's picture of the same settings.
TEST_F(ExploreTest, ThePaintAfterKeysIsThePictureOfTheSameSettings)
{
    Load(ToneFile());
    // Traced: End 100, two pages back 80, Left 79, then Down twice from kind 0 to kind 2. The
    // record is asserted first, so a wrong key shows up as such and not as a picture that differs.
    for (Qt::Key key : {Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_Left, Qt::Key_Down, Qt::Key_Down})
        QTest::keyClick(Widget(), key);
    ASSERT_EQ(View()->m_nFftPos, 79);
    ASSERT_EQ(View()->m_nWinType, 2);

    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--window", "2", "--pos", "79"}), 0);
}

TEST_F(ExploreTest, TheWheelMovesThePositionOneStepANotch)
{
    Load(ToneFile());
    // Sends one wheel event with an angle and no pixel distance. 120 is one notch by Qt's
    // convention. sendEvent returns after the handling, so the position can be checked straight
    // away.
    auto wheel = [this](int delta) {
        const QPointF at(200, 150);
        QWheelEvent event(at, Widget()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Widget(), &event);
    };
    const int before = paints->count;
    wheel(-120);  // towards the user: on through the file
    EXPECT_EQ(View()->m_nFftPos, 21);
    ExpectRepaintAfter(before, "a wheel notch");
    // Two notches away from the user bring 21 back to 19.
    wheel(120);
    wheel(120);
    EXPECT_EQ(View()->m_nFftPos, 19);
    // A fine wheel's parts add up to a notch.
    wheel(-60);
    EXPECT_EQ(View()->m_nFftPos, 19);
    wheel(-60);
    EXPECT_EQ(View()->m_nFftPos, 20);
    // Three notches in a single event at the start of the file: the position stays at 0 and does
    // not run below it.
    View()->m_nFftPos = 0;
    wheel(360);
    EXPECT_EQ(View()->m_nFftPos, 0);
}

TEST_F(ExploreTest, ThePositionDialogMovesTheViewWithItsThumbAndCancelPutsItBack)
{
    Load(ToneFile());
    // Cancel is tried first and OK last, so that the view is left at 41 for the check after the
    // loop.
    for (const bool ok : {false, true}) {
        View()->m_nFftPos = 20;
        const int invalidations = View()->GetInvalidateCount();
        std::vector<int> seen;
        // RunCommand below does not return until the dialog closes, so the user's part is set up
        // beforehand and runs inside the dialog's own event loop. This is how the view can be read
        // and its repaint awaited while the dialog is still open.
        test::WhenModal<QDialog> user([&](QDialog* dialog) {
            QSlider* slider = dialog->findChild<QSlider*>();
            ASSERT_NE(slider, nullptr);
            EXPECT_EQ(View()->m_nFftPos, 20);  // opening alone changes nothing
            const int before = paints->count;
            slider->setFocus();
            // The slider's page is 20, from 20 to 40, unlike the 10 of the view's own PageDown
            // key. The arrow then adds 1, which gives the 40 and 41 expected below.
            QTest::keyClick(slider, Qt::Key_PageDown);
            seen.push_back(View()->m_nFftPos);
            ExpectRepaintAfter(before, "the thumb's move");
            QTest::keyClick(slider, Qt::Key_Right);
            seen.push_back(View()->m_nFftPos);
            if (ok)
                dialog->accept();
            else
                dialog->reject();
        });
        Window()->RunCommand(ID_CALC_FFTPOS);
        // Without this a dialog that never opened would leave the checks inside the lambda unrun.
        EXPECT_TRUE(user.Seen());
        EXPECT_EQ(seen, (std::vector<int>{40, 41})) << ok;
        EXPECT_EQ(View()->m_nFftPos, ok ? 41 : 20) << ok;
        // Two moves and the end: OK repaints as always, Cancel to put the old position back.
        EXPECT_EQ(View()->GetInvalidateCount(), invalidations + 3) << ok;
    }

    // Cancel without a move changes nothing and repaints nothing.
    const int invalidations = View()->GetInvalidateCount();
    {
        // Same command, but the thumb stays where it is. The count must not move at all, in
        // contrast to the three invalidations above.
        test::WhenModal<QDialog> user([](QDialog* dialog) { dialog->reject(); });
        Window()->RunCommand(ID_CALC_FFTPOS);
    }
    EXPECT_EQ(View()->m_nFftPos, 41);
    EXPECT_EQ(View()->GetInvalidateCount(), invalidations);
}

// With none of the direct use touched, the window is as it always was: the menus of
// the resource, its accelerators and no other keys, the paint of sonalyx-cli render.
TEST_F(ExploreTest, UnusedItLeavesMenusAcceleratorsAndPaintAsTheyWere)
{
    // The menus are compared with the resource table they are made from, so an item added to the
    // window's menus in code alone shows up here. The sizes are asserted before the lists are
    // indexed side by side.
    const MenuResource* menu = FindMenuResource(IDR_MAINFRAME);
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> popups = Window()->menuBar()->actions();
    ASSERT_EQ(popups.size(), static_cast<qsizetype>(menu->popups.size()));
    for (std::size_t p = 0; p < menu->popups.size(); ++p) {
        EXPECT_EQ(popups[static_cast<qsizetype>(p)]->text(), QString::fromUtf8(menu->popups[p].text));
        const QList<QAction*> items = popups[static_cast<qsizetype>(p)]->menu()->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(menu->popups[p].items.size()));
        for (std::size_t i = 0; i < menu->popups[p].items.size(); ++i)
            EXPECT_EQ(items[static_cast<qsizetype>(i)]->text(),
                      QString::fromUtf8(menu->popups[p].items[i].IsSeparator() ? "" : menu->popups[p].items[i].text));
    }
    // Compared as lists, so the order and number of the shortcuts have to match the accelerator
    // table too, and an extra key anywhere below the window fails.
    std::vector<QKeySequence> keys;
    for (QShortcut* shortcut : Window()->findChildren<QShortcut*>())
        keys.push_back(shortcut->key());
    std::vector<QKeySequence> accelerators;
    for (const AcceleratorResource& accel : FindAcceleratorTable(IDR_MAINFRAME))
        accelerators.push_back(QtMainWindow::KeySequenceOf(accel));
    EXPECT_EQ(keys, accelerators);
    // A key could also be attached to an action of the window instead of being a QShortcut, so
    // that way is closed as well.
    for (QAction* action : Window()->actions())
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();

    // The idle screen has to be compared before the load, as there is no way back to it here.
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", "--idle"}), 0);
    Load(ToneFile());
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path())}), 0);
}

// Adds the context menu to the fixture. Tests which only want to read the items' checks and
// greying open the menu as a user does and hide it at once, then trigger the items directly.
class ContextMenuTest : public ExploreTest {
protected:
    ViewExplorer* Explorer() const { return ViewExplorer::Of(Window()); }
    QMenu* OpenByRightButton()
    {
        // Through the window, as a real click comes: Qt makes the context-menu event there.
        QTest::mouseClick(Window()->windowHandle(), Qt::RightButton, Qt::NoModifier,
                          Widget()->mapTo(Window(), QPoint(200, 150)));
        // The menu is fetched from the explorer and then waited for, since the click is delivered
        // through the window system's event path and the menu appears later. The pointer is
        // returned even after a failed wait, so callers can still hide it.
        QMenu* menu = Explorer()->ContextMenu();
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) << "no context menu";
        return menu;
    }
};

TEST_F(ContextMenuTest, RightButtonOrMenuKeyOpensItWithItemsNeedingASignalGreyedUntilALoad)
{
    QMenu* menu = OpenByRightButton();
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QString() : action->text());
    EXPECT_EQ(texts, (QStringList{"ピーク表示", "高調波表示", "チャンネル", "全体表示", "対数周波数", "保持", "差を表示", "", "窓関数の比較...", "窓関数の特性...", "測定...",
                                  "解析設定...", "", "画像として保存...", "スペクトルをCSVで保存..."}));
    EXPECT_TRUE(Explorer()->Action(ViewExplorer::Item::PeakMarks)->isCheckable());
    EXPECT_FALSE(Explorer()->Action(ViewExplorer::Item::PeakMarks)->isChecked());
    EXPECT_FALSE(Explorer()->Action(ViewExplorer::Item::PeakMarks)->isEnabled());
    EXPECT_FALSE(Explorer()->Action(ViewExplorer::Item::HarmonicMarks)->isEnabled());
    EXPECT_FALSE(Explorer()->Action(ViewExplorer::Item::Comparison)->isEnabled());
    EXPECT_TRUE(Explorer()->Action(ViewExplorer::Item::Figures)->isEnabled());
    EXPECT_TRUE(Explorer()->Action(ViewExplorer::Item::SavePicture)->isEnabled());  // the idle screen, as render --idle
    EXPECT_FALSE(Explorer()->Action(ViewExplorer::Item::SaveCsv)->isEnabled());
    menu->hide();

    Load(ToneFile());
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(10, 10), Widget()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(Widget(), &byKey);
    EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) << "no context menu";
    EXPECT_TRUE(Explorer()->Action(ViewExplorer::Item::Comparison)->isEnabled());
    EXPECT_TRUE(Explorer()->Action(ViewExplorer::Item::PeakMarks)->isEnabled());
    EXPECT_TRUE(Explorer()->Action(ViewExplorer::Item::HarmonicMarks)->isEnabled());
    EXPECT_TRUE(Explorer()->Action(ViewExplorer::Item::SaveCsv)->isEnabled());
    menu->hide();
    // The main window's menus did not take the items.
    EXPECT_EQ(Window()->MenuAction(ID_WAVE_LOAD)->text(), QStringLiteral("読み込み(&L)"));
}

TEST_F(ContextMenuTest, TheChannelIsRenderChannelsAndIsKeptForTheNextStart)
{
    test::TempDir dir;
    const std::string flacPath = StereoFlac(dir);
    ASSERT_FALSE(flacPath.empty());
    // The channel goes into the settings, which outlive the test. The destructor puts back the
    // left one even when an ASSERT leaves the test early, and it runs before TearDown, while the
    // program still exists.
    struct Restore {
        ViewExplorer* explorer;
        ~Restore() { explorer->SetChannel("left"); }
    } restore{Explorer()};

    ASSERT_TRUE(View()->LoadSound(flacPath.c_str()));
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(flacPath)}), 0);
    OpenByRightButton()->hide();
    // Each entry is written as its text, then * if checked and - if greyed. For the stereo file
    // all four can be chosen and the left one is checked.
    QStringList texts;
    for (QAction* action : Explorer()->ChannelMenu()->actions())
        texts << action->text() + (action->isChecked() ? "*" : "") + (action->isEnabled() ? "" : "-");
    EXPECT_EQ(texts, (QStringList{"左*", "右", "ミッド (L+R)/2", "サイド (L−R)/2"}));
    // The order counts: mid comes last and is the stored choice when the mono file is loaded
    // below. The same word is the action's data, the CLI's option and the value in the settings.
    for (const char* channel : {"right", "side", "mid"}) {
        SCOPED_TRACE(channel);
        const int before = paints->count;
        for (QAction* action : Explorer()->ChannelMenu()->actions())
            if (action->data().toString() == channel)
                action->trigger();
        ExpectRepaintAfter(before, channel);
        EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(flacPath), "--channel", channel}), 0);
        EXPECT_EQ(app->GetSettingsStore().GetString("Settings", "Channel", "").GetString(), std::string(channel));
    }
    // A mono file has neither right nor mix: those are greyed, the left one analysed.
    Load(ToneFile());
    OpenByRightButton()->hide();
    texts.clear();
    for (QAction* action : Explorer()->ChannelMenu()->actions())
        texts << action->text() + (action->isChecked() ? "*" : "") + (action->isEnabled() ? "" : "-");
    // The choice made for the stereo file stays checked although the mono file cannot offer it, so
    // a later stereo file would find it again. The picture equals a render with no channel named.
    EXPECT_EQ(texts, (QStringList{"左", "右-", "ミッド (L+R)/2*-", "サイド (L−R)/2-"}));
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path())}), 0);
}

TEST_F(ContextMenuTest, PeakMarksAreRendersPeaksAndGoAwayAgain)
{
    Load(ToneFile());
    QTest::keyClick(Widget(), Qt::Key_4);
    OpenByRightButton()->hide();
    QAction* peaks = Explorer()->Action(ViewExplorer::Item::PeakMarks);
    // Taken after the menu has been opened and hidden, so that only what follows the trigger
    // counts as its repaint.
    int before = paints->count;
    peaks->trigger();
    EXPECT_EQ(View()->GetPeakMarks(), CSonalyxView::kMaxPeakMarks);
    ExpectRepaintAfter(before, "peak marks on");
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--window", "4", "--peaks", "4"}), 0);
    OpenByRightButton()->hide();
    EXPECT_TRUE(peaks->isChecked());
    // A key keeps them on; the marks follow the new frame.
    QTest::keyClick(Widget(), Qt::Key_End);
    // The same peaks option with the new position: marks left over from the frame at 20 percent
    // would differ from this picture.
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--window", "4", "--pos", "100",
                                                "--peaks", "4"}),
              0);

    before = paints->count;
    peaks->trigger();
    EXPECT_EQ(View()->GetPeakMarks(), 0);
    ExpectRepaintAfter(before, "peak marks off");
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--window", "4", "--pos", "100"}), 0);
}

// Off until chosen; then a pane beside the view, which keeps its size, and remembered.
// A click in it moves the frame to that moment, and the view is then the picture
// sonalyx-cli renders of it; a drag follows the pointer.
TEST_F(ContextMenuTest, TheOverviewMovesTheFrameWhereItIsClicked)
{
    EXPECT_EQ(Explorer()->Overview(), nullptr);
    EXPECT_TRUE(Window()->findChildren<QDockWidget*>().isEmpty());
    // Two seconds: 1 kHz, then 5 kHz.
    std::vector<std::int16_t> samples(88200);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(std::lround(
            8000.0 * std::sin(2.0 * 3.141592653589793 * (i < 44100 ? 1000.0 : 5000.0) * static_cast<double>(i) / 44100.0)));
    test::WaveSpec spec;
    spec.data = test::Pcm16(samples);
    Load(test::MakeWave(spec));

    const QSize viewSize = Widget()->size();
    const int windowWidth = Window()->width();
    OpenByRightButton()->hide();
    QAction* action = Explorer()->Action(ViewExplorer::Item::Overview);
    ASSERT_TRUE(action->isCheckable());
    action->trigger();
    OverviewPane* pane = Explorer()->Overview();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(Widget()->size(), viewSize);
    EXPECT_GT(Window()->width(), windowWidth);
    EXPECT_EQ(AfxGetApp()->GetSettingsStore().GetString(ViewExplorer::kOverviewSection, ViewExplorer::kOverviewEntry, ""),
              CString("1"));
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->IsReady(); }, 5000)) << "the overview was never complete";
    EXPECT_EQ(pane->FromFrame(), 0);
    EXPECT_EQ(pane->ToFrame(), 88200);

    struct Click {
        double at;  // of the pane's width
        int pos;    // the position that puts the frame nearest to that moment
    };
    // At moments along the stretch the spectrogram shows, between the pane's axes.
    const OverviewPicture::Layout layout = OverviewPicture::LayoutFor(pane->width(), pane->height());
    const int stretchWidth = static_cast<int>(layout.spectrogram.right - layout.spectrogram.left);
    for (const Click& c : {Click{0.75, 75}, Click{0.301, 30}, Click{0.0, 0}}) {
        const int x = static_cast<int>(layout.spectrogram.left + std::lround(c.at * stretchWidth));
        const std::int64_t frame = pane->FrameAt(x);
        const int before = paints->count;
        QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, QPoint(x, pane->height() / 3));
        // The frame starts at that sample, the position at the nearest percent.
        EXPECT_EQ(View()->m_nFftPos, c.pos) << c.at;
        const std::int64_t start = std::min<std::int64_t>(frame, 88200 - 256);
        EXPECT_EQ(View()->GetLongAnalysis().atSample, std::optional<std::int64_t>(start)) << c.at;
        ExpectRepaintAfter(before, "a click in the overview");
        EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--at-sample", QString::number(start)}), 0)
            << c.at;
    }
    // A key puts the frame back on the percent, as the dialog and the keys always had it.
    QTest::keyClick(Widget(), Qt::Key_Right);
    EXPECT_EQ(View()->m_nFftPos, 1);
    EXPECT_FALSE(View()->GetLongAnalysis().atSample);
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--pos", "1"}), 0);
    // A drag takes the frame along.
    QTest::mousePress(pane, Qt::LeftButton, Qt::NoModifier, QPoint(pane->width() / 10, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(pane->width() * 0.9, 50), pane->mapToGlobal(QPointF(pane->width() * 0.9, 50)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &move);
    QTest::mouseRelease(pane, Qt::LeftButton, Qt::NoModifier, QPoint(static_cast<int>(pane->width() * 0.9), 50));
    const std::int64_t dragged = pane->FrameAt(static_cast<int>(pane->width() * 0.9));
    EXPECT_EQ(View()->m_nFftPos, static_cast<int>(std::lround(static_cast<double>(dragged) * 100.0 / 88200.0)));
    EXPECT_EQ(View()->GetLongAnalysis().atSample, std::optional<std::int64_t>(std::min<std::int64_t>(dragged, 88200 - 256)));
    EXPECT_GE(View()->m_nFftPos, 88);

    // Off again: the window is as it was, and that is remembered too.
    OpenByRightButton()->hide();
    EXPECT_TRUE(action->isChecked());
    action->trigger();
    EXPECT_FALSE(pane->isVisible());
    EXPECT_EQ(Window()->width(), windowWidth);
    EXPECT_EQ(AfxGetApp()->GetSettingsStore().GetString(ViewExplorer::kOverviewSection, ViewExplorer::kOverviewEntry, ""),
              CString("0"));
}

// Chosen once, the pane is there at the next start.
TEST_F(ContextMenuTest, TheOverviewIsRememberedForTheNextStart)
{
    // Whatever happens here, the tests after this one start without it.
    struct Forget {
        ~Forget()
        {
            if (AfxGetApp() != nullptr)
                AfxGetApp()->GetSettingsStore().WriteString(ViewExplorer::kOverviewSection, ViewExplorer::kOverviewEntry, "0");
        }
    } forget;
    Explorer()->SetOverview(true);
    // The same steps as in TearDown, in the same order, so the first window is fully gone before
    // the second start. What links the two starts is the settings store alone.
    app->ExitInstance();
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The counter made in SetUp belonged to the first window and is not renewed, so this test
    // checks visibility and does not wait for counted paints.
    ASSERT_NO_FATAL_FAILURE(StartApp());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    ASSERT_NE(Explorer()->Overview(), nullptr);
    EXPECT_TRUE(Explorer()->Overview()->isVisible());
    OpenByRightButton()->hide();
    EXPECT_TRUE(Explorer()->Action(ViewExplorer::Item::Overview)->isChecked());
    Explorer()->SetOverview(false);
    EXPECT_FALSE(Explorer()->Overview()->isVisible());
}

// The pictures of a file read through its source, as a WAVE past the record's limit or a
// decoded file is, are those of the same samples in the record.
TEST_F(ContextMenuTest, TheOverviewOfAFileReadThroughItsSourceIsThatOfItsRecord)
{
    struct Forget {
        ViewExplorer* explorer;
        ~Forget()
        {
            explorer->Loads()->SetReader({});
            explorer->SetOverview(false);
            if (AfxGetApp() != nullptr)
                AfxGetApp()->GetSettingsStore().WriteString(ViewExplorer::kOverviewSection, ViewExplorer::kOverviewEntry, "0");
        }
    } forget{Explorer()};
    test::TempDir dir;
    const std::string tones = dir.file("tones.wav");
    test::WriteBytes(tones, test::ToneWave(16, 2, 88200));
    const std::string flac = dir.file("tones.flac");
    ASSERT_TRUE(test::Ffmpeg(tones, {"-c:a", "flac"}, flac));
    Explorer()->SetOverview(true);
    OverviewPane* pane = Explorer()->Overview();
    ASSERT_NE(pane, nullptr);
    const auto picture = [&](const std::string& path, std::int64_t recordLimitBytes) {
        Explorer()->Loads()->SetReader([recordLimitBytes](const std::string& file, LoadedSignal::ReadProgress* progress) {
            return LoadedSignal::Read(file.c_str(), MemorySources{}, true, progress, LoadKeeping{.recordLimitBytes = recordLimitBytes});
        });
        View()->LoadWaveNamed(path.c_str());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Explorer()->Loads()->IsLoading(); }, 20000));
        EXPECT_EQ(View()->m_strLoadedPath, path);
        EXPECT_TRUE(QTest::qWaitFor([pane] { return pane->IsReady(); }, 10000)) << "the overview was never complete";
        return pane->grab().toImage();
    };
    const QImage record = picture(tones, LoadKeeping{}.recordLimitBytes);
    ASSERT_NE(View()->Signal().Left(), nullptr);
    EXPECT_EQ(picture(tones, 4096), record);
    EXPECT_EQ(View()->Signal().Left(), nullptr);
    EXPECT_EQ(picture(flac, LoadKeeping{}.recordLimitBytes), record);
    EXPECT_EQ(View()->Signal().Left(), nullptr);
}

// Ctrl and the wheel zoom in time around the pointer, the middle button pans; a new
// window kind or a new file starts the pictures again, a new file on the whole of it.
// Under a whole-file average the outline leaves every pixel of the spectrogram inside
// it as it is; the pane reads time, frequency and level under the pointer, on the log
// axis too.
TEST_F(ContextMenuTest, TheOverviewOutlinesTheAnalysedSpanAndReadsUnderThePointer)
{
    Load(test::ToneWave16(44100, 1, 88200, {{1000.0, 8000.0}}));
    View()->SetFftPos(100);
    Explorer()->SetOverview(true);
    OverviewPane* pane = Explorer()->Overview();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->IsReady(); }, 5000));
    const OverviewPicture::Layout layout = OverviewPicture::LayoutFor(pane->width(), pane->height());
    const QImage frame = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);

    analysis::LongAnalysisSettings settings;
    settings.length = 4096;
    settings.span = analysis::SpanKind::Whole;
    Explorer()->ApplyAnalysisSettings(settings);
    ASSERT_TRUE(AverageArrives(View()));
    pane->repaint();
    const QImage whole = pane->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Inside the outline and away from the frame's outline at the end: the same pixels.
    int differing = 0;
    int compared = 0;
    for (int y = layout.spectrogram.top + 1; y < layout.waveform.bottom - 1; ++y)
        for (int x = layout.spectrogram.left + 1; x < layout.spectrogram.right - 8; ++x) {
            ++compared;
            differing += frame.pixel(x, y) != whole.pixel(x, y);
        }
    EXPECT_GT(compared, 10000);
    EXPECT_EQ(differing, 0);
    // The outline itself is there.
    EXPECT_EQ(QColor(whole.pixel(layout.spectrogram.left, layout.spectrogram.top + 10)), QColor(0xFF, 0x30, 0x30));
    Explorer()->ApplyAnalysisSettings(analysis::LongAnalysisSettings{});

    // Half-way in time, on the tone's row: 1 s, about 1000 Hz, loud.
    const int x = static_cast<int>((layout.spectrogram.left + layout.spectrogram.right) / 2);
    const OverviewModel model{.sampleRateHz = 44100.0};
    int toneY = layout.spectrogram.bottom - 1;
    while (toneY > layout.spectrogram.top && OverviewPicture::HzAtY(layout, model, toneY) < 1000.0)
        --toneY;
    const QString reading = pane->ReadingAt(x, toneY);
    EXPECT_TRUE(reading.startsWith(QStringLiteral("1.0"))) << reading.toStdString();
    EXPECT_TRUE(reading.contains(QStringLiteral(" 秒  "))) << reading.toStdString();
    EXPECT_TRUE(reading.endsWith(QStringLiteral(" dBFS"))) << reading.toStdString();
    EXPECT_TRUE(pane->ReadingAt(layout.spectrogram.left - 5, toneY).isEmpty());
    QStringList parts = reading.split(QStringLiteral("  "));
    ASSERT_EQ(parts.size(), 3);
    EXPECT_NEAR(parts[1].chopped(3).toDouble(), 1000.0, 44100.0 / 2 / (layout.spectrogram.bottom - layout.spectrogram.top));
    EXPECT_GT(parts[2].chopped(5).replace(QStringLiteral("−"), QStringLiteral("-")).toDouble(), -20.0);

    // On the log axis the bottom row is 10 Hz and the top half the rate.
    struct Restore {
        ViewExplorer* explorer;
        ~Restore() { explorer->SetLogFrequency(false); }
    } restore{Explorer()};
    Explorer()->SetLogFrequency(true);
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->IsReady(); }, 5000));
    const QStringList bottom = pane->ReadingAt(x, layout.spectrogram.bottom - 1).split(QStringLiteral("  "));
    const QStringList top = pane->ReadingAt(x, layout.spectrogram.top).split(QStringLiteral("  "));
    ASSERT_EQ(bottom.size(), 3);
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(bottom[1], QStringLiteral("10 Hz"));
    EXPECT_EQ(top[1], QStringLiteral("22050 Hz"));
}

// From 1900 to 700 units wide the view's picture is never cut while the pane is docked:
// the pane narrows first, then is put away, and comes back when the window widens.
TEST_F(ContextMenuTest, TheOverviewGivesWayBeforeTheSpectrum)
{
    Load(ToneFile());
    Explorer()->SetOverview(true);
    QDockWidget* dock = Window()->findChild<QDockWidget*>(QStringLiteral("OverviewDock"));
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(dock->isVisible());
    const int height = Window()->height();
    bool gaveWay = false;
    for (int width = 1900; width >= 700; width -= 50) {
        Window()->resize(width, height);
        QCoreApplication::processEvents();
        SCOPED_TRACE(width);
        EXPECT_GE(Widget()->width(), 640) << "the picture is cut";
        if (!dock->isVisible())
            gaveWay = true;
        else
            EXPECT_FALSE(gaveWay) << "the pane came back while the window narrowed";
    }
    EXPECT_TRUE(gaveWay);
    OpenByRightButton()->hide();
    EXPECT_TRUE(Explorer()->Action(ViewExplorer::Item::Overview)->isChecked());  // still wanted
    EXPECT_EQ(AfxGetApp()->GetSettingsStore().GetString(ViewExplorer::kOverviewSection, ViewExplorer::kOverviewEntry, ""),
              CString("1"));
    Window()->resize(1900, height);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dock->isVisible());
    EXPECT_GE(Widget()->width(), 640);
    EXPECT_GE(dock->width(), 200);
    Explorer()->SetOverview(false);
    EXPECT_FALSE(dock->isVisible());
}

// Ctrl and the wheel zoom in time around the pointer, the middle button pans; a new
// window kind or a new file starts the pictures again, a new file on the whole of it.
TEST_F(ContextMenuTest, TheOverviewZoomsPansAndFollowsTheView)
{
    // Ten seconds of sound, long enough to zoom well in and still have room to pan.
    Load(test::ToneWave16(44100, 1, 441000, {{1000.0, 8000.0}}));
    Explorer()->SetOverview(true);
    OverviewPane* pane = Explorer()->Overview();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->IsReady(); }, 5000));

    const QPoint middle(pane->width() / 2, pane->height() / 3);
    const std::int64_t under = pane->FrameAt(middle.x());
    // Two notches in one event. Each narrows the range to 0.8 of it, so 0.8 * 0.8 = 0.64 of the
    // 441000 frames remain, about 282240.
    QWheelEvent zoom(middle, pane->mapToGlobal(middle), {}, QPoint(0, 240), Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane, &zoom);
    const std::int64_t span = pane->ToFrame() - pane->FromFrame();
    EXPECT_NEAR(static_cast<double>(span), 441000 * 0.64, 2.0);
    // The frame under the pointer has to stay there. The tolerance is the number of frames one
    // pixel covered before the zoom plus 2 for rounding.
    EXPECT_NEAR(static_cast<double>(pane->FrameAt(middle.x())), static_cast<double>(under), 441000 / pane->width() + 2.0);
    // Without Ctrl the wheel is not the pane's.
    QWheelEvent plain(middle, pane->mapToGlobal(middle), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane, &plain);
    EXPECT_EQ(pane->ToFrame() - pane->FromFrame(), span);
    // The zoomed range needs a picture of its own, so it is waited for before the pan starts from
    // a settled state.
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->IsReady(); }, 5000));

    const std::int64_t from = pane->FromFrame();
    // Dragging 100 pixels to the left brings later sound into view, so the first frame grows while
    // the span stays the same. This works because the zoom has left sound outside the range on
    // both sides.
    QTest::mousePress(pane, Qt::MiddleButton, Qt::NoModifier, middle);
    QMouseEvent move(QEvent::MouseMove, QPointF(middle.x() - 100, middle.y()), pane->mapToGlobal(QPointF(middle.x() - 100, middle.y())),
                     Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &move);
    QTest::mouseRelease(pane, Qt::MiddleButton, Qt::NoModifier, QPoint(middle.x() - 100, middle.y()));
    EXPECT_GT(pane->FromFrame(), from);
    EXPECT_EQ(pane->ToFrame() - pane->FromFrame(), span);
    EXPECT_EQ(View()->m_nFftPos, 20) << "panning moved the frame";

    // The pane's picture depends on the window kind, so the key must mark it as not ready at once.
    // If it stayed ready, the wait that follows would accept the old picture.
    QTest::keyClick(Widget(), Qt::Key_3);
    EXPECT_FALSE(pane->IsReady());
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->IsReady(); }, 5000));

    // A stereo file, a tone on the left, silence on the right: the waveform is the
    // analysed channel's.
    std::vector<std::int16_t> interleaved;
    // A square wave on the left, eight samples up and eight down, with zeros on the right. 16384
    // is half of the 16-bit full scale of 32768, so the expected peaks are exact: 0.5 for the
    // left, 0 for the right and (0.5 + 0) / 2 = 0.25 for the mix.
    for (int i = 0; i < 8000; ++i) {
        interleaved.push_back(static_cast<std::int16_t>(i % 16 < 8 ? 16384 : -16384));
        interleaved.push_back(0);
    }
    test::WaveSpec stereo;
    stereo.channels = 2;
    stereo.sampleRate = 8000;
    stereo.data = test::Pcm16(interleaved);
    const test::TempFile pair(test::MakeWave(stereo), "pair.wav");
    View()->LoadWaveNamed(pair.path().c_str());
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->IsReady(); }, 5000));
    EXPECT_FLOAT_EQ(*std::max_element(pane->WaveformHigh().begin(), pane->WaveformHigh().end()), 0.5f);
    // SetChannel chooses what is analysed and Changed() makes it known, after which the pane is no
    // longer ready until it has read the other channel.
    ASSERT_EQ(View()->SetChannel(ChannelChoice{ChannelChoice::Kind::Index, 1}), SourceError::None);
    View()->Changed();
    EXPECT_FALSE(pane->IsReady());
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->IsReady(); }, 5000));
    EXPECT_FLOAT_EQ(*std::max_element(pane->WaveformHigh().begin(), pane->WaveformHigh().end()), 0.0f);
    ASSERT_EQ(View()->SetChannel(ChannelChoice{ChannelChoice::Kind::Mid, 0}), SourceError::None);
    View()->Changed();
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->IsReady(); }, 5000));
    EXPECT_FLOAT_EQ(*std::max_element(pane->WaveformHigh().begin(), pane->WaveformHigh().end()), 0.25f);
    // Back to the default choice before the mono file below is loaded.
    ASSERT_EQ(View()->SetChannel(ChannelChoice{}), SourceError::None);

    // As a dropped file or the load command loads it.
    const test::TempFile next(test::ToneWave16(8000, 1, 16000, {{500.0, 8000.0}}), "next.wav");
    View()->LoadWaveNamed(next.path().c_str());
    EXPECT_FALSE(pane->IsReady());
    // The range must be that of the new file, 16000 frames, at once and before the picture is
    // complete. Nothing of the zoom made on the earlier file may remain.
    EXPECT_EQ(pane->FromFrame(), 0);
    EXPECT_EQ(pane->ToFrame(), 16000);
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->IsReady(); }, 5000));
    // Turning the pane off also stores that choice, so the tests after this one start without it.
    Explorer()->SetOverview(false);
}

TEST_F(ContextMenuTest, HarmonicMarksAreRendersHarmonicsAndGoAwayAgain)
{
    Load(ToneFile());
    QTest::keyClick(Widget(), Qt::Key_4);
    OpenByRightButton()->hide();
    QAction* harmonics = Explorer()->Action(ViewExplorer::Item::HarmonicMarks);
    ASSERT_NE(harmonics, nullptr);
    EXPECT_EQ(harmonics->text(), QStringLiteral("高調波表示"));
    EXPECT_FALSE(harmonics->isChecked());  // off by default: the plain screen
    int before = paints->count;
    harmonics->trigger();
    EXPECT_TRUE(View()->GetHarmonicMarks());
    ExpectRepaintAfter(before, "harmonic marks on");
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--window", "4", "--harmonics"}), 0);
    // Proves that the marks show at all. If they drew nothing in either program, the comparison
    // before this one would still find no difference.
    EXPECT_GT(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--window", "4"}), 0);
    OpenByRightButton()->hide();
    EXPECT_TRUE(harmonics->isChecked());
    before = paints->count;
    harmonics->trigger();
    EXPECT_FALSE(View()->GetHarmonicMarks());
    ExpectRepaintAfter(before, "harmonic marks off");
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--window", "4"}), 0);
}

// The log frequency axis: the plot, its marks and an average as render --log-freq draws
// them, the comparison as compare --log-freq; the choice kept for the next start.
TEST_F(ContextMenuTest, TheLogFrequencyAxisIsRenderLogFreqAndIsKept)
{
    Load(ToneFile());
    QTest::keyClick(Widget(), Qt::Key_1);
    struct Restore {
        ViewExplorer* explorer;
        ~Restore() { explorer->SetLogFrequency(false); }
    } restore{Explorer()};
    QAction* log = Explorer()->Action(ViewExplorer::Item::LogFrequency);
    OpenByRightButton()->hide();
    ASSERT_TRUE(log->isCheckable());
    EXPECT_FALSE(log->isChecked());
    const QString path = test::Q(wave->path());
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", path, "--window", "1"}), 0);

    int before = paints->count;
    log->trigger();
    ExpectRepaintAfter(before, "log axis on");
    EXPECT_TRUE(View()->GetPlotAxes().logFrequency);
    EXPECT_EQ(app->GetSettingsStore().GetString("Settings", "LogFrequency", "").GetString(), std::string("1"));
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", path, "--window", "1", "--log-freq"}), 0);
    EXPECT_GT(PixelsDifferingFromCli(Widget(), {"render", path, "--window", "1"}), 1000);
    ViewExplorer::Of(Window())->SetPeakMarks(true);
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", path, "--window", "1", "--log-freq", "--peaks", "4"}), 0);
    ViewExplorer::Of(Window())->SetPeakMarks(false);
    View()->SetHarmonicMarks(true);
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", path, "--window", "1", "--log-freq", "--harmonics"}), 0);
    View()->SetHarmonicMarks(false);

    Explorer()->ShowComparison();
    ComparisonWindow* comparison = Explorer()->Comparison();
    ASSERT_NE(comparison, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(comparison));
    comparison->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(comparison, {"compare", path, "--log-freq"}), 0);
    comparison->hide();

    analysis::LongAnalysisSettings settings;
    settings.length = 4096;
    settings.span = analysis::SpanKind::Whole;
    Explorer()->ApplyAnalysisSettings(settings);
    ASSERT_TRUE(AverageArrives(View()));
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", path, "--window", "1", "--length", "4096", "--whole", "--log-freq"}), 0);
    // The reading follows the axis: a 1000 Hz tone read where the log axis puts 1000 Hz.
    const AxisMap map(View()->GetPlotSettings());
    const std::optional<BinReading> reading =
        View()->BinAt(CSonalyxView::kPlotLeft + static_cast<int>(map.XOfHz(1000.0)), CSonalyxView::kPlotTop + 80);
    ASSERT_TRUE(reading);
    EXPECT_NEAR(reading->frequencyHz, 1000.0, 44100.0 / 4096 * 2);
    Explorer()->ApplyAnalysisSettings(analysis::LongAnalysisSettings{});

    before = paints->count;
    log->trigger();
    ExpectRepaintAfter(before, "log axis off");
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", path, "--window", "1"}), 0);
    EXPECT_EQ(app->GetSettingsStore().GetString("Settings", "LogFrequency", "").GetString(), std::string("0"));
}

// The axes' edges as sonalyx-cli takes them, to the last digit.
QStringList ZoomArguments(const PlotAxes& axes)
{
    QStringList args;
    const auto number = [](double v) { return QString::number(v, 'g', 17); };
    args << "--freq-min" << number(axes.freqMinHz.value_or(0.0));
    if (axes.freqMaxHz)
        args << "--freq-max" << number(*axes.freqMaxHz);
    if (axes.dbBottom)
        args << "--db-min" << number(*axes.dbBottom) << "--db-max" << number(axes.dbTop.value_or(0.0));
    return args;
}

// Ctrl+wheel zooms the frequencies about the pointer, Shift+wheel the levels, a drag
// with Shift into its rectangle; what is shown is render with those edges, the reading
// follows, and Backspace or a double-click goes back to the plain plot.
TEST_F(ExploreTest, TheWheelAndARectangleZoomAsRenderDrawsTheEdges)
{
    Load(ToneFile());
    QTest::keyClick(Widget(), Qt::Key_1);
    const QString path = test::Q(wave->path());
    const QPoint at(CSonalyxView::kPlotLeft + 100, CSonalyxView::kPlotTop + 40);
    const auto wheel = [&](Qt::KeyboardModifiers mods, int delta) {
        QWheelEvent event(at, Widget()->mapToGlobal(at), {}, QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Widget(), &event);
    };
    const double hzUnder = AxisMap([&] {
                               PlotSettings s = View()->GetPlotSettings();
                               s.axes.freqMinHz = 0.0;  // the linear axis of the first zoom: 0 to half the rate
                               return s;
                           }())
                               .HzOfX(100);
    const int pos = View()->m_nFftPos;
    wheel(Qt::ControlModifier, 240);
    EXPECT_EQ(View()->m_nFftPos, pos);  // the wheel zoomed and did not move the frame
    const PlotAxes zoomed = View()->GetPlotAxes();
    ASSERT_TRUE(zoomed.freqMinHz && zoomed.freqMaxHz);
    EXPECT_NEAR(*zoomed.freqMaxHz - *zoomed.freqMinHz, 22050.0 * 0.64, 1e-6);
    EXPECT_NEAR(AxisMap(View()->GetPlotSettings()).HzOfX(100), hzUnder, 1e-6);  // the frequency under the pointer stays
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), QStringList{"render", path, "--window", "1"} + ZoomArguments(zoomed)), 0);

    wheel(Qt::ShiftModifier, 120);
    const PlotAxes levels = View()->GetPlotAxes();
    ASSERT_TRUE(levels.dbTop && levels.dbBottom);
    EXPECT_NEAR(*levels.dbTop - *levels.dbBottom, 160.0 * 0.8, 1e-9);
    EXPECT_NEAR(AxisMap(View()->GetPlotSettings()).DbOfY(40), -40.0, 1e-9);
    ViewExplorer::Of(Window())->SetPeakMarks(true);
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), QStringList{"render", path, "--window", "1", "--peaks", "4"} + ZoomArguments(levels)), 0);
    ViewExplorer::Of(Window())->SetPeakMarks(false);

    // A rectangle from (20, 30) to (120, 90) of the plot.
    const AxisMap before(View()->GetPlotSettings());
    const QPoint from(CSonalyxView::kPlotLeft + 20, CSonalyxView::kPlotTop + 30);
    const QPoint to(CSonalyxView::kPlotLeft + 120, CSonalyxView::kPlotTop + 90);
    QTest::mousePress(Widget(), Qt::LeftButton, Qt::ShiftModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), Widget()->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::ShiftModifier);
    QApplication::sendEvent(Widget(), &move);
    QTest::mouseRelease(Widget(), Qt::LeftButton, Qt::ShiftModifier, to);
    const AxisMap inside(View()->GetPlotSettings());
    EXPECT_NEAR(inside.LowHz(), before.HzOfX(20), 1e-6);
    EXPECT_NEAR(inside.HighHz(), before.HzOfX(120), 1e-6);
    EXPECT_NEAR(inside.TopDb(), before.DbOfY(30), 1e-9);
    EXPECT_NEAR(inside.BottomDb(), before.DbOfY(90), 1e-9);
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), QStringList{"render", path, "--window", "1"} + ZoomArguments(View()->GetPlotAxes())), 0);
    // The reading is of the zoomed axes: the bin under the middle of the plot.
    const std::optional<BinReading> reading = View()->BinAt(CSonalyxView::kPlotLeft + 255, CSonalyxView::kPlotTop + 80);
    ASSERT_TRUE(reading);
    EXPECT_NEAR(reading->frequencyHz, inside.HzOfX(255), 44100.0 / 256 / 2 + 1e-9);

    // Panned by the middle button: what lay at x lies 50 units to the right.
    const double hzAt100 = inside.HzOfX(100);
    QTest::mousePress(Widget(), Qt::MiddleButton, Qt::NoModifier, at);
    const QPoint right = at + QPoint(50, 0);
    QMouseEvent pan(QEvent::MouseMove, QPointF(right), Widget()->mapToGlobal(QPointF(right)), Qt::NoButton, Qt::MiddleButton,
                    Qt::NoModifier);
    QApplication::sendEvent(Widget(), &pan);
    QTest::mouseRelease(Widget(), Qt::MiddleButton, Qt::NoModifier, right);
    EXPECT_NEAR(AxisMap(View()->GetPlotSettings()).HzOfX(150), hzAt100, 1e-6);

    // Back to the plain plot, by Backspace and by a double-click.
    QTest::keyClick(Widget(), Qt::Key_Backspace);
    EXPECT_TRUE(View()->GetPlotAxes().IsPlain());
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", path, "--window", "1"}), 0);
    wheel(Qt::ControlModifier, 120);
    EXPECT_FALSE(View()->GetPlotAxes().IsPlain());
    QTest::mouseDClick(Widget(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(View()->GetPlotAxes().IsPlain());
    // Zoomed out past the whole axis is the plain axis again; the plain wheel still moves the frame.
    wheel(Qt::ControlModifier, 120);
    wheel(Qt::ControlModifier, -600);
    EXPECT_TRUE(View()->GetPlotAxes().IsPlain());
    wheel(Qt::NoModifier, -120);
    EXPECT_EQ(View()->m_nFftPos, pos + 1);
}

// Two clicks put cursors A and B on the bins under them; the reading and the plot give
// their frequencies, levels and differences, on zoomed axes as well; Escape takes them away.
TEST_F(ExploreTest, TwoClicksPlaceCursorsThatReadTheirDifference)
{
    Load(ToneFile());  // 1000 Hz loud, 5512.5 Hz faint
    QTest::keyClick(Widget(), Qt::Key_1);
    const auto xOf = [&](double hz) { return CSonalyxView::kPlotLeft + static_cast<int>(PlotXOfHz(View()->GetPlotSettings(), hz)); };
    QTest::mouseClick(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(xOf(1000.0), CSonalyxView::kPlotTop + 60));
    QTest::mouseClick(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(xOf(5512.5), CSonalyxView::kPlotTop + 60));
    const std::vector<CursorMark> marks = View()->CursorReadings();
    ASSERT_EQ(marks.size(), 2u);
    const double binHz = 44100.0 / 256;
    EXPECT_EQ(marks[0].frequencyHz, std::round(1000.0 / binHz) * binHz);
    EXPECT_EQ(marks[1].frequencyHz, 32 * binHz);
    const analysis::Spectrum spectrum = View()->AnalysedSpectrum();
    EXPECT_DOUBLE_EQ(marks[0].levelDb, SpectrumPlot::MagnitudeDb(spectrum.magnitudes[6], 16));
    EXPECT_DOUBLE_EQ(marks[1].levelDb, SpectrumPlot::MagnitudeDb(spectrum.magnitudes[32], 16));
    EXPECT_LT(marks[1].levelDb - marks[0].levelDb, -20.0);  // 300 against 8000
    const std::string summary = CursorSummary(marks);
    EXPECT_NE(summary.find("Δf " + FormatFixedForDisplay(marks[1].frequencyHz - marks[0].frequencyHz, 2) + " Hz"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("ΔdB " + FormatFixedForDisplay(marks[1].levelDb - marks[0].levelDb, 2) + " dB"), std::string::npos)
        << summary;
    // In the reading under the pointer, and drawn on the plot.
    const QPoint at(72, 150);
    QHelpEvent help(QEvent::ToolTip, at, Widget()->mapToGlobal(at));
    QApplication::sendEvent(Widget(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().endsWith(QString::fromStdString("\n" + summary))) << QToolTip::text().toStdString();
    Widget()->repaint();
    const QImage shown = Widget()->grab().toImage();
    int green = 0;
    for (int y = CSonalyxView::kPlotTop; y <= CSonalyxView::kPlotTop + SpectrumPlot::kHeight; ++y)
        green += QColor(shown.pixel(xOf(marks[0].frequencyHz), y)) == QColor(0, 128, 0);
    EXPECT_GT(green, 20);

    // A third click moves A; on zoomed axes the cursors are where those axes put them.
    const double b = *View()->CursorHz(CSonalyxView::kCursorB);
    QTest::mouseClick(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(xOf(2000.0), CSonalyxView::kPlotTop + 60));
    EXPECT_EQ(*View()->CursorHz(CSonalyxView::kCursorB), b);
    EXPECT_NEAR(*View()->CursorHz(CSonalyxView::kCursorA), 2000.0, binHz);
    PlotAxes zoom;
    zoom.freqMinHz = 1500.0;
    zoom.freqMaxHz = 6000.0;
    View()->SetPlotAxes(zoom);
    QTest::mouseClick(Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(xOf(3000.0), CSonalyxView::kPlotTop + 60));
    EXPECT_NEAR(*View()->CursorHz(CSonalyxView::kCursorB), 3000.0, 2.0 * 4500.0 / SpectrumPlot::kWidth);
    View()->SetPlotAxes(PlotAxes{});
    // With Ctrl a click snaps to the nearest tone the readout finds: 1200 Hz goes to 1000 Hz.
    QTest::mouseClick(Widget(), Qt::LeftButton, Qt::ControlModifier, QPoint(xOf(1200.0), CSonalyxView::kPlotTop + 60));
    const std::vector<ToneEstimate> tones = View()->EstimateTones(CSonalyxView::kMaxPeakMarks);
    ASSERT_FALSE(tones.empty());
    EXPECT_NEAR(*View()->CursorHz(CSonalyxView::kCursorA), 1000.0, 1.0);
    QTest::keyClick(Widget(), Qt::Key_Escape);
    EXPECT_TRUE(View()->CursorReadings().empty());
}

// 保持 keeps the trace shown under the live one: over another position of the file, and
// over another file, as render --overlay draws it, with the difference as --difference.
TEST_F(ContextMenuTest, AHeldTraceIsRenderOverlayOverAnotherPositionOrFile)
{
    Load(ToneFile());
    QTest::keyClick(Widget(), Qt::Key_1);
    const QString path = test::Q(wave->path());
    QAction* hold = Explorer()->Action(ViewExplorer::Item::Hold);
    QAction* difference = Explorer()->Action(ViewExplorer::Item::Difference);
    OpenByRightButton()->hide();
    EXPECT_TRUE(hold->isEnabled());
    EXPECT_FALSE(difference->isEnabled());
    hold->trigger();
    ASSERT_TRUE(View()->GetHeldTrace());
    EXPECT_EQ(View()->GetHeldTrace()->label, "tone.wav 20 %");

    // Another position of the same file.
    View()->SetFftPos(70);
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", path, "--window", "1", "--pos", "70", "--overlay", path + ":20"}), 0);
    OpenByRightButton()->hide();
    EXPECT_TRUE(hold->isChecked());
    ASSERT_TRUE(difference->isEnabled());
    difference->trigger();
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", path, "--window", "1", "--pos", "70", "--overlay", path + ":20",
                                                "--difference"}),
              0);

    // Another file, on a log axis.
    test::TempDir dir;
    const std::string otherPath = dir.file("other.wav");
    test::WriteBytes(otherPath, test::ToneWave16(44100, 1, 44100, {{3000.0, 9000.0}}));
    View()->LoadWaveNamed(otherPath.c_str());
    ASSERT_TRUE(View()->GetHeldTrace());
    struct Restore {
        ViewExplorer* explorer;
        ~Restore() { explorer->SetLogFrequency(false); }
    } restore{Explorer()};
    Explorer()->SetLogFrequency(true);
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(otherPath), "--window", "1", "--pos", "70", "--overlay",
                                                path + ":20", "--difference", "--log-freq"}),
              0);
    // Let go: the plain plot again.
    OpenByRightButton()->hide();
    hold->trigger();
    EXPECT_FALSE(View()->GetHeldTrace());
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(otherPath), "--window", "1", "--pos", "70", "--log-freq"}), 0);
    View()->SetOverlayDifference(false);
}

// A long frame's trace held over another: the same picture as render with the frame options.
TEST_F(ContextMenuTest, AHeldLongFrameIsRenderOverlayWithTheFrameOptions)
{
    Load(ToneFile());
    QTest::keyClick(Widget(), Qt::Key_1);
    const QString path = test::Q(wave->path());
    analysis::LongAnalysisSettings settings;
    settings.length = 8192;
    Explorer()->ApplyAnalysisSettings(settings);
    View()->HoldTrace();
    ASSERT_TRUE(View()->GetHeldTrace());
    EXPECT_FALSE(View()->GetHeldTrace()->IsPlainFrame());
    View()->SetFftPos(60);
    View()->SetOverlayDifference(true);
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", path, "--window", "1", "--length", "8192", "--pos", "60", "--overlay",
                                                path + ":20", "--difference"}),
              0);
    View()->SetHeldTrace(std::nullopt);
    View()->SetOverlayDifference(false);
    Explorer()->ApplyAnalysisSettings(analysis::LongAnalysisSettings{});
}

TEST_F(ContextMenuTest, TheComparisonIsSonalyxCliComparesAndFollowsThePosition)
{
    Load(ToneFile());
    // The position is moved before the window is opened, so the first comparison also shows that
    // it starts from the view's present settings.
    QTest::keyClick(Widget(), Qt::Key_End);
    OpenByRightButton();
    Explorer()->Action(ViewExplorer::Item::Comparison)->trigger();
    ComparisonWindow* comparison = Explorer()->Comparison();
    ASSERT_NE(comparison, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(comparison));
    EXPECT_EQ(comparison->windowTitle(), QStringLiteral("窓関数の比較"));
    EXPECT_EQ(PixelsDifferingFromCli(comparison, {"compare", test::Q(wave->path()), "--pos", "100"}), 0);

    // The fixture's counter watches the view's widget, so this window needs one of its own. It is
    // fresh, and any paint after the key makes the count rise above 0.
    PaintCounter comparisonPaints(comparison);
    QTest::keyClick(Widget(), Qt::Key_PageUp);
    EXPECT_TRUE(QTest::qWaitFor([&] { return comparisonPaints.count > 0; }, 2000)) << "the comparison did not follow";
    // Scene() tells what the window was given and the picture tells what it drew, so a failure
    // shows which of the two is wrong.
    EXPECT_EQ(comparison->Scene().fftPos, 90);
    EXPECT_EQ(PixelsDifferingFromCli(comparison, {"compare", test::Q(wave->path()), "--pos", "90"}), 0);

    // A new file is shown too; the old samples are never read again.
    test::TempFile other(test::ToneWave16(22050, 1, 22050, {{3000.0, 9000.0}}), "other.wav");
    // Taken after the picture comparison, since grabbing the window paints it and would otherwise
    // be mistaken for the reaction to the new file.
    const int before = comparisonPaints.count;
    View()->LoadWaveNamed(other.path().c_str());
    EXPECT_TRUE(QTest::qWaitFor([&] { return comparisonPaints.count > before; }, 2000));
    EXPECT_EQ(comparison->Scene().header.sampleRateHz, 22050);
    // The position chosen before the load, 90, still holds for the new file.
    EXPECT_EQ(PixelsDifferingFromCli(comparison, {"compare", test::Q(other.path()), "--pos", "90"}), 0);
}

TEST_F(ContextMenuTest, TheFiguresAreSonalyxCliWindowsTableWithTheCurrentKindMarked)
{
    const test::CliResult r = test::RunCli({"window", "--figures", "--all"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = test::Lines(r.out);
    // The six of the window dialog first, then the kinds of long frames.
    ASSERT_EQ(lines.size(), 1u + analysis::kWindowKindCount);

    QTest::keyClick(Widget(), Qt::Key_3);
    OpenByRightButton();
    Explorer()->Action(ViewExplorer::Item::Figures)->trigger();
    FiguresWindow* figures = Explorer()->Figures();
    ASSERT_NE(figures, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(figures));
    QTableWidget* table = figures->Table();
    ASSERT_EQ(table->rowCount(), analysis::kWindowKindCount);
    // The CLI's numbers; the six named as the window dialog names them, the others by their captions.
    const DialogTemplateResource* winSel = FindDialogTemplate(IDD_DLG_WINSEL);
    ASSERT_NE(winSel, nullptr);
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << table->item(row, c)->text();
        QStringList expected = QString::fromStdString(lines[static_cast<std::size_t>(row) + 1]).split(' ', Qt::SkipEmptyParts);
        ASSERT_EQ(expected.size(), table->columnCount());
        expected[1] = row < WindowKind::kCount ? QString::fromUtf8(winSel->controls[static_cast<std::size_t>(row) + 2].text)
                                               : QString::fromUtf8(analysis_texts::kLongKindCaptions[row - WindowKind::kCount]);
        EXPECT_EQ(cells, expected);
    }
    auto marked = [table] {
        std::vector<int> rows;
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->font().bold())
                rows.push_back(row);
        return rows;
    };
    EXPECT_EQ(marked(), std::vector<int>{3});
    QTest::keyClick(Widget(), Qt::Key_Down);
    EXPECT_TRUE(QTest::qWaitFor([&] { return marked() == std::vector<int>{4}; }, 2000)) << "the mark did not follow";
    // A kind of long frames chosen in the analysis settings marks its own row.
    analysis::LongAnalysisSettings kaiser;
    kaiser.kind = analysis::kKaiserWindow;
    View()->SetLongAnalysis(kaiser);
    EXPECT_TRUE(QTest::qWaitFor([&] { return marked() == std::vector<int>{analysis::kKaiserWindow}; }, 2000));
}

// Saves through the context menu and compares the result with what sonalyx-cli writes for the same
// file and settings. Both outputs go into dir, which a test can then list to see that nothing else
// was left there.
class SaveTest : public ContextMenuTest {
protected:
    // Chooses item with the save dialog answering path ("" cancels); the dialog's filters.
    QStringList Save(ViewExplorer::Item item, const std::string& path)
    {
        QStringList filters;
        // Replaces the fixture's answer, so nextFile no longer matters after a Save. The dialog
        // runs inside trigger() below, while path and filters are still there to be referred to.
        platform.fileDialog = [&](CFileDialog& dlg) {
            EXPECT_FALSE(dlg.IsOpenDialog());
            // The question before overwriting is left to the dialog, so the flag has to be set for
            // each save.
            EXPECT_TRUE(dlg.GetFlags() & OFN_OVERWRITEPROMPT);
            filters = QtFileDialogRunner::NameFiltersOf(dlg);
            if (path.empty())
                return IDCANCEL;
            dlg.SetPathName(path);
            return IDOK;
        };
        OpenByRightButton()->hide();
        Explorer()->Action(item)->trigger();
        return filters;
    }

    test::Bytes CliOutput(QStringList args, const std::string& out)
    {
        args << QStringLiteral("-o") << test::Q(out);
        const test::CliResult r = test::RunCli(args);
        // EXPECT and not ASSERT, since an ASSERT can only be used in a function that returns
        // nothing. After a failed run the comparison in the caller fails as well.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return test::ReadFileBytes(out);
    }

    test::TempDir dir;
};

// A PDF names the moment it was made; everything else must match.
test::Bytes WithoutPdfDates(test::Bytes pdf)
{
    std::string text(pdf.begin(), pdf.end());
    // Both keys end with the opening bracket, and everything from there to the closing one is cut:
    // "/ModDate (abc)" becomes "/ModDate ()". The search goes on one character later, so every
    // occurrence is treated.
    for (const std::string key : {"/CreationDate (", "/ModDate ("}) {
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            const std::size_t end = text.find(')', at);
            text.erase(at + key.size(), end - at - key.size());
        }
    }
    return test::Bytes(text.begin(), text.end());
}

TEST_F(SaveTest, ThePictureIsTheFileRenderWritesForTheSameSettings)
{
    Load(ToneFile());
    QTest::keyClick(Widget(), Qt::Key_3);
    QTest::keyClick(Widget(), Qt::Key_End);
    // The filters offered are part of the check: one for each of the three kinds of picture that
    // can be written, PNG first.
    EXPECT_EQ(Save(ViewExplorer::Item::SavePicture, dir.file("a.png")),
              (QStringList{"PNG 画像 (*.png)", "SVG 画像 (*.svg)", "PDF (*.pdf)"}));
    // The settings shared by the renders below; kind 3 and position 100 are what the two keys have
    // set.
    const QStringList same = {"render", test::Q(wave->path()), "--window", "3", "--pos", "100"};
    EXPECT_EQ(test::ReadFileBytes(dir.file("a.png")), CliOutput(same, dir.file("cli.png")));
    Save(ViewExplorer::Item::SavePicture, dir.file("a.svg"));
    EXPECT_EQ(test::ReadFileBytes(dir.file("a.svg")), CliOutput(same, dir.file("cli.svg")));
    Save(ViewExplorer::Item::SavePicture, dir.file("a.pdf"));
    const test::Bytes pdf = test::ReadFileBytes(dir.file("a.pdf"));
    // Asserted before the first four bytes are read. The PDFs are then compared without their
    // dates, which differ between two runs.
    ASSERT_GT(pdf.size(), 4u);
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 4), "%PDF");
    EXPECT_EQ(WithoutPdfDates(pdf), WithoutPdfDates(CliOutput(same, dir.file("cli.pdf"))));

    // With the peak marks on, as render --peaks draws them.
    Explorer()->SetPeakMarks(true);
    Save(ViewExplorer::Item::SavePicture, dir.file("peaks.png"));
    // The options are added to a copy, so the shared list stays as it is.
    EXPECT_EQ(test::ReadFileBytes(dir.file("peaks.png")),
              CliOutput(QStringList(same) << "--peaks" << "4", dir.file("cli-peaks.png")));
    EXPECT_TRUE(messages.empty());
}

TEST_F(SaveTest, TheCsvIsWhatSpectrumPrints)
{
    Load(ToneFile());
    QTest::keyClick(Widget(), Qt::Key_5);
    QTest::keyClick(Widget(), Qt::Key_PageDown);
    Save(ViewExplorer::Item::SaveCsv, dir.file("bins.csv"));
    // The CSV is compared with what the command prints, not with a file it writes, so the line
    // ends have to be the same too. The position is 20 plus one page of 10.
    const test::CliResult r = test::RunCli({"spectrum", test::Q(wave->path()), "--window", "5", "--pos", "30"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const test::Bytes csv = test::ReadFileBytes(dir.file("bins.csv"));
    EXPECT_EQ(std::string(csv.begin(), csv.end()), r.out);
    EXPECT_TRUE(messages.empty());
}

// With analysis settings, the CSV and the picture are what spectrum and render give for them.
TEST_F(SaveTest, WithLongFramesTheCsvAndPictureAreSpectrumsAndRenders)
{
    Load(ToneFile());
    QTest::keyClick(Widget(), Qt::Key_2);
    analysis::LongAnalysisSettings settings;
    settings.length = 2048;
    settings.span = analysis::SpanKind::Range;
    settings.fromSeconds = 0.25;
    settings.toSeconds = 0.75;
    settings.overlap = 0.25;
    settings.average = analysis::AverageKind::Max;
    ViewExplorer::Of(Window())->ApplyAnalysisSettings(settings);
    ASSERT_TRUE(AverageArrives(View()));
    const QStringList same{"--window", "2", "--length", "2048", "--from", "0.25", "--to", "0.75", "--overlap", "0.25",
                           "--average", "max"};
    Save(ViewExplorer::Item::SaveCsv, dir.file("bins.csv"));
    const test::CliResult r = test::RunCli(QStringList{"spectrum", test::Q(wave->path())} + same);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const test::Bytes csv = test::ReadFileBytes(dir.file("bins.csv"));
    EXPECT_EQ(std::string(csv.begin(), csv.end()), r.out);
    Save(ViewExplorer::Item::SavePicture, dir.file("long.png"));
    EXPECT_EQ(test::ReadFileBytes(dir.file("long.png")),
              CliOutput(QStringList{"render", test::Q(wave->path())} + same, dir.file("cli-long.png")));
    EXPECT_TRUE(messages.empty());
}

// A file beyond the record's 32-bit sizes is read in place: the status bar says so, and its
// whole average, worked out off the UI thread, is the one sonalyx-cli gives.
TEST_F(SaveTest, AFileBeyondTheRecordIsAveragedInPlaceAsTheCliAveragesIt)
{
    // 3 GB of 16-bit stereo, a hole but for a 3 kHz tone in its last second.
    constexpr std::int64_t kDataBytes = 3000000000;
    test::WaveSpec spec;
    spec.channels = 2;
    spec.dataSizeOverride = kDataBytes;
    const std::string path = dir.file("long.wav");
    test::WriteSparseFile(path, test::MakeWave(spec), 44 + kDataBytes);
    const test::Bytes tone = test::ToneWave16(44100, 2, 44100, {{3000.0, 16000.0}});
    test::WriteBytesAt(path, 44 + kDataBytes - 4 * 44100, test::Bytes(tone.begin() + 44, tone.end()));
    View()->LoadWaveNamed(path.c_str());
    ASSERT_TRUE(View()->ShowsSourceInPlace());
    const auto* bar = dynamic_cast<CStatusBar*>(app->m_pMainWnd->GetControlBar(AFX_IDW_STATUS_BAR));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetPaneText(0).str(),
              path + " のサンプルは 3000000000 バイトあり、記録 (2 GiB まで) に収まらないため、記録を介さずに解析しています。");

    analysis::LongAnalysisSettings settings;
    settings.length = 4096;
    settings.span = analysis::SpanKind::Whole;
    ViewExplorer::Of(Window())->ApplyAnalysisSettings(settings);
    // The average runs on the window's background job.
    ASSERT_TRUE(QTest::qWaitFor([this] { return View()->HasAverageOf(View()->EffectiveLongAnalysis()); }, 20000));
    Save(ViewExplorer::Item::SaveCsv, dir.file("bins.csv"));
    const test::CliResult r = test::RunCli({"spectrum", test::Q(path), "--length", "4096", "--whole"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const test::Bytes csv = test::ReadFileBytes(dir.file("bins.csv"));
    EXPECT_EQ(std::string(csv.begin(), csv.end()), r.out);
    // Bin 279 (3003.9 Hz) holds the tone: its level in a frame of it, over the 17007 s the
    // second of tone is averaged into.
    const auto levelOf279 = [](const std::string& out) {
        const std::size_t row = out.find("\n279,3003.8818359375,");
        return row == std::string::npos ? 0.0 : std::stod(out.substr(row + 21));
    };
    const test::CliResult frame = test::RunCli({"spectrum", test::Q(path), "--length", "4096", "--at", "17006"});
    ASSERT_EQ(frame.exitCode, 0) << frame.err;
    EXPECT_NEAR(levelOf279(r.out), levelOf279(frame.out) + 10.0 * std::log10(44100.0 / 750000000.0), 0.5);
    EXPECT_TRUE(messages.empty());

    // The next such file loaded gets its own average as a file in the record does.
    const std::string other = dir.file("other.wav");
    test::WriteSparseFile(other, test::MakeWave(spec), 44 + kDataBytes);
    View()->LoadWaveNamed(other.c_str());
    ASSERT_TRUE(View()->ShowsSourceInPlace());
    EXPECT_TRUE(QTest::qWaitFor([this] { return View()->HasAverageOf(View()->EffectiveLongAnalysis()); }, 20000));
}

TEST_F(SaveTest, AFileThatCannotBeWrittenIsToldAndNothingIsLeftBehind)
{
    Load(ToneFile());
    struct Case {
        ViewExplorer::Item item;
        std::string path;
        const char* reason;  // nullptr: no message
    };
    // Covers a missing folder, a device that takes no data, a suffix that is none of the three
    // picture kinds, and a cancelled dialog.
    const Case cases[] = {
        {ViewExplorer::Item::SavePicture, dir.file("no-such-dir/a.png"), "フォルダーがありません"},
        {ViewExplorer::Item::SaveCsv, dir.file("no-such-dir/a.csv"), "フォルダーがありません"},
        {ViewExplorer::Item::SavePicture, "/dev/full", nullptr},  // a device: told by its suffix first
        {ViewExplorer::Item::SaveCsv, "/dev/full", "ディスクの空きが足りません"},
        {ViewExplorer::Item::SavePicture, dir.file("a.bmp"), ".png、.svg、.pdf"},
        {ViewExplorer::Item::SavePicture, "", nullptr},
    };
    for (const Case& c : cases) {
        messages.clear();
        Save(c.item, c.path);
        if (c.path.empty()) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        // Exactly one message is due for every case with a path, also where no reason is given in
        // the table; there only its wording beyond the path is left open. It must name the file
        // that could not be written.
        ASSERT_EQ(messages.size(), 1u) << c.path;
        EXPECT_NE(messages[0].find(c.path), std::string::npos) << messages[0];
        if (c.reason != nullptr) {
            EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
        }
    }
    // The test's folder was empty at the start, so anything listed would be a partly written file
    // or a folder made on the way.
    EXPECT_EQ(QDir(test::Q(dir.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
}

TEST_F(SaveTest, TheLoadedRecordingIsNeverSavedOver)
{
    // The recording under a picture's name too, as the loader goes by the content.
    const std::string take = dir.file("take.svg");
    test::WriteFileBytes(take, ToneFile());
    View()->LoadWaveNamed(take.c_str());  // as the load command and a drop load it
    ASSERT_TRUE(View()->m_bLoaded);
    const test::Bytes recording = test::ReadFileBytes(take);
    // Two more names for the same recording. The symbolic link can be followed to it, but the hard
    // link has a path of its own, so comparing paths would not be enough to recognise it.
    ASSERT_EQ(::symlink("take.svg", dir.file("link.csv").c_str()), 0);
    ASSERT_EQ(::link(take.c_str(), dir.file("hard.png").c_str()), 0);
    struct Case {
        ViewExplorer::Item item;
        std::string path;
    };
    const Case cases[] = {
        {ViewExplorer::Item::SavePicture, take},
        {ViewExplorer::Item::SaveCsv, take},
        {ViewExplorer::Item::SaveCsv, dir.file("link.csv")},
        {ViewExplorer::Item::SavePicture, dir.file("hard.png")},
    };
    for (const Case& c : cases) {
        messages.clear();
        Save(c.item, c.path);
        ASSERT_EQ(messages.size(), 1u) << c.path;
        EXPECT_EQ(messages[0], c.path + "\nは読み込んでいる録音のファイルです。録音が失われるため、上書きしません。");
        // After each attempt the recording's bytes are compared, not just the message, and the
        // folder is listed with hidden files so that a temporary one would show. The links have to
        // survive as well.
        EXPECT_EQ(test::ReadFileBytes(take), recording) << c.path;
        QStringList names = QDir(test::Q(dir.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
        EXPECT_EQ(names.join(' ').toStdString(), "hard.png link.csv take.svg") << c.path;
    }
    // Another file in the same folder is saved as ever.
    messages.clear();
    // The counterpart: the refusal goes by the file and not by its folder.
    Save(ViewExplorer::Item::SaveCsv, dir.file("other.csv"));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(test::ReadFileBytes(dir.file("other.csv")).empty());
}

// Prints through the suite's print runner into PDF files and looks at what is left in the folder
// afterwards.
class PrintToFileTest : public ExploreTest {
protected:
    void TearDown() override
    {
        // The print runner belongs to the suite and outlives the test. Both the dialog's answer
        // and the printer's output file are taken back, else a later test would print to this
        // one's file.
        s_qt->PrintRunner().SetPrintDialog({});
        s_qt->PrintRunner().Printer().setOutputFileName(QString());
        ExploreTest::TearDown();
    }
    // 印刷... with the printer dialog sending the job to the PDF file path.
    void PrintTo(const std::string& path)
    {
        // Holds its own copy of path, because the handler stays installed after this function has
        // returned. TRUE stands for the user's OK.
        s_qt->PrintRunner().SetPrintDialog([path](QPrinter& printer, CPrintInfo*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(path));
            return TRUE;
        });
        Window()->RunCommand(ID_FILE_PRINT);
    }
    QStringList Entries() const
    {
        // QDir::System adds entries such as links whose target is missing, so a leftover of any
        // sort is listed.
        return QDir(test::Q(dir.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    test::TempDir dir;
};

TEST_F(PrintToFileTest, AFailedWriteIsToldWithItsReasonAndLeavesNoCutPdf)
{
    Load(ToneFile());
    const std::string pdf = dir.file("page.pdf");
    PrintTo(pdf);
    const test::Bytes page = test::ReadFileBytes(pdf);
    // Makes sure that the page is larger than the limit set below, so the second print is certain
    // to hit it.
    ASSERT_GT(page.size(), 4096u);
    EXPECT_EQ(std::string(page.begin(), page.begin() + 5), "%PDF-");
    EXPECT_TRUE(messages.empty());

    // A file-size limit below the page, as a nearly full disk: the old file stays whole.
    test::WriteFileBytes(pdf, {'k', 'e', 'e', 'p'});
    // Kept so that the limit can be put back. It applies to the whole process, so every file
    // written in the meantime would be cut as well.
    rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Only the soft limit is lowered. The hard one keeps its value, since an ordinary process
    // could not raise it again.
    const rlimit limited{4096, previous.rlim_max};
    struct sigaction ignore {}, before {};
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, and that is what the program has to report.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &before);
    ::setrlimit(RLIMIT_FSIZE, &limited);
    PrintTo(pdf);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::sigaction(SIGXFSZ, &before, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], pdf + "\nに書き込めません。ファイルが大きすぎます。");
    EXPECT_EQ(test::ReadFileBytes(pdf), (test::Bytes{'k', 'e', 'e', 'p'}));
    // The old file's four bytes are intact and no temporary file stands beside it.
    EXPECT_EQ(Entries(), QStringList{"page.pdf"});

    // A full device, through a link that stays.
    struct stat full {};
    // Runs only where the device exists and is a character device; elsewhere this part is left out
    // without failing.
    if (::stat("/dev/full", &full) == 0 && S_ISCHR(full.st_mode)) {
        messages.clear();
        const std::string link = dir.file("full.pdf");
        ASSERT_EQ(::symlink("/dev/full", link.c_str()), 0);
        PrintTo(link);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], link + "\nに書き込めません。ディスクの空きが足りません。");
        struct stat st {};
        // lstat looks at the link itself. stat would follow it to the device and could not tell
        // whether the link had been replaced by a file.
        EXPECT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
}

TEST_F(PrintToFileTest, TheLoadedRecordingIsNotPrintedOver)
{
    Load(ToneFile());
    const std::string take = dir.file("take.pdf");
    // A hard link gives the loaded WAV a name that looks like a print target, so it has to be
    // recognised as the same file and not by its name.
    ASSERT_EQ(::link(wave->path().c_str(), take.c_str()), 0);
    const test::Bytes recording = test::ReadFileBytes(take);
    PrintTo(take);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], take + "\nは読み込んでいる録音のファイルです。録音が失われるため、上書きしません。");
    EXPECT_EQ(test::ReadFileBytes(wave->path()), recording);
}

// The save dialogs open where the last save went (kept in the settings), else beside
// the loaded file.
TEST_F(SaveTest, TheSaveDialogsOpenInTheLastSavesFolderElseBesideTheLoadedFile)
{
    test::TempDir waves;
    test::TempDir other;
    const std::string wavePath = waves.file("tone.wav");
    test::WriteFileBytes(wavePath, ToneFile());
    ASSERT_TRUE(View()->LoadWave(wavePath.c_str()));
    std::vector<std::string> initial;
    // Used in place of Save because the name proposed by the dialog has to be noted before it is
    // answered.
    auto save = [&](ViewExplorer::Item item, const std::string& path) {
        platform.fileDialog = [&, path](CFileDialog& dlg) {
            initial.push_back(dlg.GetInitialFileName().str());
            if (path.empty())
                return IDCANCEL;
            dlg.SetPathName(path);
            return IDOK;
        };
        Explorer()->Action(item)->trigger();
    };
    save(ViewExplorer::Item::SavePicture, "");  // cancelled: nothing remembered
    // This dialog still opens beside the recording, as the first was cancelled. Its save puts the
    // other folder in the settings, which the third, fourth and fifth dialogs then open in; the
    // failed save in between does not change that.
    save(ViewExplorer::Item::SaveCsv, other.file("bins.csv"));
    save(ViewExplorer::Item::SavePicture, other.file("a.png"));
    save(ViewExplorer::Item::SaveCsv, "/no-such-dir/x.csv");  // failed: not remembered
    save(ViewExplorer::Item::SaveCsv, "");
    EXPECT_EQ(initial, (std::vector<std::string>{waves.file("spectrum.png"), waves.file("spectrum.csv"),
                                                 other.file("spectrum.png"), other.file("spectrum.csv"),
                                                 other.file("spectrum.csv")}));
    EXPECT_EQ(AfxGetApp()->GetSettingsStore().GetString("Save", "Folder", "").str(), other.path());

    // A remembered folder that is gone: beside the loaded file again.
    AfxGetApp()->GetSettingsStore().WriteString("Save", "Folder", CString(other.file("gone")));
    initial.clear();
    save(ViewExplorer::Item::SavePicture, "");
    EXPECT_EQ(initial, std::vector<std::string>{waves.file("spectrum.png")});
    ASSERT_EQ(messages.size(), 1u);  // the failed write only
}

// An SVG names the family that drew its texts, then the fallbacks the program tries and
// the generic sans-serif: the window's file and render's, for the screen and the page.
TEST_F(SaveTest, SvgsNameTheFamilyThatDrewThemWithTheFallbacks)
{
    Load(ToneFile());
    // The family really used on this machine, which is another than the requested face when that
    // one is not installed.
    const QString drawn = QFontInfo(QtFontLookup::FontFor(CFont::ViewFontDescription(), nullptr)).family();
    const QString face = QString::fromUtf8(CFont::ViewFontDescription().lfFaceName);
    Save(ViewExplorer::Item::SavePicture, dir.file("window.svg"));
    // The two CLI files are written while the array is being filled: each lambda runs at once,
    // makes its file and returns the path.
    const std::string files[] = {
        dir.file("window.svg"),
        [&] { CliOutput({"render", test::Q(wave->path())}, dir.file("cli.svg")); return dir.file("cli.svg"); }(),
        [&] {
            CliOutput({"render", test::Q(wave->path()), "--print-layout"}, dir.file("page.svg"));
            return dir.file("page.svg");
        }(),
    };
    for (const std::string& file : files) {
        const test::Bytes bytes = test::ReadFileBytes(file);
        const QString svg = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        const QRegularExpression attribute(QStringLiteral("<text[^>]*font-family=\"([^\"]*)\""));
        int texts = 0;
        for (auto it = attribute.globalMatch(svg); it.hasNext();) {
            const QStringList families = it.next().captured(1).split(QStringLiteral(", "));
            ++texts;
            // At least the family that drew the text and the generic one at the end. Asserted
            // before first() and last() are read.
            ASSERT_GE(families.size(), 2) << file;
            EXPECT_EQ(families.first(), drawn) << file;
            EXPECT_EQ(families.last(), QStringLiteral("sans-serif")) << file;
            // The requested face is listed in every case: bare when it is the one that drew the
            // text, in single quotes when it stands among the fallbacks.
            EXPECT_TRUE(families.contains(drawn == face ? face : QStringLiteral("'") + face + QStringLiteral("'")))
                << families.join(u'|').toStdString();
        }
        // Without this a file in which the pattern finds no text would pass, as the loop would
        // check nothing.
        EXPECT_GT(texts, 10) << file;
    }
}

TEST_F(ContextMenuTest, TheFiguresSpeakJapaneseAndTheMarkedRowNeverWraps)
{
    Explorer()->ShowFigures();
    FiguresWindow* figures = Explorer()->Figures();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(figures));
    QTableWidget* table = figures->Table();
    QStringList headings;
    for (int c = 0; c < table->columnCount(); ++c)
        headings << table->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headings, (QStringList{"番号", "窓関数", "利得", "利得 [dB]", "等価雑音帯域幅 [ビン]", "スカロップ損失 [dB]",
                                     "−3 dB 帯域幅 [ビン]", "−6 dB 帯域幅 [ビン]", "最大サイドローブ [dB]",
                                     "サイドローブ減衰 [dB/oct]"}));
    EXPECT_FALSE(table->wordWrap());
    for (int kind = 0; kind < WindowKind::kCount; ++kind) {
        // The digit goes to the figures window, which passes it on to the view; the mark is moved
        // as the answer comes back, so it is waited for.
        QTest::keyClick(figures, static_cast<Qt::Key>(Qt::Key_0 + kind));
        ASSERT_TRUE(QTest::qWaitFor([&] { return figures->CurrentKind() == kind; }, 2000)) << kind;
        for (int c = 0; c < table->columnCount(); ++c) {
            const QTableWidgetItem* item = table->item(kind, c);
            ASSERT_TRUE(item->font().bold());
            // Measured with the item's own bold font, which is wider than the plain one. Each row
            // takes its turn at being marked, so the columns are shown to be wide enough for every
            // one of them.
            const int text = QFontMetrics(item->font()).horizontalAdvance(item->text());
            EXPECT_LT(text, table->columnWidth(c)) << kind << " " << item->text().toStdString();
        }
    }
    // The whole table is in view.
    int width = 0;
    for (int c = 0; c < table->columnCount(); ++c)
        width += table->columnWidth(c);
    EXPECT_LE(width, table->viewport()->width());
}

TEST_F(ExploreTest, MessageBoxesUseTheDialogsFont)
{
    QFont shown;
    {
        // Run does not return until the box is closed, so the lambda has to be waiting beforehand.
        // It notes the font and accepts.
        test::WhenModal<QMessageBox> box([&](QMessageBox* b) {
            shown = b->font();
            b->accept();
        });
        QtMessageBoxRunner::Run(CString("x を読み込めません: 空のファイルです"));
    }
    const QFont dialogs = QtDialogHost::ResolveFont(CFont::ViewFontDescription().lfFaceName, 9);
    // Compared by the family that Qt actually found for each font, so the check also holds on a
    // machine that lacks the requested one.
    EXPECT_EQ(QFontInfo(shown).family(), QFontInfo(dialogs).family());
    EXPECT_EQ(shown.pointSize(), 9);
}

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

TEST_F(DropTest, ADroppedWaveFileIsLoadedAndRepainted)
{
    test::TempFile file(ToneFile(), "dropped.wav");
    // Values other than the defaults, so that a load which reset the settings would be seen.
    View()->m_nWinType = 3;
    View()->m_nFftPos = 70;
    const int invalidations = View()->GetInvalidateCount();
    const int before = paints->count;
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(file.path()))}));
    ASSERT_TRUE(View()->m_bLoaded);
    EXPECT_EQ(View()->m_nFrames, 44100);
    EXPECT_EQ(View()->m_nWinType, 3);  // a load keeps the settings
    EXPECT_EQ(View()->m_nFftPos, 70);
    // One load, one invalidation, just as a key causes one.
    EXPECT_EQ(View()->GetInvalidateCount(), invalidations + 1);
    ExpectRepaintAfter(before, "a drop");
    EXPECT_TRUE(messages.empty());
}

TEST_F(DropTest, ARefusedFileShowsTheLoadCommandsMessageAndKeepsTheSignal)
{
    Load(ToneFile());
    test::WaveSpec spec;
    spec.channels = 0;
    spec.data = test::Pcm16({1, 2, 3, 4});
    test::TempFile bad(test::MakeWave(spec), "bad.wav");

    LoadByCommand(bad.path());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(bad.path()))}));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], messages[0]);
    EXPECT_EQ(View()->m_nFrames, 44100);
}

TEST_F(DropTest, ARecordingCutShortIsToldInTheStatusBarUntilAWholeOneIsLoaded)
{
    test::TempFile cut(test::CutShortWave16(3400, 10000), "cut.wav");
    test::TempFile whole(ToneFile(), "whole.wav");
    const QString idle = Window()->Panes()[0]->text();

    // By a drop and by the load command alike; the samples as stated, no message box.
    for (const bool byDrop : {true, false}) {
        if (byDrop) {
            ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(cut.path()))}));
        } else {
            LoadByCommand(cut.path());
        }
        EXPECT_EQ(View()->m_nFrames, 10000);
        EXPECT_EQ(Window()->Panes()[0]->text().toStdString(),
                  cut.path() + " は、ヘッダーの 10000 フレームのうち 3400 フレームで終わっています。残りは無音として読みました。");
        EXPECT_TRUE(messages.empty());
        ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(whole.path()))}));
        EXPECT_EQ(Window()->Panes()[0]->text(), idle);
    }
}

TEST_F(DropTest, ARecordingCutShortIsToldTheSameWayForEveryFormatAndOutlastsTheMenusPrompts)
{
    test::TempDir dir;
    const std::string cutWave = dir.file("cut.wav");
    test::WriteBytes(cutWave, test::CutShortWave16(3400, 10000));
    const std::string flac = StereoFlac(dir);
    ASSERT_FALSE(flac.empty());
    const std::string cutFlac = dir.file("cut.flac");
    std::filesystem::copy_file(flac, cutFlac);
    std::filesystem::resize_file(cutFlac, std::filesystem::file_size(flac) / 2);
    const QString idle = Window()->Panes()[0]->text();
    for (const std::string& path : {cutWave, cutFlac}) {
        SCOPED_TRACE(path);
        LoadByCommand(path);
        ASSERT_TRUE(View()->m_bLoaded);
        EXPECT_EQ(View()->m_strLoadedPath, path);
        EXPECT_TRUE(messages.empty()) << messages.front();
        const QString notice = Window()->Panes()[0]->text();
        EXPECT_TRUE(notice.startsWith(QString::fromStdString(path + " "))) << notice.toStdString();
        EXPECT_TRUE(notice.endsWith(QStringLiteral("。"))) << notice.toStdString();
        // A menu's prompt stands in for it only while the menu is open.
        app->m_pMainWnd->OnMenuSelect(ID_WAVE_LOAD);
        EXPECT_NE(Window()->Panes()[0]->text(), notice);
        app->m_pMainWnd->OnExitMenuLoop();
        EXPECT_EQ(Window()->Panes()[0]->text(), notice);
    }
    LoadByCommand(flac);
    EXPECT_EQ(Window()->Panes()[0]->text(), idle);
}

TEST_F(DropTest, TheLoadDialogOpensOnTheSoundFilesInTheFolderOfTheLastLoad)
{
    QString filter;
    std::string folder;
    platform.fileDialog = [&](CFileDialog& dlg) {
        filter = QtFileDialogRunner::InitialNameFilterOf(dlg);
        folder = dlg.GetInitialDir().str();
        if (nextFile.empty())
            return IDCANCEL;
        dlg.SetPathName(nextFile);
        return IDOK;
    };
    test::TempDir first;
    test::TempDir second;
    const std::string inFirst = first.file("a.wav");
    test::WriteBytes(inFirst, ToneFile());
    LoadByCommand(inFirst);
    ASSERT_TRUE(View()->m_bLoaded);
    EXPECT_TRUE(filter.startsWith(QStringLiteral("音声ファイル (*.wav *.flac *.mp3 "))) << filter.toStdString();

    LoadByCommand({});
    EXPECT_EQ(std::filesystem::path(folder), std::filesystem::absolute(first.path()));
    // A drop is a load too; a refused file leaves the folder as it was.
    const std::string inSecond = second.file("b.wav");
    test::WriteBytes(inSecond, ToneFile());
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(inSecond))}));
    Window()->RunCommand(ID_WAVE_LOAD);
    EXPECT_EQ(std::filesystem::path(folder), std::filesystem::absolute(second.path()));
    const std::string bad = first.file("bad.wav");
    test::WriteBytes(bad, test::Bytes{'R', 'I', 'F', 'F'});
    LoadByCommand(bad);
    ASSERT_EQ(messages.size(), 1u);
    LoadByCommand({});
    EXPECT_EQ(std::filesystem::path(folder), std::filesystem::absolute(second.path()));
}

TEST_F(DropTest, ARememberedChannelTheFileLacksIsSaidInTheStatusBar)
{
    struct Row {
        ChannelChoice channel;
        int channels;
        std::string notice;  // empty: the idle text
    };
    const Row rows[] = {
        {{ChannelChoice::Kind::Index, 2}, 1, "このファイルには選んだチャンネル「チャンネル 3」がありません。左のチャンネルを表示しています。"},
        {{ChannelChoice::Kind::Index, 2}, 2, "このファイルには選んだチャンネル「チャンネル 3」がありません。左のチャンネルを表示しています。"},
        {{ChannelChoice::Kind::Index, 1}, 1, "このファイルには選んだチャンネル「右」がありません。左のチャンネルを表示しています。"},
        {{ChannelChoice::Kind::Mid, 0}, 1, "このファイルには選んだチャンネル「ミッド」がありません。左のチャンネルを表示しています。"},
        {{ChannelChoice::Kind::Index, 1}, 2, ""},
        {{ChannelChoice::Kind::Index, 2}, 3, ""},
    };
    const QString idle = Window()->Panes()[0]->text();
    test::TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(ChannelToName(row.channel) + " of " + std::to_string(row.channels));
        const std::string path = dir.file(std::to_string(row.channels) + ".wav");
        test::WriteBytes(path, test::ToneWave(16, row.channels, 4096));
        (void)View()->SetChannel(row.channel);
        ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(path))}));
        EXPECT_EQ(Window()->Panes()[0]->text(), row.notice.empty() ? idle : QString::fromStdString(row.notice));
    }
}

TEST_F(DropTest, ADroppedFlacFileIsLoadedAsItsWaveAndAPictureIsNamed)
{
    test::TempDir dir;
    const std::string flacPath = StereoFlac(dir);
    ASSERT_FALSE(flacPath.empty());
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(flacPath))}));
    ASSERT_TRUE(View()->m_bLoaded);
    EXPECT_EQ(View()->m_nFrames, 20000);
    EXPECT_EQ(View()->m_nBitsPerSample, 16);
    EXPECT_EQ(View()->m_sDecodedFormat, "raw FLAC, FLAC (Free Lossless Audio Codec)");
    EXPECT_TRUE(messages.empty());
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(flacPath)}), 0);

    // A picture says what it is; the signal stays.
    const std::string png = dir.file("picture.png");
    // ffmpeg makes one red picture of 8 by 8 pixels. It is a valid file of the wrong sort, so the
    // refusal can say what it is.
    ASSERT_TRUE(test::RunTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=8x8",
                                         "-frames:v", "1", png}));
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(png))}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], png + " を読み込めません: 読み込める音声ファイルではありません (PNG 画像)");
    EXPECT_EQ(View()->m_nFrames, 20000);
}

TEST_F(DropTest, TheDropReturnsBeforeTheFileIsRead)
{
    test::TempFile file(ToneFile(), "dropped.wav");
    // The load is still queued when the drop has been answered, so nothing is loaded until events
    // are processed.
    ASSERT_TRUE(DropOnly({QUrl::fromLocalFile(QString::fromStdString(file.path()))}));
    EXPECT_FALSE(View()->m_bLoaded);
    QCoreApplication::processEvents();
    EXPECT_TRUE(View()->m_bLoaded);
}

// A load that takes long runs beside the window: the busy cursor at once, the keys
// answered on the old signal meanwhile, the progress after half a second, Esc or
// キャンセル stops it and the old signal stays; let run, the new signal is shown whole.
// The file is read as always, after a gate the test opens: a source as slow as it likes.
TEST_F(DropTest, ALongLoadLeavesTheWindowAnsweringAndACancelKeepsTheOldSignal)
{
    Load(ToneFile());
    const test::TempFile other(test::ToneWave16(8000, 2, 12000, {{700.0, 3000.0}}), "other.wav");
    BackgroundLoad* loads = ViewExplorer::Of(Window())->Loads();
    ASSERT_NE(loads, nullptr);
    std::atomic<bool> open{false};
    std::atomic<int> reads{0};
    loads->SetReader([&](const std::string& path, LoadedSignal::ReadProgress* progress) {
        ++reads;
        while (!open.load() && !progress->cancel.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return LoadedSignal::Read(path.c_str(), MemorySources{}, true, progress);
    });

    for (const bool byEsc : {true, false}) {
        nextFile = other.path();
        Window()->RunCommand(ID_WAVE_LOAD);
        ASSERT_TRUE(loads->IsLoading());
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        const int position = View()->m_nFftPos;
        QTest::keyClick(Widget(), Qt::Key_Right);
        EXPECT_EQ(View()->m_nFftPos, position + 1) << "the key waited for the load";
        EXPECT_EQ(View()->m_nFrames, 44100) << "the old signal stays until the new one is whole";
        EXPECT_EQ(loads->ProgressDialog(), nullptr) << "no progress for what may end in a moment";
        ASSERT_TRUE(QTest::qWaitFor([&] { return loads->ProgressDialog() != nullptr && loads->ProgressDialog()->isVisible(); },
                                    5000));
        if (byEsc) {
            QTest::keyClick(Widget(), Qt::Key_Escape);
        } else {
            auto* progress = qobject_cast<QProgressDialog*>(loads->ProgressDialog());
            ASSERT_NE(progress, nullptr);
            EXPECT_EQ(progress->findChild<QPushButton*>()->text(), QStringLiteral("キャンセル"));
            progress->findChild<QPushButton*>()->click();
        }
        EXPECT_FALSE(loads->IsLoading());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        QTest::qWait(20);  // the worker's own word of its end comes after the cancel
        EXPECT_EQ(View()->m_nFrames, 44100);
        EXPECT_EQ(View()->m_strLoadedPath, wave->path());
        EXPECT_TRUE(messages.empty());
        Widget()->repaint();
        EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--pos", QString::number(position + 1)}), 0);
    }

    // Let run: whole once it is read, and the window says nothing more of it.
    nextFile = other.path();
    Window()->RunCommand(ID_WAVE_LOAD);
    ASSERT_TRUE(loads->IsLoading());
    const int before = paints->count;
    open = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loads->IsLoading(); }, 5000));
    EXPECT_EQ(View()->m_nFrames, 12000);
    EXPECT_EQ(View()->m_strLoadedPath, other.path());
    EXPECT_EQ(loads->ProgressDialog(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ExpectRepaintAfter(before, "a load done in the background");
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(other.path()), "--pos", QString::number(View()->m_nFftPos)}), 0);
    EXPECT_EQ(reads.load(), 3);
}

// A file that fits only once the signal shown is let go: the old one goes first, the
// new one is loaded and the status bar says why the old one is gone. One that would not
// fit even then is refused and the old signal stays.
TEST_F(DropTest, AFileThatFitsOnlyWithoutTheOldSignalIsLoadedInItsPlace)
{
    Load(ToneFile());  // 44100 frames: 705600 bytes of record
    test::TempDir dir;
    const std::string meminfo = dir.file("meminfo");
    std::vector<int> availableKb;  // what each read finds left
    BackgroundLoad* loads = ViewExplorer::Of(Window())->Loads();
    loads->SetReader([&](const std::string& path, LoadedSignal::ReadProgress* progress) {
        MemorySources memory;
        memory.meminfo = meminfo;
        memory.cgroup = dir.file("none");
        memory.addressSpaceLimit = [] { return std::nullopt; };
        // 100 kB at the first read (beside the old record), 10 MB at the next (once it is gone).
        const int kb = availableKb.empty() ? 100 : 10240;
        availableKb.push_back(kb);
        std::ofstream(meminfo) << "MemAvailable:    " << kb << " kB\nSwapFree:              0 kB\n";
        return LoadedSignal::Read(path.c_str(), memory, true, progress);
    });
    // 12000 stereo frames need 192000 bytes: more than 100 kB, less than that and the old record's room.
    const test::TempFile fits(test::ToneWave16(8000, 2, 12000, {{700.0, 3000.0}}), "fits.wav");
    View()->LoadWaveNamed(fits.path().c_str());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loads->IsLoading(); }, 5000));
    EXPECT_EQ(availableKb, (std::vector<int>{100, 10240}));
    EXPECT_EQ(View()->m_nFrames, 12000);
    EXPECT_EQ(View()->m_strLoadedPath, fits.path());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Window()->Panes()[0]->text(), QString::fromUtf8(texts::kReleasedForLoad));

    // 60000 stereo frames need 960000 bytes: more than 100 kB and the 192000 the record holds.
    const test::TempFile tooLarge(test::ToneWave16(8000, 2, 60000, {{700.0, 3000.0}}), "large.wav");
    availableKb.clear();
    View()->LoadWaveNamed(tooLarge.path().c_str());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loads->IsLoading(); }, 5000));
    EXPECT_EQ(availableKb, (std::vector<int>{100}));
    EXPECT_EQ(View()->m_nFrames, 12000);
    EXPECT_EQ(View()->m_strLoadedPath, fits.path());
    EXPECT_EQ(messages.size(), 1u);
    loads->SetReader({});
}

TEST_F(DropTest, SeveralFilesOrARemoteOneAreNotTaken)
{
    test::TempFile a(ToneFile(), "a.wav");
    test::TempFile b(ToneFile(), "b.wav");
    const QUrl urlA = QUrl::fromLocalFile(QString::fromStdString(a.path()));
    // Refused at the drag's entry, each for its own reason: two files, an address that is not a
    // local file, and a list with nothing in it.
    EXPECT_FALSE(Drop({urlA, QUrl::fromLocalFile(QString::fromStdString(b.path()))}));
    EXPECT_FALSE(Drop({QUrl(QStringLiteral("https://example.org/a.wav"))}));
    EXPECT_FALSE(Drop({}));
    EXPECT_FALSE(View()->m_bLoaded);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ExploreTest, HoveringThePlotShowsTheBinUnderThePointer)
{
    // Asks for the tip as Qt does when the pointer rests, and returns the text shown or an empty
    // one. The tip stays up, so a following hidesAt has something to take away.
    auto hover = [this](QPoint at) {
        QHelpEvent event(QEvent::ToolTip, at, Widget()->mapToGlobal(at));
        QApplication::sendEvent(Widget(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // Qt takes a tip away after a short delay.
    auto hidesAt = [this](QPoint at) {
        QHelpEvent event(QEvent::ToolTip, at, Widget()->mapToGlobal(at));
        QApplication::sendEvent(Widget(), &event);
        return QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000);
    };
    EXPECT_TRUE(hidesAt(QPoint(100, 150)));  // idle screen: nothing to read

    Load(ToneFile());
    // 1000 Hz lies near bin 5.8 of 256 at 44100 Hz: x = 60 + 2 * 6.
    const QString reading = hover(QPoint(72, 150));
    const std::optional<BinReading> expected = View()->BinAt(72, 150);
    ASSERT_TRUE(expected);
    // 1000 Hz divided by 172.27 Hz per bin is 5.8, so the nearest bin is 6, and 6 * 172.265625
    // gives the 1033.59 Hz in the text. A bin is two pixels wide and the plot starts at x = 60.
    EXPECT_EQ(expected->bin, 6);
    // The tip has three lines: the bin's reading, the file's name, and the frame's place with its
    // window kind. 20 percent of 44100 is sample 8820, or 0.2 seconds.
    EXPECT_EQ(reading.toStdString(), BinReadingText(expected->bin, expected->frequencyHz, expected->levelDb) +
                                         "\ntone.wav\n位置 20 %  開始 0.2000 秒 (8820 サンプル目)  なし （Rectangle窓）");
    EXPECT_TRUE(reading.startsWith(QStringLiteral("ビン 6  1033.59 Hz  "))) << reading.toStdString();
    EXPECT_TRUE(hidesAt(QPoint(30, 150)));   // left of the plot
    EXPECT_EQ(hover(QPoint(72, 150)), reading);
    EXPECT_TRUE(hidesAt(QPoint(200, 280)));  // below it
}

// Under an average the reading names its span and kind instead of a frame's place, and
// a channel other than the left by its name; render draws what the window shows.
TEST_F(ContextMenuTest, TheReadingNamesTheAverageAndTheChannel)
{
    test::TempDir dir;
    const std::string path = dir.file("stereo.wav");
    test::WriteBytes(path, test::ToneWave(16, 2, 20000));
    ASSERT_TRUE(View()->LoadSound(path.c_str()));
    struct Restore {
        ViewExplorer* explorer;
        ~Restore() { explorer->SetChannel("left"); }
    } restore{Explorer()};
    QTest::keyClick(Widget(), Qt::Key_1);
    Explorer()->SetChannel("right");
    auto hover = [this] {
        const QPoint at(72, 150);
        QHelpEvent event(QEvent::ToolTip, at, Widget()->mapToGlobal(at));
        QApplication::sendEvent(Widget(), &event);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    EXPECT_TRUE(hover().ends_with("\nstereo.wav\n位置 20 %  開始 0.0907 秒 (4000 サンプル目)  Hanning窓  右")) << hover();

    analysis::LongAnalysisSettings settings;
    settings.length = 1024;
    settings.span = analysis::SpanKind::Whole;
    Explorer()->ApplyAnalysisSettings(settings);
    ASSERT_TRUE(AverageArrives(View()));
    EXPECT_TRUE(hover().ends_with("\nstereo.wav\n全体の平均  Hanning窓  N=1024  右")) << hover();
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(path), "--window", "1", "--length", "1024", "--whole",
                                                "--channel", "right"}),
              0);
    settings.span = analysis::SpanKind::Range;
    settings.fromSeconds = 0.1;
    settings.toSeconds = 0.4;
    settings.average = analysis::AverageKind::Median;
    Explorer()->ApplyAnalysisSettings(settings);
    ASSERT_TRUE(AverageArrives(View()));
    Explorer()->SetChannel("mid");
    // Another channel has an average of its own, made in the background.
    ASSERT_TRUE(QTest::qWaitFor([this] { return View()->HasAverageOf(View()->EffectiveLongAnalysis()); }, 20000));
    EXPECT_TRUE(hover().ends_with("\nstereo.wav\n0.1～0.4秒の中央値  Hanning窓  N=1024  ミッド")) << hover();
    Explorer()->ApplyAnalysisSettings(analysis::LongAnalysisSettings{});
}

// With the pointer still, every change of the plot is read again at the same place.
TEST_F(ExploreTest, TheReadingFollowsEveryChangeWhileThePointerStays)
{
    Load(ToneFile());
    const QPoint at(72, 150);
    QHelpEvent help(QEvent::ToolTip, at, Widget()->mapToGlobal(at));
    QApplication::sendEvent(Widget(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    test::TempFile other(test::ToneWave16(22050, 1, 22050, {{3000.0, 9000.0}}), "other.wav");
    // Asked of the view after each change, so it tells what the same point of the plot means then.
    auto expected = [&] {
        const std::optional<BinReading> r = View()->BinAt(at.x(), at.y());
        return r ? QString::fromStdString(BinReadingText(r->bin, r->frequencyHz, r->levelDb)) : QString("none");
    };
    struct Change {
        const char* what;
        std::function<void()> act;
        const char* place;  // the reading's last line
        bool newReading;    // whether the text changes
    };
    // The changes build on one another. At 100 percent the start is 44100 - 256 = 43844, at 99
    // percent 43659. In the last file 99 percent would be 21829, but a frame must end within its
    // 22050 samples, so it starts at 21794. A new upper frequency puts another bin under the same
    // pixel.
    const Change changes[] = {
        {"kind 4", [&] { QTest::keyClick(Widget(), Qt::Key_4); }, "位置 20 %  開始 0.2000 秒 (8820 サンプル目)  Blackman-Harris窓", true},
        {"End", [&] { QTest::keyClick(Widget(), Qt::Key_End); }, "位置 100 %  開始 0.9942 秒 (43844 サンプル目)  Blackman-Harris窓", true},
        {"Left", [&] { QTest::keyClick(Widget(), Qt::Key_Left); }, "位置 99 %  開始 0.9900 秒 (43659 サンプル目)  Blackman-Harris窓", true},
        {"range", [&] { View()->m_dFreqMax = 22050.0; View()->Changed(); }, nullptr, true},  // as the range dialog's OK
        {"peak marks", [&] { ViewExplorer::Of(Window())->SetPeakMarks(true); }, nullptr, false},
        {"load", [&] { View()->LoadWaveNamed(other.path().c_str()); }, "位置 99 %  開始 0.9884 秒 (21794 サンプル目)  Blackman-Harris窓", true},
    };
    for (const Change& c : changes) {
        const QString before = QToolTip::text();
        c.act();
        const QString want = expected();
        const QString place = c.place != nullptr ? QString::fromUtf8(c.place) : QString();
        // The tip is not asked for again here: it must change by itself while it is shown. Where
        // no place is given the last condition is met by any text, as every string ends with an
        // empty one.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QToolTip::isVisible() && QToolTip::text().startsWith(want + "\n") && QToolTip::text().endsWith(place); },
            2000))
            << c.what << ": " << QToolTip::text().toStdString() << " wanted " << want.toStdString();
        if (c.place != nullptr) {
            EXPECT_TRUE(QToolTip::text().endsWith(QString::fromUtf8(c.place))) << c.what << ": " << QToolTip::text().toStdString();
        }
        EXPECT_TRUE(QToolTip::isVisible()) << c.what;
        // Peak marks alter the drawing but not the reading, so for them alone the text need not
        // differ.
        if (c.newReading) {
            EXPECT_NE(QToolTip::text(), before) << c.what;
        }
    }
    EXPECT_TRUE(QToolTip::text().contains("\nother.wav\n")) << QToolTip::text().toStdString();
}

// The position dialog opens off the plot its thumb moves, inside the screen; the other
// dialogs open where they always did.
TEST_F(ExploreTest, ThePositionDialogOpensBesideThePlotInsideTheScreen)
{
    Load(ToneFile());
    // The plot in screen coordinates, because the dialog is a window of its own and is placed on
    // the screen.
    const QRect plot(Widget()->mapToGlobal(QPoint(CSonalyxView::kPlotLeft, CSonalyxView::kPlotTop)),
                     QSize(SpectrumPlot::kWidth + 1, SpectrumPlot::kHeight + 1));
    const QRect screen = Widget()->screen()->availableGeometry();
    QRect shown;
    {
        test::WhenModal<QDialog> user([&](QDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("FFTポジション"));
            // Taken with the window's frame, as a title bar over the plot would hide it just as
            // well.
            shown = dialog->frameGeometry();
            dialog->reject();
        });
        Window()->RunCommand(ID_CALC_FFTPOS);
    }
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_FALSE(shown.intersects(plot)) << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    EXPECT_TRUE(screen.contains(shown));
}

TEST(DialogPlacementTest, ThePlaceIsBesideThePlotAndOnTheScreen)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize frame(300, 150);
    struct Case {
        const char* what;
        QRect plot;
        QPoint at;
    };
    // A gap of 8 pixels is kept. Below the first plot: 100 + 300 + 8 = 408. To the right of the
    // second: 10 + 640 + 8 = 658, since 808 is beyond the screen's 800. Above the third: 500 - 150
    // - 8 = 342, as there is no room at its right either. A plot that fills the screen is
    // overlapped at the bottom edge, 800 - 150 = 650.
    const Case cases[] = {
        {"room below", QRect(100, 100, 640, 300), QPoint(100, 408)},
        {"low on the screen: right", QRect(10, 500, 640, 300), QPoint(658, 500)},
        {"low and right: above", QRect(350, 500, 640, 300), QPoint(350, 342)},
        {"right edge past the screen: kept in", QRect(600, 100, 640, 300), QPoint(600, 408)},
        {"nowhere free: the least covered", QRect(0, 0, 1000, 800), QPoint(0, 650)},
    };
    for (const Case& c : cases) {
        const QPoint at = DialogPlacement::PlaceBeside(c.plot, frame, screen);
        EXPECT_EQ(at, c.at) << c.what;
        EXPECT_TRUE(screen.contains(QRect(at, frame))) << c.what;
        // Overlap cannot be avoided when the plot is the whole screen, so that case is held only
        // to its place and to staying on the screen.
        if (c.plot != screen) {
            EXPECT_FALSE(QRect(at, frame).intersects(c.plot)) << c.what;
        }
    }
}

// The comparison and figures windows pass the view's keys on; Shift+F10 opens the menu.
TEST_F(ExploreTest, TheViewsKeysWorkInTheWindowsThatFollowItAndShiftF10OpensTheMenu)
{
    Load(ToneFile());
    ViewExplorer* explorer = ViewExplorer::Of(Window());
    explorer->ShowComparison();
    explorer->ShowFigures();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer->Comparison()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer->Figures()));
    struct Case {
        QWidget* to;
        Qt::Key key;
        int pos, kind;
    };
    // The keys add up from 20 and kind 0, whichever window gets them: kind 4, then 100, then 99,
    // kind 3, 89 and 0. Both windows thus act on the one record of the view.
    const Case cases[] = {
        {explorer->Comparison(), Qt::Key_4, 20, 4}, {explorer->Comparison(), Qt::Key_End, 100, 4},
        {explorer->Figures(), Qt::Key_Left, 99, 4}, {explorer->Figures(), Qt::Key_Up, 99, 3},
        {explorer->Figures(), Qt::Key_PageUp, 89, 3}, {explorer->Figures(), Qt::Key_Home, 0, 3},
    };
    for (const Case& c : cases) {
        QTest::keyClick(c.to, c.key);
        EXPECT_EQ(View()->m_nFftPos, c.pos) << QKeySequence(c.key).toString().toStdString();
        EXPECT_EQ(View()->m_nWinType, c.kind) << QKeySequence(c.key).toString().toStdString();
    }
    // The record changes with the key, but the two windows follow a little later, so they are
    // waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return explorer->Figures()->CurrentKind() == 3; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return explorer->Comparison()->Scene().fftPos == 0; }, 2000));
    // The table takes no focus of its own, so its window gets the keys.
    EXPECT_EQ(explorer->Figures()->Table()->focusPolicy(), Qt::NoFocus);

    for (QWidget* to : {static_cast<QWidget*>(Widget()), static_cast<QWidget*>(explorer->Figures()),
                        static_cast<QWidget*>(explorer->Comparison())}) {
        QMenu* menu = explorer->ContextMenu();
        // Hidden before each key, so that a menu still open from the previous window cannot pass
        // for one opened by this key.
        menu->hide();
        QTest::keyClick(to, Qt::Key_F10, Qt::ShiftModifier);
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) << to->metaObject()->className();
        menu->hide();
    }
    QTest::keyClick(Widget(), Qt::Key_F10);  // without Shift it is not the menu
    EXPECT_FALSE(explorer->ContextMenu()->isVisible());
}

// Every refusal the window tells is Japanese (the file's name aside), each with its reason.
TEST_F(ExploreTest, RefusalsAreToldInJapaneseOnly)
{
    test::TempDir dir;
    const std::string empty = dir.file("empty.wav");
    test::WriteFileBytes(empty, {});
    const std::string text = dir.file("notes.wav");
    test::WriteFileBytes(text, test::Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'});
    const std::string fifo = dir.file("fifo.wav");
    // Opening a named pipe for reading waits until someone writes to it. The refusal therefore has
    // to come from the kind of file, or the test would hang here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    test::WaveSpec spec;
    spec.channels = 0;
    spec.data = test::Pcm16({1, 2, 3, 4});
    const std::string channels = dir.file("channels.wav");
    test::WriteFileBytes(channels, test::MakeWave(spec));
    // The same header is used again with a valid channel count, so that the bit length is the one
    // thing wrong with it.
    spec.channels = 1;
    spec.bitsPerSample = 4;
    const std::string bits = dir.file("bits.wav");
    test::WriteFileBytes(bits, test::MakeWave(spec));
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {empty, "空のファイルです"},
        {text, "読み込める音声ファイルではありません (テキスト)"},
        {dir.path(), "フォルダーは読み込めません"},
        {fifo, "通常のファイルではありません (名前付きパイプ)"},
        {channels, "チャンネル数が不正です (チャンネル数 = 0)"},
        {bits, "ビット長が 8 未満です (ビット長 = 4)"},
    };
    for (const Case& c : cases) {
        messages.clear();
        View()->LoadWaveNamed(c.path.c_str());
        ASSERT_EQ(messages.size(), 1u) << c.path;
        EXPECT_EQ(messages[0], c.path + " を読み込めません: " + c.reason);
        // Beside the file's name only the chunk's tag is Latin.
        std::string rest = messages[0].substr(c.path.size());
        if (const auto at = rest.find("data "); at != std::string::npos)
            rest.erase(at, 5);
        // The cast is needed because isalpha is undefined for negative values, and the bytes of
        // Japanese UTF-8 text are negative where char is signed.
        for (const char ch : rest)
            EXPECT_FALSE(std::isalpha(static_cast<unsigned char>(ch))) << messages[0];
    }
    EXPECT_FALSE(View()->m_bLoaded);
}

// A drop is taken as a copy whatever the dragging program proposes, never as a move.
TEST_F(DropTest, ADropIsAlwaysACopy)
{
    test::TempFile file(ToneFile(), "dropped.wav");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.path()))});
    const QPoint at(300, 200);
    struct Case {
        Qt::DropActions possible;
        bool taken;
    };
    const Case cases[] = {
        {Qt::CopyAction | Qt::MoveAction, true},
        {Qt::MoveAction | Qt::CopyAction | Qt::LinkAction, true},
        {Qt::MoveAction, false},
    };
    // All three events of a drag are tried, since each is answered separately. Where a copy is
    // among the possible actions it is taken as a copy; where just a move is possible, every event
    // has to be refused.
    for (const Case& c : cases) {
        // A file manager proposes a move when the file stays on the same disk.
        QDragEnterEvent enter(at, c.possible, &mime, Qt::LeftButton, Qt::NoModifier);
        enter.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(Window(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken);
        QDragMoveEvent move(at, c.possible, &mime, Qt::LeftButton, Qt::NoModifier);
        move.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(Window(), &move);
        EXPECT_EQ(move.isAccepted(), c.taken);
        QDropEvent drop(QPointF(at), c.possible, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(Window(), &drop);
        EXPECT_EQ(drop.isAccepted(), c.taken);
        if (c.taken) {
            EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
            EXPECT_EQ(move.dropAction(), Qt::CopyAction);
            EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
        }
        // Runs the load of a drop that was taken, so that it does not run into the next case.
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(View()->m_bLoaded);
    // The source file still stands after the drops, as it must for a copy.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file.path())));
}

} // namespace

namespace {

// Qt's own dialogs speak Japanese under any locale once Qt's translation is installed.
TEST(QtTranslationTest, QtsOwnTextsAreJapaneseUnderAnEnglishLocale)
{
    // The translation is a separate package, so its absence skips the test and does not count as a
    // failure.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm")))
        GTEST_SKIP() << "Qt's Japanese translation (qt6-translations-l10n) is not installed";
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    {
        // Made after the locale has been switched, so it is the platform and not the locale that
        // has to bring in the Japanese texts. The inner scope ends it before the former locale is
        // restored.
        QtPlatform platform(*qApp);
        EXPECT_TRUE(platform.HasTranslations());
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open").toStdString(), "開く(&O)");
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "キャンセル");
        EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print").toStdString(), "印刷");
    }
    QLocale::setDefault(previous);
}

// ---- The window and sonalyx-cli on one table of files ----

// A WAVE of channels channels of 44.1 kHz samples in bits (16, 24 or 32; float with isFloat):
// channel c holds a tone of 1000 + 2000 c Hz at 0.4 of full scale, a second harmonic at
// -60 dBc and a tone at -80 dBFS of 7000 + 500 c Hz.
test::Bytes TableWave(int bits, bool isFloat, int channels, std::int32_t frames)
{
    test::WaveSpec spec;
    spec.formatTag = isFloat ? 3 : 1;
    spec.channels = static_cast<std::uint16_t>(channels);
    spec.bitsPerSample = static_cast<std::uint16_t>(bits);
    const double pi = 3.141592653589793;
    const double full = std::ldexp(1.0, bits - 1) - 1.0;
    for (std::int32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double t = static_cast<double>(i) / 44100.0;
            const double f = 1000.0 + 2000.0 * c;
            const double x = 0.4 * std::sin(2 * pi * f * t) + 0.0004 * std::sin(4 * pi * f * t) +
                             1e-4 * std::sin(2 * pi * (7000.0 + 500.0 * c) * t);
            std::uint32_t word = 0;
            if (isFloat) {
                const float v = static_cast<float>(x);
                std::memcpy(&word, &v, 4);
            } else {
                word = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(x * full)));
            }
            for (int b = 0; b < bits / 8; ++b)
                spec.data.push_back(static_cast<unsigned char>(word >> (8 * b)));
        }
    return test::MakeWave(spec);
}

QJsonDocument CliJson(const QStringList& args)
{
    const test::CliResult r = test::RunCli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.out));
}

// The dBFS column of `sonalyx-cli spectrum ARGS` for a bin.
double CliSpectrumLevel(const QStringList& args, int bin, int column)
{
    const test::CliResult r = test::RunCli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const QStringList lines = QString::fromStdString(r.out).split('\n');
    if (bin + 1 >= lines.size())
        return std::nan("");
    const QStringList cells = lines[bin + 1].split(',');
    return cells.size() > column ? (cells[column] == "-inf" ? -HUGE_VAL : cells[column].toDouble()) : std::nan("");
}

// Every file kind the window loads, every channel it has: the marks and the averages are
// the pictures `render` draws, the tones, figures and the reading under the pointer the
// digits of `peaks`, `measure` and `spectrum`. One row a test.
class WindowIsCliTest : public ContextMenuTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The row's file, made in dir; its channel count.
    std::string MakeRow(const test::TempDir& dir, int& channels) const
    {
        constexpr std::int32_t kFrames = 16384;
        const std::string row = GetParam();
        channels = 2;
        const std::string wave16 = dir.file("s16.wav");
        test::WriteBytes(wave16, test::ToneWave(16, 2, kFrames));
        if (row == "16-bit" || row == "16-bit past the record's limit")
            return wave16;
        if (row == "4-channel WAVE") {
            channels = 4;
            test::WriteBytes(dir.file("quad.wav"), test::ToneWave(16, 4, kFrames));
            return dir.file("quad.wav");
        }
        if (row == "FLAC")
            return test::Ffmpeg(wave16, {"-c:a", "flac"}, dir.file("s16.flac")) ? dir.file("s16.flac") : std::string();
        const bool isFloat = row == "float" || row == "float past the record's limit" || row == "MP3";
        const int bits = row == "24-bit" ? 24 : 32;
        const std::string wide = dir.file("wide.wav");
        test::WriteBytes(wide, TableWave(bits, isFloat, 2, kFrames));
        if (row == "MP3")
            return test::Ffmpeg(wide, {"-c:a", "libmp3lame", "-b:a", "192k"}, dir.file("music.mp3")) ? dir.file("music.mp3")
                                                                                                    : std::string();
        return wide;
    }
    // Rows past the limit read a WAVE whose record would pass a limit set below it.
    bool PastTheRecordLimit() const { return std::string(GetParam()).ends_with("past the record's limit"); }
    // The small PCM WAVE rows keep the record of doubles; the others the source alone.
    bool KeepsTheRecord() const
    {
        const std::string row = GetParam();
        return !PastTheRecordLimit() && row != "FLAC" && row != "MP3";
    }
};

TEST_P(WindowIsCliTest, TheMarksTheDigitsAndTheAveragesOfEveryChannel)
{
    struct Restore {
        ViewExplorer* explorer;
        ~Restore()
        {
            explorer->SetChannel("left");
            explorer->Loads()->SetReader({});
        }
    } restore{Explorer()};
    test::TempDir dir;
    int channelCount = 0;
    const std::string path = MakeRow(dir, channelCount);
    ASSERT_FALSE(path.empty()) << "ffmpeg made no file";
    if (PastTheRecordLimit())
        Explorer()->Loads()->SetReader([](const std::string& file, LoadedSignal::ReadProgress* progress) {
            return LoadedSignal::Read(file.c_str(), MemorySources{}, true, progress, LoadKeeping{.recordLimitBytes = 4096});
        });

    const QString idle = Window()->Panes()[0]->text();
    QTest::keyClick(Widget(), Qt::Key_4);  // Blackman-Harris
    View()->LoadWaveNamed(path.c_str());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Explorer()->Loads()->IsLoading(); }, 20000));
    ASSERT_EQ(View()->m_strLoadedPath, path);
    // Held once: the record of doubles, or the file or its decoded samples in their own
    // width; the status bar calls neither read in place (the record's sizes hold both).
    EXPECT_EQ(View()->Signal().Left() != nullptr, KeepsTheRecord());
    EXPECT_EQ(View()->ShowsSourceInPlace(), !KeepsTheRecord());
    EXPECT_EQ(Window()->Panes()[0]->text(), idle);
    const QString file = test::Q(path);
    std::vector<std::string> channels = {"left", "right", "mid", "side"};
    for (int n = 3; n <= channelCount; ++n)
        channels.push_back(std::to_string(n));
    for (const std::string& name : channels) {
        SCOPED_TRACE(name);
        Explorer()->SetChannel(QString::fromStdString(name));
        const QStringList same = {file, "--window", "4", "--channel", QString::fromStdString(name)};

        View()->SetPeakMarks(CSonalyxView::kMaxPeakMarks);
        Widget()->repaint();
        EXPECT_EQ(PixelsDifferingFromCli(Widget(), QStringList{"render"} + same + QStringList{"--peaks", "4"}), 0);
        View()->SetPeakMarks(0);
        View()->SetHarmonicMarks(true);
        Widget()->repaint();
        EXPECT_EQ(PixelsDifferingFromCli(Widget(), QStringList{"render"} + same + QStringList{"--harmonics"}), 0);
        View()->SetHarmonicMarks(false);

        const std::vector<ToneEstimate> tones = View()->EstimateTones(4);
        const QJsonArray cliTones = CliJson(QStringList{"peaks"} + same + QStringList{"--count", "4", "--json"}).array();
        ASSERT_EQ(static_cast<std::size_t>(cliTones.size()), tones.size());
        for (std::size_t k = 0; k < tones.size(); ++k) {
            const QJsonObject t = cliTones[static_cast<int>(k)].toObject();
            EXPECT_EQ(t["frequency_hz"].toDouble(), tones[k].frequencyHz) << k;
            EXPECT_EQ(t["level_dbfs"].toDouble(), tones[k].levelDbfs) << k;
            EXPECT_EQ(t["phase_rad"].toDouble(), tones[k].phaseRad) << k;
        }
        const analysis::DistortionResult measured = View()->MeasureFrame();
        ASSERT_EQ(measured.error, analysis::DistortionError::None);
        // The window's marks measure the whole band; measure's default is the audio band.
        const QJsonObject figures = CliJson(QStringList{"measure"} + same + QStringList{"--band", "full", "--json"}).object();
        EXPECT_EQ(figures["fundamental_hz"].toDouble(), measured.reading.fundamentalHz);
        EXPECT_EQ(figures["sinad_db"].toDouble(), measured.reading.sinadDb);
        EXPECT_EQ(figures["snr_db"].toDouble(), measured.reading.snrDb);
        EXPECT_EQ(figures["harmonics"].toArray().size(), static_cast<int>(measured.reading.harmonics.size()));

        const std::optional<BinReading> reading = View()->BinAt(CSonalyxView::kPlotLeft + 60, CSonalyxView::kPlotTop + 100);
        ASSERT_TRUE(reading);
        // The level as plotted, back from the plot's scale: the same to far below the two decimals shown.
        EXPECT_NEAR(reading->levelDb, CliSpectrumLevel(QStringList{"spectrum"} + same, reading->bin, 3), 1e-9);
    }
    // The whole file's average, of the first channel and of the last.
    for (const std::string& name : {std::string("left"), channels.back()}) {
        SCOPED_TRACE(name + " averaged");
        Explorer()->SetChannel(QString::fromStdString(name));
        analysis::LongAnalysisSettings settings;
        settings.length = 4096;
        settings.span = analysis::SpanKind::Whole;
        ASSERT_TRUE(Explorer()->ApplyAnalysisSettings(settings));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Explorer()->IsAveraging(); }, 20000));
        ASSERT_TRUE(AverageArrives(View()));
        Widget()->repaint();
        const QStringList same = {file, "--window", "4", "--channel", QString::fromStdString(name), "--length", "4096", "--whole"};
        EXPECT_EQ(PixelsDifferingFromCli(Widget(), QStringList{"render"} + same), 0);
        const std::optional<BinReading> reading = View()->BinAt(CSonalyxView::kPlotLeft + 60, CSonalyxView::kPlotTop + 100);
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->levelDb, CliSpectrumLevel(QStringList{"spectrum"} + same, reading->bin, 2));
        ASSERT_TRUE(Explorer()->ApplyAnalysisSettings(analysis::LongAnalysisSettings{}));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowIsCliTest,
                         ::testing::Values("16-bit", "24-bit", "32-bit", "float", "4-channel WAVE", "FLAC", "MP3",
                                           "16-bit past the record's limit", "float past the record's limit"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                             std::string name;
                             for (const char* c = row.param; *c != '\0'; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

// ---- Analysis settings ----

class AnalysisSettingsTest : public ContextMenuTest {
protected:
    // The suite's settings outlive a test: the next one starts with the defaults stored.
    void TearDown() override
    {
        if (AfxGetApp() != nullptr)
            SaveLongAnalysis(AfxGetApp()->GetSettingsStore(), analysis::LongAnalysisSettings{});
        ContextMenuTest::TearDown();
    }

    // Opens 解析設定... from the context menu; act fills the dialog (and accepts or rejects it).
    void UseDialog(const std::function<void(AnalysisSettingsDialog*)>& act)
    {
        // Has to be waiting before the item is triggered, as trigger() does not return until the
        // dialog has closed.
        test::WhenModal<AnalysisSettingsDialog> user([&](AnalysisSettingsDialog* dialog) { act(dialog); });
        OpenByRightButton();
        Explorer()->Action(ViewExplorer::Item::AnalysisSettings)->trigger();
    }
};

TEST_F(AnalysisSettingsTest, TheWholeFilesAverageIsSonalyxClisPictureAndIsRemembered)
{
    Load(ToneFile());
    QTest::keyClick(Widget(), Qt::Key_1);  // Hanning, from the window dialog's kinds
    UseDialog([](AnalysisSettingsDialog* dialog) {
        EXPECT_EQ(dialog->LengthBox()->value(), 256);
        EXPECT_TRUE(dialog->FrameButton()->isChecked());
        EXPECT_FALSE(dialog->OverlapBox()->isEnabled());
        dialog->LengthBox()->setValue(4096);
        dialog->WholeButton()->setChecked(true);
        EXPECT_TRUE(dialog->OverlapBox()->isEnabled());
        dialog->AverageBox()->setCurrentIndex(1);  // 中央値
        dialog->accept();
    });
    ASSERT_TRUE(View()->ShowsLongAnalysis());
    EXPECT_TRUE(AverageArrives(View()));
    EXPECT_EQ(View()->EffectiveLongAnalysis().kind, 1);
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--window", "1", "--length", "4096",
                                                "--whole", "--average", "median"}),
              0);

    CSettingsStore& store = AfxGetApp()->GetSettingsStore();
    EXPECT_EQ(std::string(store.GetString("Analysis", "Length", "").GetString()), "4096");
    const analysis::LongAnalysisSettings stored = LoadLongAnalysis(store);
    EXPECT_EQ(stored, View()->GetLongAnalysis());
    EXPECT_EQ(stored.average, analysis::AverageKind::Median);

    // Back to the defaults: the plain picture again.
    UseDialog([](AnalysisSettingsDialog* dialog) {
        dialog->LengthBox()->setValue(256);
        dialog->FrameButton()->setChecked(true);
        dialog->accept();
    });
    EXPECT_FALSE(View()->ShowsLongAnalysis());
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--window", "1"}), 0);
}

TEST_F(AnalysisSettingsTest, AKindOfLongFramesWithItsParameterDrawsAsTheCliDraws)
{
    Load(ToneFile());
    QTest::keyClick(Widget(), Qt::Key_End);
    UseDialog([](AnalysisSettingsDialog* dialog) {
        EXPECT_FALSE(dialog->ParameterBox()->isEnabled());
        // Choosing this kind is what enables the parameter box and fills in its default of 8.6.
        dialog->KindBox()->setCurrentIndex(2);  // Kaiser窓
        EXPECT_TRUE(dialog->ParameterBox()->isEnabled());
        EXPECT_DOUBLE_EQ(dialog->ParameterBox()->value(), 8.6);
        dialog->ParameterBox()->setValue(12.5);
        // Not a power of two, so lengths other than those of the usual fast transform are drawn
        // and compared as well.
        dialog->LengthBox()->setValue(1000);
        dialog->accept();
    });
    EXPECT_EQ(View()->GetLongAnalysis().parameters.kaiserBeta, 12.5);
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--window", "kaiser", "--beta", "12.5",
                                                "--length", "1000", "--pos", "100"}),
              0);
    // A cancelled dialog changes nothing.
    UseDialog([](AnalysisSettingsDialog* dialog) {
        dialog->LengthBox()->setValue(512);
        dialog->reject();
    });
    EXPECT_EQ(View()->GetLongAnalysis().length, 1000);
}

TEST_F(AnalysisSettingsTest, ACancelledAverageLeavesTheScreenAndTheSettingsAsTheyWereAndTheViewResponsive)
{
    // Long enough that the cancel comes first: 2 minutes at 48 kHz, frames of 2^20 points
    // stepping by a hundredth of their length.
    test::TempDir dir;
    test::WaveSpec spec;
    spec.sampleRate = 48000;
    const std::int64_t frames = std::int64_t{48000} * 120;
    spec.dataSizeOverride = frames * 2;
    const std::string path = dir.file("long.wav");
    test::WriteSparseFile(path, test::MakeWave(spec), 44 + frames * 2);
    wave.reset();
    ASSERT_TRUE(View()->LoadWave(path.c_str()));
    int paintsWhileAveraging = 0;
    test::WhenModal<AnalysisSettingsDialog> user([](AnalysisSettingsDialog* dialog) {
        dialog->LengthBox()->setValue(1 << 20);
        dialog->OverlapBox()->setValue(0.99);
        dialog->WholeButton()->setChecked(true);
        dialog->accept();
    });
    // Once the progress shows: the UI thread paints while the average runs, then the user cancels.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* progress = qobject_cast<QProgressDialog*>(Explorer()->AverageProgressDialog());
        if (progress == nullptr || !progress->isVisible())
            return;
        Widget()->repaint();
        ++paintsWhileAveraging;
        progress->cancel();
        watch.stop();
    });
    watch.start();
    const std::string storedBefore(AfxGetApp()->GetSettingsStore().GetString("Analysis", "Length", "none").GetString());
    OpenByRightButton();
    Explorer()->Action(ViewExplorer::Item::AnalysisSettings)->trigger();
    // The average runs on the window's background job: the event loop goes on meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Explorer()->IsAveraging(); }, 20000));
    EXPECT_EQ(paintsWhileAveraging, 1);
    // No plot claims the average it never got: the plain frame as before, with its settings.
    EXPECT_FALSE(View()->ShowsLongAnalysis());
    EXPECT_EQ(View()->GetLongAnalysis(), analysis::LongAnalysisSettings{});
    EXPECT_EQ(Explorer()->AverageProgressDialog(), nullptr);
    EXPECT_EQ(std::string(AfxGetApp()->GetSettingsStore().GetString("Analysis", "Length", "none").GetString()), storedBefore);
    // Not started again by the next paint.
    Widget()->repaint();
    QTest::qWait(50);
    EXPECT_EQ(Explorer()->AverageProgressDialog(), nullptr);
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(path)}), 0);
    // The dialog opens on the settings that are shown.
    UseDialog([](AnalysisSettingsDialog* dialog) {
        EXPECT_EQ(dialog->LengthBox()->value(), 256);
        EXPECT_TRUE(dialog->FrameButton()->isChecked());
        dialog->reject();
    });
}

// The dialog offers the values sonalyx-cli and the settings store take, from one table.
TEST_F(AnalysisSettingsTest, TheParameterBoxesOfferTheRangesTheCliTakes)
{
    struct Row {
        int comboIndex;
        const analysis::ParameterRange* range;
    };
    for (const Row& row : {Row{2, &analysis::kKaiserBetaRange}, Row{3, &analysis::kGaussianSigmaRange},
                           Row{4, &analysis::kTukeyAlphaRange}}) {
        UseDialog([&](AnalysisSettingsDialog* dialog) {
            dialog->KindBox()->setCurrentIndex(row.comboIndex);
            const double place = 0.001;
            EXPECT_DOUBLE_EQ(dialog->ParameterBox()->minimum(), row.range->lowOpen ? row.range->low + place : row.range->low);
            EXPECT_DOUBLE_EQ(dialog->ParameterBox()->maximum(), row.range->high);
            EXPECT_TRUE(row.range->Accepts(dialog->ParameterBox()->minimum()));
            dialog->reject();
        });
    }
    // A gaussian of sigma 20 (a near rectangle) is the CLI's --sigma 20.
    UseDialog([](AnalysisSettingsDialog* dialog) {
        dialog->KindBox()->setCurrentIndex(3);
        dialog->ParameterBox()->setValue(20.0);
        EXPECT_DOUBLE_EQ(dialog->ParameterBox()->value(), 20.0);
        dialog->reject();
    });
}

} // namespace
