// The picture and the spectrum saved from the context menu, and the page printed to a file.
#include "ExploreFixture.h"

namespace {

using namespace explore_test;

class SaveTest : public ContextMenuTest {
protected:
    // Chooses item with the save dialog answering path ("" cancels); the dialog's filters.
    QStringList Save(ViewExplorer::Item item, const std::string& path)
    {
        QStringList filters;
        platform.fileDialog = [&](CFileDialog& dlg) {
            EXPECT_FALSE(dlg.IsOpenDialog());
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
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return test::ReadFileBytes(out);
    }

    test::TempDir dir;
};

// A PDF names the moment it was made; everything else must match.
test::Bytes WithoutPdfDates(test::Bytes pdf)
{
    std::string text(pdf.begin(), pdf.end());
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
    EXPECT_EQ(Save(ViewExplorer::Item::SavePicture, dir.file("a.png")),
              (QStringList{"PNG 画像 (*.png)", "SVG 画像 (*.svg)", "PDF (*.pdf)"}));
    const QStringList same = {"render", test::Q(wave->path()), "--window", "3", "--pos", "100"};
    EXPECT_EQ(test::ReadFileBytes(dir.file("a.png")), CliOutput(same, dir.file("cli.png")));
    Save(ViewExplorer::Item::SavePicture, dir.file("a.svg"));
    EXPECT_EQ(test::ReadFileBytes(dir.file("a.svg")), CliOutput(same, dir.file("cli.svg")));
    Save(ViewExplorer::Item::SavePicture, dir.file("a.pdf"));
    const test::Bytes pdf = test::ReadFileBytes(dir.file("a.pdf"));
    ASSERT_GT(pdf.size(), 4u);
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 4), "%PDF");
    EXPECT_EQ(WithoutPdfDates(pdf), WithoutPdfDates(CliOutput(same, dir.file("cli.pdf"))));

    // With the peak marks on, as render --peaks draws them.
    Explorer()->SetPeakMarks(true);
    Save(ViewExplorer::Item::SavePicture, dir.file("peaks.png"));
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
        ASSERT_EQ(messages.size(), 1u) << c.path;
        EXPECT_NE(messages[0].find(c.path), std::string::npos) << messages[0];
        if (c.reason != nullptr) {
            EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
        }
    }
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
        EXPECT_EQ(test::ReadFileBytes(take), recording) << c.path;
        QStringList names = QDir(test::Q(dir.path())).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
        EXPECT_EQ(names.join(' ').toStdString(), "hard.png link.csv take.svg") << c.path;
    }
    // Another file in the same folder is saved as ever.
    messages.clear();
    Save(ViewExplorer::Item::SaveCsv, dir.file("other.csv"));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(test::ReadFileBytes(dir.file("other.csv")).empty());
}

// A zoomed view on a log axis with a held trace is saved as shown: render's file for the
// same edges, axis and overlay, in each format.
TEST_F(SaveTest, AZoomedViewWithAHeldTraceIsSavedAsShown)
{
    Load(ToneFile());
    QTest::keyClick(Widget(), Qt::Key_1);
    const QString path = test::Q(wave->path());
    View()->HoldTrace();
    View()->SetFftPos(70);
    PlotAxes axes;
    axes.logFrequency = true;
    axes.freqMinHz = 500.0;
    axes.freqMaxHz = 8000.0;
    axes.dbTop = -10.0;
    axes.dbBottom = -110.0;
    View()->SetPlotAxes(axes);
    const QStringList same = {"render", path,      "--window", "1",     "--pos",    "70",   "--overlay", path + ":20",
                              "--log-freq", "--freq-min", "500", "--freq-max", "8000", "--db-min", "-110", "--db-max", "-10"};
    for (const char* ext : {"png", "svg"}) {
        SCOPED_TRACE(ext);
        const std::string saved = dir.file(std::string("zoomed.") + ext);
        Save(ViewExplorer::Item::SavePicture, saved);
        EXPECT_EQ(test::ReadFileBytes(saved), CliOutput(same, dir.file(std::string("cli.") + ext)));
        EXPECT_NE(test::ReadFileBytes(saved), CliOutput({"render", path, "--window", "1", "--pos", "70"},
                                                        dir.file(std::string("plain.") + ext)));
    }
    EXPECT_TRUE(messages.empty());
}

class PrintToFileTest : public ExploreTest {
protected:
    void TearDown() override
    {
        s_qt->PrintRunner().SetPrintDialog({});
        s_qt->PrintRunner().Printer().setOutputFileName(QString());
        ExploreTest::TearDown();
    }
    // 印刷... with the printer dialog sending the job to the PDF file path.
    void PrintTo(const std::string& path)
    {
        s_qt->PrintRunner().SetPrintDialog([path](QPrinter& printer, CPrintInfo*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(path));
            return TRUE;
        });
        Window()->RunCommand(ID_FILE_PRINT);
    }
    QStringList Entries() const
    {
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
    ASSERT_GT(page.size(), 4096u);
    EXPECT_EQ(std::string(page.begin(), page.begin() + 5), "%PDF-");
    EXPECT_TRUE(messages.empty());

    // A file-size limit below the page, as a nearly full disk: the old file stays whole.
    test::WriteFileBytes(pdf, {'k', 'e', 'e', 'p'});
    rlimit previous {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const rlimit limited{4096, previous.rlim_max};
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &before);
    ::setrlimit(RLIMIT_FSIZE, &limited);
    PrintTo(pdf);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    ::sigaction(SIGXFSZ, &before, nullptr);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], pdf + "\nに書き込めません。ファイルが大きすぎます。");
    EXPECT_EQ(test::ReadFileBytes(pdf), (test::Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(Entries(), QStringList{"page.pdf"});

    // A full device, through a link that stays.
    struct stat full {};
    if (::stat("/dev/full", &full) == 0 && S_ISCHR(full.st_mode)) {
        messages.clear();
        const std::string link = dir.file("full.pdf");
        ASSERT_EQ(::symlink("/dev/full", link.c_str()), 0);
        PrintTo(link);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], link + "\nに書き込めません。ディスクの空きが足りません。");
        struct stat st {};
        EXPECT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
}

TEST_F(PrintToFileTest, TheLoadedRecordingIsNotPrintedOver)
{
    Load(ToneFile());
    const std::string take = dir.file("take.pdf");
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
    const QString drawn = QFontInfo(QtFontLookup::FontFor(CFont::ViewFontDescription(), nullptr)).family();
    const QString face = QString::fromUtf8(CFont::ViewFontDescription().lfFaceName);
    Save(ViewExplorer::Item::SavePicture, dir.file("window.svg"));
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
            ASSERT_GE(families.size(), 2) << file;
            EXPECT_EQ(families.first(), drawn) << file;
            EXPECT_EQ(families.last(), QStringLiteral("sans-serif")) << file;
            EXPECT_TRUE(families.contains(drawn == face ? face : QStringLiteral("'") + face + QStringLiteral("'")))
                << families.join(u'|').toStdString();
        }
        EXPECT_GT(texts, 10) << file;
    }
}

} // namespace
