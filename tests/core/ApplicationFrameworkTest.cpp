/*
 * Drives the framework's application, template, frame and view classes together and checks what
 * they leave behind. Test classes derived from the view, the frame and the application write each
 * handled test command into one shared log, so a test can tell which object ran it. Tests that
 * open a document keep one order: set the fake platform, register a template, then run a shell
 * command, which creates the main window. Error messages and quit codes are read back from the
 * fake platform. The status bar and recent-file tests use those objects on their own, without an
 * application.
 */
#include <sys/stat.h>

// The framework's shell without a window system: run-time classes, the single-document
// template, command routing and enabled state, the status bar's panes, the recent-file
// list, the command line and the frame title.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "view/SonalyxDoc.h"
#include "base/AfxStrings.h"
#include "base/CPlatform.h"
#include "dialog/AfxMessageBox.h"
#include "docview/CCommandLineInfo.h"
#include "docview/CSingleDocTemplate.h"
#include "docview/CFrameWnd.h"
#include "docview/CRecentFileList.h"
#include "docview/CSettingsStore.h"
#include "bars/CStatusBar.h"
#include "docview/CWinApp.h"
#include "res/ResourceTables.h"
#include "res/resource.h"
#include "support/FakePlatform.h"
#include "support/WaveBuilder.h"
#include "view/SonalyxView.h"

namespace {

constexpr UINT kCmdA = 40001;  // handled by the view, the frame and the app
constexpr UINT kCmdB = 40002;  // handled by the frame and the app
constexpr UINT kCmdC = 40003;  // handled by the app only
// Appears in none of the three message maps below, so routing it has to come back unhandled.
constexpr UINT kCmdNone = 40004;

// The framework creates the view and the frame itself from their run-time classes, so a test has
// no chance to hand them a log; one static vector that the handlers can reach takes its place.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

class CRoutingView : public CSonalyxView {
public:
    // Needed because AddTemplate passes this class to the template as a run-time class, and the
    // framework creates the object from that.
    DECLARE_DYNCREATE(CRoutingView)
    void OnA() { Calls().push_back("view A"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRoutingView, CSonalyxView)
BEGIN_MESSAGE_MAP(CRoutingView, CSonalyxView)
    ON_COMMAND(kCmdA, OnA)
END_MESSAGE_MAP()

class CRoutingFrame : public CFrameWnd {
public:
    DECLARE_DYNCREATE(CRoutingFrame)
    void OnA() { Calls().push_back("frame A"); }
    void OnB() { Calls().push_back("frame B"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRoutingFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CRoutingFrame, CFrameWnd)
    ON_COMMAND(kCmdA, OnA)
    ON_COMMAND(kCmdB, OnB)
END_MESSAGE_MAP()

class CRoutingApp : public CWinApp {
public:
    // Tests construct the application directly, so unlike the view and the frame it needs a
    // message map but no run-time class.
    void OnA() { Calls().push_back("app A"); }
    void OnB() { Calls().push_back("app B"); }
    void OnC() { Calls().push_back("app C"); }
    DECLARE_MESSAGE_MAP()
};
// The two file entries point to handlers that this class inherits and does not define itself.
BEGIN_MESSAGE_MAP(CRoutingApp, CWinApp)
    ON_COMMAND(kCmdA, OnA)
    ON_COMMAND(kCmdB, OnB)
    ON_COMMAND(kCmdC, OnC)
    ON_COMMAND(ID_FILE_NEW, OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
END_MESSAGE_MAP()

// The applications under test run on a platform that records what it is asked.
class ApplicationFrameworkTest : public ::testing::Test {
protected:
    // The log is static and outlives a test, so entries from an earlier test in the same process
    // would otherwise turn up in the next one.
    void SetUp() override { Calls().clear(); }

    // Registers one template that ties the document, frame and view classes together. It has to
    // run before a shell command or OpenDocumentFile, which build the document from it. The tests
    // use the returned pointer only to look at the template later and never delete it.
    CSingleDocTemplate* AddTemplate(CWinApp& app, const CRuntimeClass* frame = RUNTIME_CLASS(CRoutingFrame))
    {
        auto* tmpl = new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CSonalyxDoc), frame, RUNTIME_CLASS(CRoutingView));
        app.AddDocTemplate(tmpl);
        return tmpl;
    }

    // A fixture member outlives the application that a test keeps as a local, so the platform is
    // still there when that application is destroyed.
    test::FakePlatform platform;
    // Bound to the platform's own vector, not to a copy, so messages show up here as they arrive.
    // It has to stay below platform, since members are initialised in the order they are declared.
    std::vector<std::string>& messages = platform.messages;
};

TEST_F(ApplicationFrameworkTest, RuntimeClassesNameTheirBasesAndCreateTheirObjects)
{
    const CRuntimeClass* view = RUNTIME_CLASS(CSonalyxView);
    EXPECT_STREQ(view->m_lpszClassName, "CSonalyxView");
    EXPECT_STREQ(view->m_pBaseClass->m_lpszClassName, "CView");
    EXPECT_STREQ(RUNTIME_CLASS(CSonalyxDoc)->m_lpszClassName, "CSonalyxDoc");
    EXPECT_STREQ(RUNTIME_CLASS(CSonalyxDoc)->m_pBaseClass->m_lpszClassName, "CDocument");

    std::unique_ptr<CView> created = AfxCreateObject<CView>(view);
    ASSERT_NE(created, nullptr);
    // An object reports the very descriptor it was made from, so run-time classes can be compared
    // by address.
    EXPECT_EQ(created->GetRuntimeClass(), view);
    // CWnd is not the direct base, which the check above showed to be CView, so IsKindOf has to
    // climb the chain of bases.
    EXPECT_TRUE(created->IsKindOf(RUNTIME_CLASS(CWnd)));
    // A fresh view has the record's defaults.
    EXPECT_EQ(static_cast<CSonalyxView*>(created.get())->m_nFftPos, 20);

    // Not creatable, or created as the wrong kind: nothing.
    EXPECT_EQ(AfxCreateObject<CView>(RUNTIME_CLASS(CView)), nullptr);
    EXPECT_EQ(AfxCreateObject<CView>(RUNTIME_CLASS(CSonalyxDoc)), nullptr);
}

// Keeps the pointers made by the first shell command and compares them after an open and a new. A
// single-document application swaps the contents and keeps the objects, so settings held in the
// view survive as well.
TEST_F(ApplicationFrameworkTest, NewAndOpenReuseTheOneDocumentFrameAndView)
{
    CRoutingApp app;
    app.SetPlatform(&platform);
    CSingleDocTemplate* tmpl = AddTemplate(app);
    CCommandLineInfo newCmd;
    // Creates the document, the frame and the view. It is asserted because the pointers taken
    // below depend on it.
    ASSERT_TRUE(app.ProcessShellCommand(newCmd));

    CFrameWnd* frame = app.m_pMainWnd;
    ASSERT_NE(frame, nullptr);
    CDocument* doc = frame->GetActiveDocument();
    auto* view = dynamic_cast<CSonalyxView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument(), doc);
    // The title is the document's name, a dash and the application's title; 無題 means untitled and
    // is used while the document has no path.
    EXPECT_EQ(frame->GetWindowText(), CString("無題 - Sonalyx"));

    view->m_nWinType = 4;  // stands for the settings a user made
    // A baseline is needed because creating the window may already have invalidated the view.
    const int paintsBefore = view->GetInvalidateCount();
    // The content is two letters and no wave data, yet the open has to succeed without a message.
    test::TempFile file(test::Bytes{'x', 'y'}, "notes.txt");
    ASSERT_NE(app.OpenDocumentFile(file.path().c_str()), nullptr);
    EXPECT_EQ(frame->GetWindowText(), CString("notes.txt - Sonalyx"));
    EXPECT_EQ(doc->GetPathName(), CString(file.path()));

    app.OnFileNew();
    EXPECT_EQ(frame->GetWindowText(), CString("無題 - Sonalyx"));
    EXPECT_TRUE(doc->GetPathName().IsEmpty());

    EXPECT_EQ(app.m_pMainWnd, frame);
    EXPECT_EQ(tmpl->GetOnlyDocument(), doc);
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_EQ(view->m_nWinType, 4);
    EXPECT_GT(view->GetInvalidateCount(), paintsBefore);  // repainted, record unchanged
    EXPECT_TRUE(messages.empty());
}

TEST_F(ApplicationFrameworkTest, AFileThatCannotBeOpenedIsReportedAndChangesNothing)
{
    CRoutingApp app;
    app.SetPlatform(&platform);
    CSingleDocTemplate* tmpl = AddTemplate(app);
    // The file is wanted for its directory: a name beside it that was never written is sure to be
    // missing, and the directory itself serves below as a path of the wrong kind.
    test::TempFile dirHolder(test::Bytes{}, "placeholder");
    const std::string missing = dirHolder.dir() + "/missing.wav";

    // At start-up: nothing is left behind and the command fails.
    CCommandLineInfo openCmd;
    // As in MFC, FALSE says that the text is no switch and TRUE that it is the last argument.
    openCmd.ParseParam(missing.c_str(), FALSE, TRUE);
    EXPECT_FALSE(app.ProcessShellCommand(openCmd));
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(tmpl->GetOnlyDocument(), nullptr);
    // One message per failure. The size is asserted first because the next lines index the vector;
    // 見つかりません means not found.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(missing), std::string::npos);
    EXPECT_NE(messages[0].find("見つかりません"), std::string::npos);

    // Later, with a document open: it stays as it was. A directory is no document either.
    CCommandLineInfo newCmd;
    // The same application is used again, so a failed start must not get in the way of a later
    // one.
    ASSERT_TRUE(app.ProcessShellCommand(newCmd));
    CDocument* doc = tmpl->GetOnlyDocument();
    EXPECT_EQ(app.OpenDocumentFile(dirHolder.dir().c_str()), nullptr);
    EXPECT_EQ(tmpl->GetOnlyDocument(), doc);
    EXPECT_EQ(app.m_pMainWnd->GetWindowText(), CString("無題 - Sonalyx"));
    // The count runs on from the failure at start-up, so the new message is at index 1; フォルダー
    // means folder.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("フォルダー"), std::string::npos);

    // Nor is a FIFO: refused at once, though no one writes to it, and so is a device.
    const std::string fifo = dirHolder.dir() + "/fifo.wav";
    // Opening a FIFO for reading normally waits for a writer, so a check made only after such an
    // open would hang this test. Mode 0600 lets the owner read it, so missing permission is not
    // what causes the refusal.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(app.OpenDocumentFile(fifo.c_str()), nullptr);
    EXPECT_EQ(app.OpenDocumentFile("/dev/null"), nullptr);
    EXPECT_EQ(tmpl->GetOnlyDocument(), doc);
    // Two earlier messages plus one each for the FIFO and the device make four. The text looked
    // for says that it is not a regular file.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_NE(messages[2].find(fifo), std::string::npos);
    EXPECT_NE(messages[2].find("通常のファイルではありません"), std::string::npos);
    EXPECT_NE(messages[3].find("通常のファイルではありません"), std::string::npos);
}

TEST_F(ApplicationFrameworkTest, CommandsGoViewThenFrameThenApplicationAndOnlyHandledOnesAreEnabled)
{
    CRoutingApp app;
    app.SetPlatform(&platform);
    AddTemplate(app);
    CCommandLineInfo newCmd;
    ASSERT_TRUE(app.ProcessShellCommand(newCmd));
    CFrameWnd* frame = app.m_pMainWnd;

    struct Case {
        UINT nID;
        const char* expected;  // the one handler that runs, or nullptr
    };
    // A is mapped at all three levels, so any entry but the view's shows a wrong order; B has to
    // pass the view, and C the view and the frame. Save and undo are standard ids that no one
    // handles here, so they stay disabled.
    const Case cases[] = {{kCmdA, "view A"}, {kCmdB, "frame B"}, {kCmdC, "app C"}, {kCmdNone, nullptr},
                          {ID_FILE_SAVE, nullptr}, {ID_EDIT_UNDO, nullptr}};
    for (const Case& c : cases) {
        Calls().clear();
        // The query comes before the command is sent, and the log must then hold exactly one
        // entry, so asking whether a command is enabled must not run its handler.
        EXPECT_EQ(frame->IsCommandEnabled(c.nID), c.expected != nullptr) << c.nID;
        EXPECT_EQ(frame->OnCmdMsg(c.nID), c.expected != nullptr) << c.nID;
        if (c.expected != nullptr)
            EXPECT_EQ(Calls(), std::vector<std::string>{c.expected}) << c.nID;
        else
            EXPECT_TRUE(Calls().empty()) << c.nID;
    }
    // The view's own commands and the framework's exit are handled.
    EXPECT_TRUE(frame->IsCommandEnabled(ID_WAVE_LOAD));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_APP_EXIT));
    // Without a status bar its command has nothing to work on; the tool-bar item stays
    // enabled and does nothing.
    EXPECT_FALSE(frame->IsCommandEnabled(ID_VIEW_STATUS_BAR));
    EXPECT_TRUE(frame->IsCommandEnabled(ID_VIEW_TOOLBAR));
    EXPECT_FALSE(frame->IsCommandChecked(ID_VIEW_TOOLBAR));
    // TRUE means that a handler was found, not that anything changed.
    EXPECT_TRUE(frame->OnCmdMsg(ID_VIEW_TOOLBAR));
}

TEST_F(ApplicationFrameworkTest, ExitClosesTheDocumentAndTheMainWindow)
{
    CRoutingApp app;
    app.SetPlatform(&platform);
    CSingleDocTemplate* tmpl = AddTemplate(app);
    CCommandLineInfo newCmd;
    ASSERT_TRUE(app.ProcessShellCommand(newCmd));

    // The command goes through the frame and takes that frame down, so the results are read from
    // the application and the template and no frame pointer is kept.
    EXPECT_TRUE(app.m_pMainWnd->OnCmdMsg(ID_APP_EXIT));
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(tmpl->GetOnlyDocument(), nullptr);
    // Exactly one quit request, with code 0.
    EXPECT_EQ(platform.quitCodes, std::vector<int>{0});
}

TEST_F(ApplicationFrameworkTest, ThePlatformIsTheCurrentApplicationsAndLeavesWithEither)
{
    CWinApp app;
    // Until a platform is set, the shared headless one answers; the addresses are compared to show
    // that it is the same object.
    EXPECT_EQ(&AfxGetPlatform(), &CWinApp::Headless());
    app.SetPlatform(&platform);
    {
        // Declared before the application, so it is destroyed after it. The opposite order is
        // tested further down.
        test::FakePlatform innerPlatform;
        CWinApp inner;  // the newest application is the current one
        inner.SetPlatform(&innerPlatform);
        AfxMessageBox("inner");
        EXPECT_EQ(innerPlatform.messages, std::vector<std::string>{"inner"});
    }
    AfxMessageBox("outer");  // the place went back to the outer application
    EXPECT_EQ(messages, std::vector<std::string>{"outer"});
    {
        // Destroyed while it is still set on the application. The fixture's platform was replaced
        // by it and does not come back.
        test::FakePlatform gone;
        app.SetPlatform(&gone);
    }
    // A platform destroyed first leaves nothing behind to call.
    EXPECT_EQ(app.GetPlatform(), nullptr);
    EXPECT_EQ(&AfxGetPlatform(), &CWinApp::Headless());
    // With no one to show the message, the call still returns, and its answer is IDOK.
    EXPECT_EQ(AfxMessageBox("nobody"), IDOK);
}

TEST_F(ApplicationFrameworkTest, StatusBarTakesItsPaneTextsFromTheStringTable)
{
    // A frame loaded from its resource is enough for the bar, so no application is created here.
    CFrameWnd frame;
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    // The separator becomes pane 0, which starts empty and later shows the menu messages. The
    // other panes get the text stored under their own id.
    const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_KANA, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    ASSERT_TRUE(bar.SetIndicators(indicators, 5));
    ASSERT_EQ(bar.GetCount(), 5);
    const char* texts[] = {"", "ｶﾅ", "CAP", "NUM", "SCRL"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bar.GetPaneText(i), CString(texts[i])) << i;
    // The bar can be found through its frame once it is created, and that makes the status bar
    // command enabled; in the routing test above, without a bar, it is disabled.
    EXPECT_EQ(frame.GetControlBar(AFX_IDW_STATUS_BAR), &bar);
    EXPECT_TRUE(frame.IsCommandEnabled(ID_VIEW_STATUS_BAR));
    EXPECT_TRUE(frame.IsCommandChecked(ID_VIEW_STATUS_BAR));

    // The message pane: a highlighted item's long prompt, nothing for commands without
    // a string or for pop-ups, the idle text when the menu closes.
    struct Case {
        UINT nID;
        const char* pane;
    };
    // The first empty row follows a filled one, so it also shows that the previous prompt is
    // cleared and not left standing.
    const Case cases[] = {{ID_FILE_PRINT, "作業中のﾌｧｲﾙを印刷"},
                          {ID_APP_EXIT, "ｱﾌﾟﾘｹｰｼｮﾝを終了し、ﾌｧｲﾙの保存を指示"},
                          {ID_WAVE_LOAD, ""},
                          {ID_CALC_FFTPOS, ""},
                          {0, ""}};
    for (const Case& c : cases) {
        frame.OnMenuSelect(c.nID);
        EXPECT_EQ(bar.GetPaneText(0), CString(c.pane)) << c.nID;
    }
    frame.OnExitMenuLoop();
    EXPECT_EQ(bar.GetPaneText(0), CString("ﾚﾃﾞｨ"));

    // View → status bar hides and shows it again.
    frame.OnCmdMsg(ID_VIEW_STATUS_BAR);
    // The check mark has to follow the bar's real state. Each send of the command flips it, so two
    // sends lead back to the start.
    EXPECT_FALSE(bar.IsVisible());
    EXPECT_FALSE(frame.IsCommandChecked(ID_VIEW_STATUS_BAR));
    frame.OnCmdMsg(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(bar.IsVisible());
}

TEST_F(ApplicationFrameworkTest, StatusBarRefusesIndicatorsWithoutStringsAndParentsThatAreNoFrame)
{
    CFrameWnd frame;
    ASSERT_TRUE(frame.LoadFrame(IDR_MAINFRAME));
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    // The second id has no entry in the string table. The whole call fails, although the separator
    // before it is valid.
    const UINT unknown[] = {ID_SEPARATOR, 12345};
    EXPECT_FALSE(bar.SetIndicators(unknown, 2));

    CStatusBar orphan;
    CWnd notAFrame;
    // The parent has to be a frame, because that is where the bar is looked up later; a plain
    // window and null both give FALSE.
    EXPECT_FALSE(orphan.Create(&notAFrame));
    EXPECT_FALSE(orphan.Create(nullptr));
}

TEST_F(ApplicationFrameworkTest, RecentFileListKeepsTheLatestFourAndPersistsThem)
{
    CMemorySettingsStore store;
    CRecentFileList list("Recent File List", 4);
    // The newest comes first. After /d the list is d, c, b, a; /e pushes out /a and gives e, d, c,
    // b; the second /c moves to the front and is not listed twice, which leaves c, e, d, b.
    for (const char* path : {"/a", "/b", "/c", "/d", "/e", "/c"})
        list.Add(path);
    ASSERT_EQ(list.GetCount(), 4);
    const char* expected[] = {"/c", "/e", "/d", "/b"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list[i], CString(expected[i])) << i;

    list.WriteList(store);
    EXPECT_EQ(store.GetString("Recent File List", "File1", ""), CString("/c"));
    EXPECT_EQ(store.GetString("Recent File List", "File4", ""), CString("/b"));
    // Entries are numbered from 1, so a list of four ends at File4.
    EXPECT_FALSE(store.HasValue("Recent File List", "File5"));

    // A separate list object, so its contents can come only from the store.
    CRecentFileList reread("Recent File List", 4);
    reread.ReadList(store);
    ASSERT_EQ(reread.GetCount(), 4);
    EXPECT_EQ(reread[3], CString("/b"));
}

TEST_F(ApplicationFrameworkTest, OpenedDocumentsEnterTheRecentFileListOfTheSettings)
{
    CRoutingApp app;
    app.SetPlatform(&platform);
    AddTemplate(app);
    // Set before the settings are loaded, since in MFC the key decides where they are kept.
    app.SetRegistryKey("Local AppWizard-Generated Applications");
    EXPECT_EQ(app.GetProfileName(), CString("Sonalyx"));  // the application title
    app.LoadStdProfileSettings(4);
    ASSERT_NE(app.GetRecentFileList(), nullptr);
    // GetSize gives the capacity asked for, whereas GetCount, used above, gives the number of
    // entries.
    EXPECT_EQ(app.GetRecentFileList()->GetSize(), 4);

    test::TempFile file(test::Bytes{1}, "one.wav");
    CCommandLineInfo openCmd;
    openCmd.ParseParam(file.path().c_str(), FALSE, TRUE);
    ASSERT_TRUE(app.ProcessShellCommand(openCmd));
    // Read from the settings while the application is still alive, so opening a document has to
    // write the list at once and not only at exit.
    EXPECT_EQ(app.GetProfileString("Recent File List", "File1"), CString(file.path()));
}

TEST_F(ApplicationFrameworkTest, CommandLineNamesAFileToOpenOrNothing)
{
    struct Case {
        std::vector<const char*> args;
        CCommandLineInfo::ShellCommand command;
        const char* file;
    };
    // The first argument that is no switch names the file: an unknown switch is skipped, a second
    // name is ignored, and after "--" a leading dash belongs to the name.
    const Case cases[] = {
        {{}, CCommandLineInfo::FileNew, ""},
        {{"tone.wav"}, CCommandLineInfo::FileOpen, "tone.wav"},
        {{"-unknown", "/abs/tone.wav", "second"}, CCommandLineInfo::FileOpen, "/abs/tone.wav"},
        {{"--", "-dash.wav"}, CCommandLineInfo::FileOpen, "-dash.wav"},
    };
    for (const Case& c : cases) {
        CRoutingApp app;
        // The first element is the program's name and must not be taken for a file; with nothing
        // after it the result is FileNew. The casts point at string literals, so the parser must
        // not write to its arguments.
        std::vector<char*> argv{const_cast<char*>("sonalyx")};
        for (const char* a : c.args)
            argv.push_back(const_cast<char*>(a));
        app.SetCommandLine(static_cast<int>(argv.size()), argv.data());
        CCommandLineInfo info;
        app.ParseCommandLine(info);
        // The argument count tells the rows apart in a failure message, as each row has a
        // different one.
        EXPECT_EQ(info.m_nShellCommand, c.command) << c.args.size();
        EXPECT_EQ(info.m_strFileName, CString(c.file));
    }
}

} // namespace
