// The view's context menu: its items, the channel, the marks, and the windows it opens.
#include "ExploreFixture.h"

namespace {

using namespace explore_test;

// Drives the view's context menu with mouse, key and menu events and takes the command line tool
// as the reference. The usual path is to load a file, open the menu, trigger an item, wait for a
// repaint and count the pixels in which the widget differs from the tool's picture; the figures
// table is compared by its text instead. The menu is opened again before ticks and greying are
// read, so they are what a user would see at that moment. The fixture's paint counter is read
// before a trigger, so that a repaint made at once still counts.
TEST_F(ContextMenuTest, RightButtonOrMenuKeyOpensItWithItemsNeedingASignalGreyedUntilALoad)
{
    QMenu* menu = OpenByRightButton();
    QStringList texts;
    // A separator becomes an empty string, so the comparison fixes the grouping as well as the
    // order: seven items, four, then two.
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QString() : action->text());
    EXPECT_EQ(texts, (QStringList{"ピーク表示", "高調波表示", "チャンネル", "全体表示", "対数周波数", "保持", "差を表示", "", "窓関数の比較...", "窓関数の特性...", "測定...",
                                  "解析設定...", "", "画像として保存...", "スペクトルをCSVで保存..."}));
    EXPECT_TRUE(Explorer()->Action(ViewExplorer::Item::PeakMarks)->isCheckable());
    EXPECT_FALSE(Explorer()->Action(ViewExplorer::Item::PeakMarks)->isChecked());
    EXPECT_FALSE(Explorer()->Action(ViewExplorer::Item::PeakMarks)->isEnabled());
    EXPECT_FALSE(Explorer()->Action(ViewExplorer::Item::HarmonicMarks)->isEnabled());
    EXPECT_FALSE(Explorer()->Action(ViewExplorer::Item::Comparison)->isEnabled());
    // The figures describe the window functions themselves, so this item needs no signal; the last
    // test opens it without loading any file.
    EXPECT_TRUE(Explorer()->Action(ViewExplorer::Item::Figures)->isEnabled());
    EXPECT_TRUE(Explorer()->Action(ViewExplorer::Item::SavePicture)->isEnabled());  // the idle screen, as render --idle
    EXPECT_FALSE(Explorer()->Action(ViewExplorer::Item::SaveCsv)->isEnabled());
    menu->hide();

    Load(ToneFile());
    QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(10, 10), Widget()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(Widget(), &byKey);
    // This waits on the menu object the right button opened, so both ways of opening must show the
    // same QMenu.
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
    // The channel is kept in the settings, so left is put back when the scope ends, even if an
    // ASSERT leaves the test early. As a local it is destroyed before the fixture's TearDown.
    struct Restore {
        ViewExplorer* explorer;
        ~Restore() { explorer->SetChannel("left"); }
    } restore{Explorer()};

    ASSERT_TRUE(View()->LoadSound(flacPath.c_str()));
    Widget()->repaint();
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(flacPath)}), 0);
    OpenByRightButton()->hide();
    QStringList texts;
    // Each entry is written as its text, then * if ticked and - if greyed, so one list comparison
    // covers all three.
    for (QAction* action : Explorer()->ChannelMenu()->actions())
        texts << action->text() + (action->isChecked() ? "*" : "") + (action->isEnabled() ? "" : "-");
    EXPECT_EQ(texts, (QStringList{"左*", "右", "ミッド (L+R)/2", "サイド (L−R)/2"}));
    // Mid comes last on purpose: the mono part below expects it to be the choice still in force.
    for (const char* channel : {"right", "side", "mid"}) {
        SCOPED_TRACE(channel);
        const int before = paints->count;
        // The action is found by its data, the same word that --channel takes and the settings
        // store, not by its Japanese caption.
        for (QAction* action : Explorer()->ChannelMenu()->actions())
            if (action->data().toString() == channel)
                action->trigger();
        ExpectRepaintAfter(before, channel);
        EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(flacPath), "--channel", channel}), 0);
        // Read right after the trigger: the choice is stored at once and does not wait for the
        // program to exit.
        EXPECT_EQ(app->GetSettingsStore().GetString("Settings", "Channel", "").GetString(), std::string(channel));
    }
    // A mono file has neither right nor mix: those are greyed, the left one analysed.
    Load(ToneFile());
    OpenByRightButton()->hide();
    texts.clear();
    for (QAction* action : Explorer()->ChannelMenu()->actions())
        texts << action->text() + (action->isChecked() ? "*" : "") + (action->isEnabled() ? "" : "-");
    // Mid stays ticked although greyed, so a mono file does not discard the user's choice.
    EXPECT_EQ(texts, (QStringList{"左", "右-", "ミッド (L+R)/2*-", "サイド (L−R)/2-"}));
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path())}), 0);
}

TEST_F(ContextMenuTest, PeakMarksAreRendersPeaksAndGoAwayAgain)
{
    Load(ToneFile());
    // Key 4 chooses window kind 4, which is why --window 4 appears in the calls below.
    QTest::keyClick(Widget(), Qt::Key_4);
    OpenByRightButton()->hide();
    QAction* peaks = Explorer()->Action(ViewExplorer::Item::PeakMarks);
    int before = paints->count;
    peaks->trigger();
    // The item switches between zero and kMaxPeakMarks; the 4 given to --peaks below has to draw
    // the same marks.
    EXPECT_EQ(View()->GetPeakMarks(), CSonalyxView::kMaxPeakMarks);
    ExpectRepaintAfter(before, "peak marks on");
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--window", "4", "--peaks", "4"}), 0);
    OpenByRightButton()->hide();
    EXPECT_TRUE(peaks->isChecked());
    // A key keeps them on; the marks follow the new frame.
    QTest::keyClick(Widget(), Qt::Key_End);
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--window", "4", "--pos", "100",
                                                "--peaks", "4"}),
              0);

    // Counted afresh, because the End key has repainted the view since the first count.
    before = paints->count;
    peaks->trigger();
    EXPECT_EQ(View()->GetPeakMarks(), 0);
    ExpectRepaintAfter(before, "peak marks off");
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--window", "4", "--pos", "100"}), 0);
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
    // Without this, the check above would also pass if neither side drew any marks.
    EXPECT_GT(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--window", "4"}), 0);
    OpenByRightButton()->hide();
    EXPECT_TRUE(harmonics->isChecked());
    before = paints->count;
    harmonics->trigger();
    EXPECT_FALSE(View()->GetHarmonicMarks());
    ExpectRepaintAfter(before, "harmonic marks off");
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--window", "4"}), 0);
}

TEST_F(ContextMenuTest, TheComparisonIsSonalyxCliComparesAndFollowsThePosition)
{
    Load(ToneFile());
    // Moves to position 100 first, so the comparison has to take its position from the view.
    QTest::keyClick(Widget(), Qt::Key_End);
    OpenByRightButton();
    Explorer()->Action(ViewExplorer::Item::Comparison)->trigger();
    ComparisonWindow* comparison = Explorer()->Comparison();
    ASSERT_NE(comparison, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(comparison));
    EXPECT_EQ(comparison->windowTitle(), QStringLiteral("窓関数の比較"));
    EXPECT_EQ(PixelsDifferingFromCli(comparison, {"compare", test::Q(wave->path()), "--pos", "100"}), 0);

    // Attached after the first picture is checked, so the paints of opening the window are left
    // out.
    PaintCounter comparisonPaints(comparison);
    // The key goes to the view, not to the comparison; Page Up takes 10 off, from 100 to 90.
    QTest::keyClick(Widget(), Qt::Key_PageUp);
    EXPECT_TRUE(QTest::qWaitFor([&] { return comparisonPaints.count > 0; }, 2000)) << "the comparison did not follow";
    EXPECT_EQ(comparison->Scene().fftPos, 90);
    EXPECT_EQ(PixelsDifferingFromCli(comparison, {"compare", test::Q(wave->path()), "--pos", "90"}), 0);

    // A new file is shown too; the old samples are never read again.
    test::TempFile other(test::ToneWave16(22050, 1, 22050, {{3000.0, 9000.0}}), "other.wav");
    const int before = comparisonPaints.count;
    View()->LoadWaveNamed(other.path().c_str());
    EXPECT_TRUE(QTest::qWaitFor([&] { return comparisonPaints.count > before; }, 2000));
    EXPECT_EQ(comparison->Scene().header.sampleRateHz, 22050);
    // Position 90 outlasts the change of file.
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
        // Splitting at spaces only works while no cell of the tool's table contains one; the size
        // check below catches that.
        QStringList expected = QString::fromStdString(lines[static_cast<std::size_t>(row) + 1]).split(' ', Qt::SkipEmptyParts);
        ASSERT_EQ(expected.size(), table->columnCount());
        // Column 1 holds the name, which the window words differently. The dialog's kinds start at
        // its control 2, so row 0 takes control 2, and the first row after them takes caption 0.
        expected[1] = row < WindowKind::kCount ? QString::fromUtf8(winSel->controls[static_cast<std::size_t>(row) + 2].text)
                                               : QString::fromUtf8(analysis_texts::kLongKindCaptions[row - WindowKind::kCount]);
        EXPECT_EQ(cells, expected);
    }
    // Collects every bold row, so comparing with a single number also proves that the earlier mark
    // is gone.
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
    // The kind doubles as the row number, since the rows stand in the order of the kinds.
    kaiser.kind = analysis::kKaiserWindow;
    View()->SetLongAnalysis(kaiser);
    EXPECT_TRUE(QTest::qWaitFor([&] { return marked() == std::vector<int>{analysis::kKaiserWindow}; }, 2000));
}

} // namespace
