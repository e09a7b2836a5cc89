// A file dropped on the window or chosen with the load command, loaded in the background.
#include "ExploreFixture.h"

namespace {

using namespace explore_test;

TEST_F(DropTest, ADroppedWaveFileIsLoadedAndRepainted)
{
    test::TempFile file(ToneFile(), "dropped.wav");
    View()->m_nWinType = 3;
    View()->m_nFftPos = 70;
    const int invalidations = View()->GetInvalidateCount();
    const int before = paints->count;
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(QString::fromStdString(file.path()))}));
    ASSERT_TRUE(View()->m_bLoaded);
    EXPECT_EQ(View()->m_nFrames, 44100);
    EXPECT_EQ(View()->m_nWinType, 3);  // a load keeps the settings
    EXPECT_EQ(View()->m_nFftPos, 70);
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
    EXPECT_FALSE(Drop({urlA, QUrl::fromLocalFile(QString::fromStdString(b.path()))}));
    EXPECT_FALSE(Drop({QUrl(QStringLiteral("https://example.org/a.wav"))}));
    EXPECT_FALSE(Drop({}));
    EXPECT_FALSE(View()->m_bLoaded);
    EXPECT_TRUE(messages.empty());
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
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(View()->m_bLoaded);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(file.path())));
}

} // namespace
