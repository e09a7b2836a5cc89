// The program's shell on Qt, started as main starts it: the start-up window, its menus,
// keys and status bar, loading through the file dialog, the framework's new, open and
// save keys, and the command line.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolBar>

#include <gtest/gtest.h>

#include "app/SonalyxCommandLineInfo.h"
#include "app/Sonalyx.h"
#include "base/AfxStrings.h"
#include "dialog/CFileDialog.h"
#include "docview/CFrameWnd.h"
#include "docview/CRecentFileList.h"
#include "bars/CStatusBar.h"
#include "qt/QtPlatform.h"
#include "qt/dialog/QtFileDialogRunner.h"
#include "qt/docview/QtFrameHost.h"
#include "qt/dialog/QtMessageBoxRunner.h"
#include "qt/docview/QtResourceIcon.h"
#include "qt/docview/QtViewWidget.h"
#include "res/ResourceTables.h"
#include "res/SonalyxResources.h"
#include "res/resource.h"
#include "support/FakePlatform.h"
#include "QtPlatformSuite.h"
#include "WhenModal.h"
#include "support/WaveBuilder.h"
#include "view/SonalyxView.h"

namespace {

// Opened in binary so the bytes arrive untranslated. A file that cannot be opened yields an empty
// vector.
std::vector<char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// State of a file and its folder at one moment. Equality covers the content, the modification time
// down to nanoseconds and the names in the folder, so it also notices a rewrite with identical
// bytes or a new file left beside the original.
struct FileSnapshot {
    std::vector<char> bytes;
    struct timespec mtime {};
    std::vector<std::string> directory;

    explicit FileSnapshot(const std::string& path) : bytes(ReadAll(path))
    {
        struct stat st {};
        ::stat(path.c_str(), &st);
        mtime = st.st_mtim;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
            directory.push_back(entry.path().filename().string());
        // The directory iterator gives no fixed order, so the names are sorted to make two
        // snapshots comparable.
        std::sort(directory.begin(), directory.end());
    }
    bool operator==(const FileSnapshot& o) const
    {
        return bytes == o.bytes && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               directory == o.directory;
    }
};

// Pixels of the view's window that are not white / that are the trace's red.
struct PixelCounts {
    int dark = 0;
    int red = 0;
};

// The area is clipped to the image first, and an area wholly outside it counts nothing. The loops
// include the right and bottom edges because QRect treats both as part of the rectangle.
PixelCounts CountPixels(const QImage& image, const QRect& area)
{
    PixelCounts counts;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Red is tested before darkness: pure red has a lightness of about 127 and would
            // otherwise count as dark. A pixel therefore enters at most one of the two counts.
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                ++counts.red;
            else if (c.lightness() < 128)
                ++counts.dark;
        }
    return counts;
}

// Fixture that runs the application object inside the test process. Start builds and shows it, Key
// and the menu actions drive it, and the fields filled by the fake platform tell what it asked or
// reported. The real Qt platform is shared by the suite, while the fake around it and the
// application belong to one test.
class ShellTest : public QtPlatformSuite {
protected:
    void SetUp() override
    {
        // Stands in for the user at the file dialog: an empty nextFile cancels, any other value is
        // chosen. The dialog's settings are recorded before the answer, so a cancelled dialog is
        // counted and recorded too.
        platform.fileDialog = [this](CFileDialog& dlg) {
            ++fileDialogs;
            lastInitialName = dlg.GetInitialFileName().str();
            lastDefExt = dlg.GetDefExt().str();
            lastFilters = QtFileDialogRunner::NameFiltersOf(dlg);
            if (nextFile.empty())
                return IDCANCEL;
            dlg.SetPathName(nextFile);
            return IDOK;
        };
    }

    void TearDown() override
    {
        // The application is absent if the test never called Start or has already reset it.
        if (app) {
            app->ExitInstance();
            app.reset();
        }
        // No event loop runs between tests, so widgets waiting for deleteLater are destroyed here
        // instead of surviving into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A fresh application object started with these arguments, as main starts it.
    bool Start(const std::vector<std::string>& args)
    {
        // Assigning a new object destroys a previous one without calling ExitInstance, so tests
        // that start twice end the first run themselves.
        app = std::make_unique<CSonalyxApp>();
        app->SetPlatform(&platform);
        std::vector<char*> argv{const_cast<char*>("sonalyx")};
        // The array borrows the strings of args. Both stay alive until Start returns, so the whole
        // start-up runs on valid pointers.
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        app->SetCommandLine(static_cast<int>(argv.size()), argv.data());
        const bool ok = app->InitInstance() != FALSE;
        // Without a main window there is nothing to attach or activate, and Start just returns the
        // result of InitInstance.
        if (ok && app->m_pMainWnd != nullptr) {
            s_qt->AttachMainWindow(app->m_pMainWnd);
            QtMainWindow* window = Window();
            // Keyboard shortcuts reach a window only while it is active, so Start waits for that
            // before a test sends keys. The check is an EXPECT because a fatal assertion cannot be
            // used in a function that returns a value.
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        }
        return ok;
    }

    // Null before Start, after app.reset() and when start-up was refused, so callers that expect a
    // window must check Start first.
    QtMainWindow* Window() const { return app ? QtFrameHost::WindowOf(app->m_pMainWnd) : nullptr; }
    CSonalyxView* View() const { return app ? app->GetMainView() : nullptr; }

    // Control is the default modifier, so Key(Qt::Key_O) sends Ctrl+O; a plain key needs
    // Qt::NoModifier. Pending events are handled before returning, so that the caller sees their
    // effect.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(Window(), static_cast<Qt::Key>(key), modifiers);
        QCoreApplication::processEvents();
    }

    // Searches just the entries directly under each top-level menu. An action that is in none of
    // them gives null.
    QMenu* MenuOf(QAction* action) const
    {
        for (QAction* top : Window()->menuBar()->actions())
            if (top->menu() != nullptr && top->menu()->actions().contains(action))
                return top->menu();
        return nullptr;
    }

    // Renders the view widget alone, so coordinates in the image are those of the view, without
    // menu bar or status bar.
    QImage Grab() const { return Window()->ViewWidget()->grab().toImage(); }


    // Message boxes, file dialogs and lock keys are the test's; the rest is Qt's.
    test::FakePlatform platform{s_qt};
    std::unique_ptr<CSonalyxApp> app;
    // A reference into the fake platform, as keyStates is. Both must be declared after platform,
    // since members are initialised in the order of their declaration.
    std::vector<std::string>& messages = platform.messages;
    int fileDialogs = 0;
    // Path the next file dialog returns. It keeps its value between dialogs, so a test clears it
    // to cancel a later one.
    std::string nextFile;
    std::string lastInitialName;
    std::string lastDefExt;
    QStringList lastFilters;
    std::map<UINT, std::optional<bool>>& keyStates = platform.indicatorStates;
};


// The frame count given here is the number the tests expect in m_nFrames after a load. The default
// serves the test in which the file is only named and never loaded.
test::Bytes ToneFile(std::int32_t frames = 4096)
{
    return test::ToneWave16(44100, 1, frames, {{1000.0, 8000.0}});
}

TEST_F(ShellTest, StartUpShowsTheUntitledWindowWithItsMenusStatusBarAndIdleText)
{
    ASSERT_TRUE(Start({}));
    QtMainWindow* window = Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("無題 - Sonalyx"));
    EXPECT_FALSE(window->windowIcon().isNull());

    // Menus and entries in display order, with an empty string standing for a separator. The
    // ampersands and the tab before the shortcut are part of the compared text.
    const std::vector<std::pair<QString, QStringList>> expected = {
        {"Waveファイル(&W)", {"読み込み(&L)"}},
        {"演算(&C)", {"窓関数(&W)", "FFTポジション(&P)"}},
        {"描画(&B)", {"レンジ(&R)"}},
        {"印刷(&P)", {"印刷(&P)...\tCtrl+P", "印刷ﾌﾟﾚﾋﾞｭｰ(&V)", "ﾌﾟﾘﾝﾀの設定(&R)...", "", "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)"}},
        {"表示(&V)", {"ﾂｰﾙ ﾊﾞｰ(&T)", "ｽﾃｰﾀｽ ﾊﾞｰ(&S)"}},
        {"ﾍﾙﾌﾟ(&H)", {"Sonalyx のﾊﾞｰｼﾞｮﾝ情報(&A)..."}},
    };
    const QList<QAction*> popups = window->menuBar()->actions();
    // Fatal on purpose: the loop below indexes popups by the positions of expected, so a shorter
    // menu bar would be read out of range.
    ASSERT_EQ(popups.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QAction* popup = popups[static_cast<qsizetype>(i)];
        EXPECT_EQ(popup->text(), expected[i].first);
        ASSERT_NE(popup->menu(), nullptr);
        QStringList items;
        for (QAction* item : popup->menu()->actions())
            items << (item->isSeparator() ? QString() : item->text());
        EXPECT_EQ(items, expected[i].second) << expected[i].first.toStdString();
    }

    // One message pane followed by four indicator panes.
    ASSERT_EQ(window->Panes().size(), 5u);
    EXPECT_TRUE(window->statusBar()->isVisible());
    EXPECT_EQ(window->Panes()[0]->text(), QStringLiteral("ﾚﾃﾞｨ"));
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_TRUE(window->Panes()[i]->text().isEmpty()) << i;  // no key state known
    EXPECT_TRUE(window->findChildren<QToolBar*>().isEmpty());

    // The idle text: four lines from y = 50 down, nothing below them.
    const QImage image = Grab();
    // The lines are 30 pixels apart and each probe is 18 high, so the strips do not overlap and a
    // missing line cannot be hidden by its neighbour.
    for (int y : {50, 80, 110, 140})
        EXPECT_GT(CountPixels(image, QRect(50, y, 200, 18)).dark, 20) << y;
    EXPECT_EQ(CountPixels(image, QRect(0, 175, image.width(), image.height() - 175)).dark, 0);
    EXPECT_FALSE(View()->m_bLoaded);
}

TEST_F(ShellTest, IndicatorPanesShowTheirTextWhileTheKeyStateIsOn)
{
    // Covers on, off and unknown, while kana has no entry at all. Only a state that is on shows
    // its text; the other three cases leave the pane blank.
    keyStates = {{ID_INDICATOR_CAPS, true}, {ID_INDICATOR_NUM, false}, {ID_INDICATOR_SCRL, std::nullopt}};
    ASSERT_TRUE(Start({}));
    QtMainWindow* window = Window();
    // Measured while the pane is blank, to be compared with the width once its text is showing.
    const int widthOff = window->Pane(ID_INDICATOR_NUM)->width();
    EXPECT_EQ(window->Pane(ID_INDICATOR_CAPS)->text(), QStringLiteral("CAP"));
    EXPECT_EQ(window->Pane(ID_INDICATOR_NUM)->text(), QString());
    EXPECT_EQ(window->Pane(ID_INDICATOR_SCRL)->text(), QString());
    EXPECT_EQ(window->Pane(ID_INDICATOR_KANA)->text(), QString());

    // A lock key pressed in the window shows the new state at once; the pane keeps its width.
    keyStates[ID_INDICATOR_NUM] = true;
    keyStates[ID_INDICATOR_KANA] = true;
    // The key press does not alter the map; it only makes the window read the states again. Kana
    // was changed along with Num Lock, so the check shows that panes of other keys are refreshed
    // as well.
    Key(Qt::Key_NumLock, Qt::NoModifier);
    EXPECT_EQ(window->Pane(ID_INDICATOR_NUM)->text(), QStringLiteral("NUM"));
    EXPECT_EQ(window->Pane(ID_INDICATOR_KANA)->text(), QStringLiteral("ｶﾅ"));
    EXPECT_EQ(window->Pane(ID_INDICATOR_NUM)->width(), widthOff);
}

TEST_F(ShellTest, AHighlightedMenuItemShowsItsPromptInTheMessagePane)
{
    ASSERT_TRUE(Start({}));
    QtMainWindow* window = Window();
    // Commands paired with an empty string have no prompt. Highlighting them must leave the
    // message pane blank, not put the idle text back.
    const std::vector<std::pair<UINT, QString>> cases = {
        {ID_FILE_PRINT, "作業中のﾌｧｲﾙを印刷"},
        {ID_FILE_PRINT_PREVIEW, "印刷ｲﾒｰｼﾞを表示"},
        {ID_FILE_PRINT_SETUP, "ﾌﾟﾘﾝﾀ/印刷ｵﾌﾟｼｮﾝの変更"},
        {ID_APP_EXIT, "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示"},
        {ID_VIEW_STATUS_BAR, "ｽﾃｰﾀｽ ﾊﾞｰの 表示/非表示"},
        {ID_VIEW_TOOLBAR, "ﾂｰﾙ ﾊﾞｰの 表示/非表示"},
        {ID_APP_ABOUT, "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示"},
        {ID_WAVE_LOAD, ""},
        {ID_CALC_WINDOW, ""},
        {ID_CALC_FFTPOS, ""},
        {ID_DRAW_RANGE, ""},
    };
    for (const auto& [nID, prompt] : cases) {
        QAction* action = window->MenuAction(nID);
        ASSERT_NE(action, nullptr) << nID;
        QMenu* menu = MenuOf(action);
        ASSERT_NE(menu, nullptr) << nID;
        menu->popup(window->mapToGlobal(QPoint(10, 10)));
        EXPECT_TRUE(window->Panes()[0]->text().isEmpty()) << nID;  // an open pop-up, nothing highlighted
        // Highlights the entry as moving onto it would, without running its command.
        menu->setActiveAction(action);
        EXPECT_EQ(window->Panes()[0]->text(), prompt) << nID;
        // Closing the pop-up must bring the idle text back, which also gives the next case a known
        // starting state.
        menu->hide();
        EXPECT_EQ(window->Panes()[0]->text(), QStringLiteral("ﾚﾃﾞｨ")) << nID;
    }
}

TEST_F(ShellTest, NoItemIsGreyedAndKeysWithoutHandlersDoNothing)
{
    ASSERT_TRUE(Start({}));
    QtMainWindow* window = Window();
    // The states are refreshed by hand because the test reads the actions without opening a menu.
    window->UpdateCommandStates();
    for (QAction* top : window->menuBar()->actions())
        for (QAction* item : top->menu()->actions()) {
            if (item->isSeparator())
                continue;
            // The tool-bar item too, though the frame never creates its tool bar.
            EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        }
    EXPECT_FALSE(window->MenuAction(ID_VIEW_TOOLBAR)->isChecked());

    // The status-bar item is marked while the bar shows, and hides and shows it.
    QAction* statusItem = window->MenuAction(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(statusItem->isChecked());
    statusItem->trigger();
    EXPECT_FALSE(window->statusBar()->isVisible());
    // The check mark is read only after another refresh, which brings it in line with the bar.
    window->UpdateCommandStates();
    EXPECT_FALSE(statusItem->isChecked());
    statusItem->trigger();
    EXPECT_TRUE(window->statusBar()->isVisible());
    window->MenuAction(ID_VIEW_TOOLBAR)->trigger();  // nothing happens
    EXPECT_TRUE(window->findChildren<QToolBar*>().isEmpty());
    EXPECT_TRUE(window->statusBar()->isVisible());
    window->UpdateCommandStates();
    EXPECT_FALSE(window->MenuAction(ID_VIEW_TOOLBAR)->isChecked());

    // Editing and pane keys reach no handler: no dialog, no message, no repaint, same title.
    const int paints = View()->GetInvalidateCount();
    int dialogs = 0;
    platform.modalDialog = [&dialogs](CDialog&) {
        ++dialogs;
        return IDCANCEL;
    };
    const std::vector<std::pair<int, Qt::KeyboardModifiers>> keys = {
        {Qt::Key_Z, Qt::ControlModifier},   {Qt::Key_X, Qt::ControlModifier},     {Qt::Key_C, Qt::ControlModifier},
        {Qt::Key_V, Qt::ControlModifier},   {Qt::Key_Backspace, Qt::AltModifier}, {Qt::Key_Delete, Qt::ShiftModifier},
        {Qt::Key_Insert, Qt::ControlModifier}, {Qt::Key_Insert, Qt::ShiftModifier}, {Qt::Key_F6, Qt::NoModifier},
        {Qt::Key_F6, Qt::ShiftModifier},
    };
    for (const auto& [key, modifiers] : keys)
        Key(key, modifiers);
    // The callback holds a reference to a local counter, so it is removed before the counter goes
    // out of scope.
    platform.modalDialog = nullptr;
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(View()->GetInvalidateCount(), paints);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("無題 - Sonalyx"));

    // Ctrl+P does reach a handler: the print command opens the printer dialog.
    int printDialogs = 0;
    // The print runner belongs to the platform shared by the suite. The callback must be taken out
    // again below, or a later test would call it with a reference to a dead counter. Returning
    // FALSE answers like a cancelled dialog.
    s_qt->PrintRunner().SetPrintDialog([&printDialogs](QPrinter&, CPrintInfo*) {
        ++printDialogs;
        return FALSE;
    });
    Key(Qt::Key_P);
    s_qt->PrintRunner().SetPrintDialog(nullptr);
    EXPECT_EQ(printDialogs, 1);
}

TEST_F(ShellTest, TheLoadCommandReadsTheFileChosenInTheFileDialog)
{
    ASSERT_TRUE(Start({}));
    // The object is kept in scope for the whole test, so the path stays valid while the program
    // uses it.
    test::TempFile wave(ToneFile(4096), "tone.wav");
    nextFile = wave.path();
    // Runs the command through its menu action, so the path from menu to view is tested along with
    // the loading itself.
    Window()->MenuAction(ID_WAVE_LOAD)->trigger();
    QCoreApplication::processEvents();

    EXPECT_EQ(fileDialogs, 1);
    EXPECT_EQ(lastInitialName, "*.wav");
    EXPECT_EQ(lastDefExt, "");  // "NULL" means no default extension
    EXPECT_EQ(lastFilters, (QStringList{"*.wav (*.wav *.WAV)", "すべてのファイル (*)"}));
    ASSERT_TRUE(View()->m_bLoaded);
    EXPECT_EQ(View()->m_nFrames, 4096);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Window()->windowTitle(), QStringLiteral("無題 - Sonalyx"));  // a load is no document
    const QImage image = Grab();
    EXPECT_GT(CountPixels(image, image.rect()).red, 50);  // the trace

    // A refused file names itself and the reason; the signal stays.
    test::WaveSpec spec;
    // A sound file with no channels cannot be played or drawn, which makes it a case the loader
    // has to refuse.
    spec.channels = 0;
    spec.data = test::Pcm16({1, 2, 3, 4});
    test::TempFile bad(test::MakeWave(spec), "bad.wav");
    nextFile = bad.path();
    Window()->MenuAction(ID_WAVE_LOAD)->trigger();
    // Fatal, because the next line reads the first message. Exactly one is expected: the good load
    // before it must have added none.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(bad.path()), std::string::npos);
    EXPECT_EQ(View()->m_nFrames, 4096);

    // Cancelled: nothing changes, the view still repaints.
    nextFile.clear();
    // Taken right before the cancelled command, so the expected difference is exactly one repaint.
    const int paints = View()->GetInvalidateCount();
    Window()->MenuAction(ID_WAVE_LOAD)->trigger();
    EXPECT_EQ(View()->m_nFrames, 4096);
    EXPECT_EQ(View()->GetInvalidateCount(), paints + 1);
}

TEST_F(ShellTest, NewAndOpenKeysKeepTheSignalAndOpenRemembersTheFile)
{
    ASSERT_TRUE(Start({}));
    test::TempFile wave(ToneFile(8192), "tone.wav");
    // Loads straight into the view, so fileDialogs is still 0 and the Open key below accounts for
    // the single dialog counted.
    ASSERT_TRUE(View()->LoadWave(wave.path().c_str()));
    // Window type and position are set by hand, so a New or Open that reset the view would show in
    // the checks at the end.
    View()->m_nWinType = 4;
    View()->m_nFftPos = 60;

    test::TempFile notes(test::Bytes{'h', 'i'}, "notes.txt");
    nextFile = notes.path();
    Key(Qt::Key_O);
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_TRUE(lastFilters.size() == 1 && lastFilters[0].endsWith("(*)"));  // every file
    EXPECT_EQ(Window()->windowTitle(), QStringLiteral("notes.txt - Sonalyx"));
    // Built with the same organisation and application names as the program's settings, so it
    // reads the file the program wrote. The check on its path makes sure that this is the suite's
    // scratch folder.
    QSettings settings(QStringLiteral("Local AppWizard-Generated Applications"), QStringLiteral("Sonalyx"));
    EXPECT_EQ(settings.value("Recent File List/File1").toString().toStdString(), notes.path());
    EXPECT_TRUE(settings.fileName().startsWith(s_settingsDir->path()));

    Key(Qt::Key_N);
    EXPECT_EQ(Window()->windowTitle(), QStringLiteral("無題 - Sonalyx"));

    EXPECT_TRUE(View()->m_bLoaded);
    EXPECT_EQ(View()->m_nFrames, 8192);
    EXPECT_EQ(View()->m_nWinType, 4);
    EXPECT_EQ(View()->m_nFftPos, 60);
    EXPECT_TRUE(messages.empty());
}

// Opens doc0 to doc4 in one run and reads the list in a second. The newest comes first: entry 0 is
// files[4], entry 3 is files[1], and doc0 has dropped out. The suite shares one settings folder,
// so opening five files also pushes out entries left by earlier tests.
TEST_F(ShellTest, TheRecentFileListKeepsFourFilesAcrossRuns)
{
    ASSERT_TRUE(Start({}));
    // Holding the files in the vector keeps them on disk until both runs are over.
    std::vector<std::unique_ptr<test::TempFile>> files;
    for (int i = 0; i < 5; ++i) {
        files.push_back(std::make_unique<test::TempFile>(test::Bytes{'x'}, "doc" + std::to_string(i) + ".txt"));
        nextFile = files.back()->path();
        Key(Qt::Key_O);
    }
    // Ends the first run completely, so the second application can know the list only from the
    // stored settings.
    app->ExitInstance();
    app.reset();

    ASSERT_TRUE(Start({}));
    const CRecentFileList* list = app->GetRecentFileList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((*list)[i].str(), files[static_cast<std::size_t>(4 - i)]->path()) << i;
}

TEST_F(ShellTest, TheSaveKeyWritesNothing)
{
    ASSERT_TRUE(Start({}));
    test::TempFile doc(test::Bytes{'k', 'e', 'e', 'p'}, "document.txt");
    nextFile = doc.path();
    Key(Qt::Key_O);
    ASSERT_EQ(Window()->windowTitle(), QStringLiteral("document.txt - Sonalyx"));
    // Taken after the document is open, so that only the effect of the save key is measured. The
    // title check before it proves that there is an open document to save.
    const FileSnapshot before(doc.path());
    const int dialogsBefore = fileDialogs;

    Key(Qt::Key_S);

    // Neither the file nor its folder changed, and nothing was asked or said.
    EXPECT_TRUE(FileSnapshot(doc.path()) == before);
    EXPECT_EQ(fileDialogs, dialogsBefore);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ShellTest, CommandLineWithAnExistingFileOpensItAsTheDocumentWithoutReadingIt)
{
    // A bare path names the document and nothing more: the title changes, but the view has no
    // signal. Reading the signal takes the --load option.
    test::TempFile wave(ToneFile(), "named.wav");
    const FileSnapshot before(wave.path());
    ASSERT_TRUE(Start({wave.path()}));
    EXPECT_EQ(Window()->windowTitle(), QStringLiteral("named.wav - Sonalyx"));
    EXPECT_FALSE(View()->m_bLoaded);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(FileSnapshot(wave.path()) == before);
}

TEST_F(ShellTest, CommandLineWithAMissingFileIsReportedAndStartsNoWindow)
{
    test::TempFile holder(test::Bytes{}, "placeholder");
    // The folder comes from a real temporary file, so it exists and only the file itself is
    // missing.
    const std::string missing = holder.dir() + "/no-such.wav";
    EXPECT_FALSE(Start({missing}));
    // Start keeps the application object even when start-up fails, so it can still be examined
    // here.
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(missing), std::string::npos);
    EXPECT_NE(messages[0].find("見つかりません"), std::string::npos);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The list of top-level widgets may hold hidden ones and other kinds, so only a visible main
    // window counts as a failure.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(dynamic_cast<QtMainWindow*>(w) != nullptr && w->isVisible());
}

TEST_F(ShellTest, LoadOptionReadsTheWaveFileOnceTheWindowIsUp)
{
    ASSERT_TRUE(Start({"--load", SONALYX_DEMO_WAVE}));
    ASSERT_TRUE(View()->m_bLoaded);
    EXPECT_EQ(View()->m_nSampleRate, 44100);
    // 44100 frames at 44100 per second is one second of sound.
    EXPECT_EQ(View()->m_nFrames, 44100);
    EXPECT_EQ(Window()->windowTitle(), QStringLiteral("無題 - Sonalyx"));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ShellTest, LoadOptionReportsAFileItCannotRead)
{
    // Two bytes are too few for a wave header. Unlike a missing document, a file that cannot be
    // loaded does not stop the start: the window comes up and one message names the file.
    test::TempFile holder(test::Bytes{'n', 'o'}, "short.wav");
    ASSERT_TRUE(Start({"--load", holder.path()}));
    EXPECT_FALSE(View()->m_bLoaded);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(holder.path()), std::string::npos);
}

// The menu entry runs "sonalyx --load %f"; with no file chosen the program gets a bare
// "--load" and must start as it does without arguments.
TEST_F(ShellTest, ABareLoadOptionStartsAsAPlainStart)
{
    ASSERT_TRUE(Start({}));
    const QString plainTitle = Window()->windowTitle();
    const QImage plain = Grab();
    // The first window has to be gone before the second start, so the run is ended and its pending
    // deletions are carried out at once.
    app->ExitInstance();
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_TRUE(Start({"--load"}));
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(Window()->windowTitle(), plainTitle);
    EXPECT_FALSE(View()->m_bLoaded);
    EXPECT_TRUE(messages.empty());
    // Compares whole images, so the idle view must match pixel for pixel.
    EXPECT_TRUE(Grab() == plain);
}

TEST_F(ShellTest, ProgramCommandLineOptions)
{
    struct Case {
        std::vector<const char*> args;
        CCommandLineInfo::ShellCommand command;
        const char* file;
        const char* load;
        BOOL loadMissing;
    };
    // An argument without dashes names the document and turns FileNew into FileOpen. The word
    // after --load is its file, even "-" or "-x.wav", unless it starts with two dashes: "--load
    // --other doc.txt" leaves the load file empty, sets the missing flag and still opens doc.txt.
    // A --load at the very end also has no file but does not set the flag.
    const Case cases[] = {
        {{"--load", "a.wav"}, CCommandLineInfo::FileNew, "", "a.wav", FALSE},
        {{"doc.txt", "--load=b.wav"}, CCommandLineInfo::FileOpen, "doc.txt", "b.wav", FALSE},
        {{"--load"}, CCommandLineInfo::FileNew, "", "", FALSE},
        {{"doc.txt", "--load"}, CCommandLineInfo::FileOpen, "doc.txt", "", FALSE},
        {{"--load", "--other", "doc.txt"}, CCommandLineInfo::FileOpen, "doc.txt", "", TRUE},
        {{"--load", "-x.wav"}, CCommandLineInfo::FileNew, "", "-x.wav", FALSE},
        {{"--load", "-", "doc.txt"}, CCommandLineInfo::FileOpen, "doc.txt", "-", FALSE},
    };
    for (const Case& c : cases) {
        // Only parses, without InitInstance, so no window is involved. A fresh object and info for
        // each case keep results from carrying over.
        CSonalyxApp local;
        std::vector<char*> argv{const_cast<char*>("sonalyx")};
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        local.SetCommandLine(static_cast<int>(argv.size()), argv.data());
        CSonalyxCommandLineInfo info;
        local.ParseCommandLine(info);
        EXPECT_EQ(info.m_nShellCommand, c.command) << c.args[0];
        EXPECT_EQ(info.m_strFileName, CString(c.file)) << c.args[0];
        EXPECT_EQ(info.m_strLoadFile, CString(c.load)) << c.args[0];
        EXPECT_EQ(info.m_bLoadMissingFile, c.loadMissing) << c.args[0];
    }
}

TEST_F(ShellTest, TheProgramPrintsItsVersion)
{
    QProcess program;
    program.start(QStringLiteral(SONALYX_APP_PATH), {QStringLiteral("--version")});
    // Gives up after ten seconds, so a program that opened its window instead of exiting would
    // fail here and not hang the run.
    ASSERT_TRUE(program.waitForFinished(10000));
    // Tells a crash from a normal exit; the exit code means something only after a normal one.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(program.readAllStandardOutput().toStdString(), "Sonalyx 1.0.0.1\n");
}

TEST_F(ShellTest, WithoutAHomeTheProgramWritesNoSettingsIntoTheRoot)
{
    // Qt puts the settings of a process without HOME under "/"; the program keeps them in memory then.
    const QString rootSettings = QStringLiteral("/.config/Local AppWizard-Generated Applications/Sonalyx.conf");
    // The file may already exist on the machine, so its presence and time are noted first and the
    // test asks only that neither changes.
    const QFileInfo before(rootSettings);
    const bool existed = before.exists();
    const QDateTime modified = existed ? before.lastModified() : QDateTime();

    test::TempFile doc(test::Bytes{'x'}, "opened.txt");  // opening it writes the recent-file list
    const auto startProgram = [&doc](QProcess& program, const QString& home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables go, because QSettings prefers XDG_CONFIG_HOME and falls back to HOME. The
        // offscreen platform set below lets the program run without a display.
        env.remove(QStringLiteral("HOME"));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        if (!home.isEmpty())
            env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(SONALYX_APP_PATH), {QString::fromStdString(doc.path())});
        // The process object is the caller's, since destroying a QProcess kills the program it
        // runs.
        return program.waitForStarted();
    };

    // With a home the list is written while the window is up: that time is how long the
    // run without one must stay up to show that nothing is written.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QElapsedTimer written;
    {
        QProcess program;
        ASSERT_TRUE(startProgram(program, home.path()));
        written.start();
        const QString homeSettings = home.path() + QStringLiteral("/.config/Local AppWizard-Generated Applications/Sonalyx.conf");
        // Looks every 20 ms for at most 30 seconds. The file's appearance proves that this way of
        // starting the program does write settings; without that, finding no file in the second
        // run would prove nothing.
        while (!QFileInfo::exists(homeSettings) && written.elapsed() < 30000)
            QThread::msleep(20);
        ASSERT_TRUE(QFileInfo::exists(homeSettings)) << "the list is never written, even with a home";
        program.kill();
        program.waitForFinished();
    }
    // Twice the measured time, but at least three seconds: 400 ms gives 3000, 2500 ms gives 5000.
    const int upMs = static_cast<int>(std::max<qint64>(3000, 2 * written.elapsed()));

    QProcess program;
    ASSERT_TRUE(startProgram(program, QString()));
    // The window stays up until it is closed.
    EXPECT_FALSE(program.waitForFinished(upMs)) << program.readAllStandardError().toStdString();
    program.kill();
    program.waitForFinished();

    // A new object is made because a QFileInfo may keep the details it read earlier.
    const QFileInfo after(rootSettings);
    EXPECT_EQ(after.exists(), existed);
    if (existed) {
        EXPECT_EQ(after.lastModified(), modified);
    }
}

TEST_F(ShellTest, AboutOpensTemplate100AndExitClosesTheMainWindow)
{
    ASSERT_TRUE(Start({}));
    std::vector<UINT> templates;
    // Records which template was asked for and answers at once, so no dialog appears and the
    // command returns.
    platform.modalDialog = [&templates](CDialog& dlg) {
        templates.push_back(dlg.GetTemplateID());
        return IDOK;
    };
    Window()->MenuAction(ID_APP_ABOUT)->trigger();
    platform.modalDialog = nullptr;
    EXPECT_EQ(templates, std::vector<UINT>{IDD_ABOUTBOX});
    const DialogTemplateResource* about = FindDialogTemplate(IDD_ABOUTBOX);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->controls[0].nImage, static_cast<UINT>(IDR_MAINFRAME));
    EXPECT_FALSE(QtResourceIcon(IDR_MAINFRAME).isNull());

    int printSetups = 0;
    // Set on the platform shared by the suite and removed after use, since it refers to a local
    // counter.
    s_qt->PrintRunner().SetSetupDialog([&printSetups](QPrinter&) {
        ++printSetups;
        return FALSE;
    });
    Window()->MenuAction(ID_FILE_PRINT_SETUP)->trigger();
    s_qt->PrintRunner().SetSetupDialog(nullptr);
    EXPECT_EQ(printSetups, 1);

    // A QPointer becomes null when its object is destroyed, so it can be checked safely after the
    // window is gone.
    QPointer<QtMainWindow> window = Window();
    window->MenuAction(ID_APP_EXIT)->trigger();
    // The application lets go of the window at once, but the widget itself is destroyed only when
    // the deferred deletions run.
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(ShellTest, TheCloseBoxClosesTheDocumentAndTheWindow)
{
    ASSERT_TRUE(Start({}));
    QPointer<QtMainWindow> window = Window();
    window->close();  // the frame closes it, not Qt
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    // The widget still exists here, hidden and waiting for its deferred deletion, so it may be
    // used until the next line.
    EXPECT_FALSE(window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(ShellTest, AFrameShowsAStatusBarOnlyWhileItHasOne)
{
    // A plain application object is enough to give the frame its platform. It is declared before
    // the frame and therefore outlives it.
    CWinApp host;
    host.SetPlatform(&platform);
    CFrameWnd frame;
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    QtMainWindow* window = QtFrameHost::WindowOf(&frame);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->findChildren<QStatusBar*>().isEmpty());
    {
        CStatusBar bar;
        ASSERT_TRUE(bar.Create(&frame));
        const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS};
        ASSERT_TRUE(bar.SetIndicators(indicators, 2));
        ASSERT_EQ(window->findChildren<QStatusBar*>().size(), 1);
        // The frame has not been shown, so isVisible() would be false in any case; isVisibleTo
        // asks whether the bar would appear along with its window.
        EXPECT_TRUE(window->findChild<QStatusBar*>()->isVisibleTo(window));
        EXPECT_EQ(window->Panes().size(), 2u);
    }
    // With the CStatusBar destroyed at the end of the block, the Qt widget remains a child of the
    // window and is only hidden.
    EXPECT_FALSE(window->findChild<QStatusBar*>()->isVisibleTo(window));
}

TEST_F(ShellTest, AStatusBarThatCannotTakeItsIndicatorsRefusesTheFrame)
{
    // The program's resources without the kana indicator's text.
    class WithoutKana : public CResourceLoader {
    public:
        const char* LoadString(UINT nID) const override
        {
            return nID == ID_INDICATOR_KANA ? nullptr : SonalyxResources().LoadString(nID);
        }
        const MenuResource* FindMenu(UINT nID) const override { return SonalyxResources().FindMenu(nID); }
        std::span<const AcceleratorResource> FindAccelerators(UINT nID) const override
        {
            return SonalyxResources().FindAccelerators(nID);
        }
        const DialogTemplateResource* FindDialog(UINT nID) const override { return SonalyxResources().FindDialog(nID); }
        const IconResource* FindIcon(UINT nID) const override { return SonalyxResources().FindIcon(nID); }
        const char* ViewFontFace() const override { return SonalyxResources().ViewFontFace(); }
    } withoutKana;
    // The loader is global, so the earlier one is kept and put back right after the start. The
    // check in between is an EXPECT because a fatal one would leave the test with the local loader
    // still installed.
    const CResourceLoader* programResources = AfxSetResourceLoader(&withoutKana);
    EXPECT_FALSE(Start({}));
    AfxSetResourceLoader(programResources);
    // Compares the whole trace, so this must be the one line written. The user is shown no message
    // box.
    EXPECT_EQ(platform.trace, "Failed to create status bar\n");
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ShellTest, TheMessageBoxIsTitledWithTheProgramAndShowsTheTextAsItIs)
{
    QString title;
    QString text;
    // Starts as a value other than the expected one, so the check passes only if the format was
    // really read from the box.
    Qt::TextFormat format = Qt::AutoText;
    // Must be in place before Run, which blocks until the box is closed; accept() closes it and
    // produces IDOK.
    test::WhenModal<QMessageBox> user([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        format = box->textFormat();
        box->accept();
    });
    // The tags are a probe: treated as rich text they would vanish from the display and turn the
    // name bold.
    const CString message = "/tmp/<b>tone</b>.wav を読み込めません";
    EXPECT_EQ(QtMessageBoxRunner::Run(message), IDOK);
    EXPECT_EQ(title, QStringLiteral("Sonalyx"));
    EXPECT_EQ(text.toStdString(), message.str());
    EXPECT_EQ(format, Qt::PlainText);  // a file name is no markup
}

// The demo sound does what it is for: the weak tone near 5500 Hz (bin 32) is lost in
// the strong tone's leakage under the rectangle window and stands out under
// Blackman-Harris.
TEST(DemoSoundTest, RectangleHidesTheWeakToneAndBlackmanHarrisShowsIt)
{
    CSonalyxView view;
    ASSERT_TRUE(view.LoadWave(SONALYX_DEMO_WAVE));
    // The window has to be made before the transform that uses it. Both calls share m_dSpectrum,
    // so the levels are copied out as decibels, 20 log10 of the magnitude, before the next window
    // overwrites it.
    auto levelsDb = [&view](int window) {
        view.MakeWindow(window);
        view.Fft(view.m_pLeft, view.m_dSpectrum);
        std::vector<double> db;
        for (double m : view.m_dSpectrum)
            db.push_back(20.0 * std::log10(m));
        return db;
    };
    // 0 selects the rectangle and 4 Blackman-Harris. Bin 32 near 5500 Hz means bins about 172 Hz
    // apart.
    const std::vector<double> rect = levelsDb(0);
    const std::vector<double> bh = levelsDb(4);
    // Rectangle: bin 32 stands less than 1 dB above the line through its neighbours.
    EXPECT_LT(rect[32] - (rect[31] + rect[33]) / 2, 1.0);
    // Blackman-Harris: the weak tone stands over 30 dB above the floor four bins away.
    EXPECT_GT(bh[32] - std::max(bh[28], bh[36]), 30.0);
    // A second floor probe, twelve bins below the weak tone.
    EXPECT_GT(bh[32] - bh[20], 30.0);
}

} // namespace
