// The view's keys and wheel, the position dialog beside the plot, and the window as it
// was while none of the direct use is touched.
#include "ExploreFixture.h"

namespace {

using namespace explore_test;

// Works through a table: each row plants a position and a window kind in the view, sends one key
// to the widget and compares both fields. The invalidate count shows whether the key asked for a
// paint.
TEST_F(ExploreTest, KeysChangeThePositionAndTheWindowKindAndRepaint)
{
    Load(ToneFile());
    struct Case {
        Qt::Key key;
        int fromPos, fromKind;
        int pos, kind;
    };
    // Positions are held to 0..100, so PageDown from 95 stops at 100 instead of 105 and PageUp
    // from 5 stops at 0. Kinds run 0..5 and wrap: Down from 5 gives 0, Up from 0 gives 5. A kind
    // of -1 steps as if it were 0, so Down gives 1 where plain addition would give 0.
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
        View()->m_nFftPos = c.fromPos;
        View()->m_nWinType = c.fromKind;
        // The fields were written directly. Painting them now, before the counts are taken, keeps
        // this paint from passing for the key's own.
        Widget()->repaint();
        const int invalidations = View()->GetInvalidateCount();
        const int before = paints->count;
        QTest::keyClick(Widget(), c.key);
        EXPECT_EQ(View()->m_nFftPos, c.pos) << what;
        EXPECT_EQ(View()->m_nWinType, c.kind) << what;
        // A key that meets a limit, such as Right at 100 or Left at 0, must not invalidate the
        // view; any real change must do so exactly once.
        const bool changed = c.pos != c.fromPos || c.kind != c.fromKind;
        EXPECT_EQ(View()->GetInvalidateCount(), invalidations + (changed ? 1 : 0)) << what;
        if (changed)
            ExpectRepaintAfter(before, what);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(ExploreTest, KeysWorkBeforeALoadAndTheDialogsOpenOnTheNewValues)
{
    // End comes first so that the result does not depend on the starting position: 100, then Left
    // to 99.
    QTest::keyClick(Widget(), Qt::Key_End);
    QTest::keyClick(Widget(), Qt::Key_Left);
    QTest::keyClick(Widget(), Qt::Key_4);
    EXPECT_EQ(View()->m_nFftPos, 99);
    EXPECT_EQ(View()->m_nWinType, 4);

    // -1 is neither of the values expected below, so a dialog that never opens fails the test.
    int shownPos = -1;
    int shownKind = -1;
    // One hook answers both commands, and the cast tells which dialog is open. The value is read
    // before the dialog returns, and IDCANCEL keeps the first dialog from changing what the second
    // is checked against.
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
    // Without a modifier, Right would give 21 and 3 would select kind 3, so either key taken by
    // mistake shows in the checks below.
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
    // Traced: End 100, PageUp 90, PageUp 80, Left 79; the two Downs take the kind from 0 to 2.
    for (Qt::Key key : {Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_Left, Qt::Key_Down, Qt::Key_Down})
        QTest::keyClick(Widget(), key);
    // These stop the test on a mismatch because the same numbers are written out in the command
    // line below; with other settings the pixel comparison would mean nothing.
    ASSERT_EQ(View()->m_nFftPos, 79);
    ASSERT_EQ(View()->m_nWinType, 2);

    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path()), "--window", "2", "--pos", "79"}), 0);
}

TEST_F(ExploreTest, TheWheelMovesThePositionOneStepANotch)
{
    Load(ToneFile());
    // Only the angle delta is filled in, 120 being one notch. sendEvent delivers before it returns
    // and does not take ownership, so the event can live on the stack and the position can be
    // checked straight after.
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
    // Away from the user goes back: 21 to 20, then to 19.
    wheel(120);
    wheel(120);
    EXPECT_EQ(View()->m_nFftPos, 19);
    // A fine wheel's parts add up to a notch.
    wheel(-60);
    EXPECT_EQ(View()->m_nFftPos, 19);
    wheel(-60);
    EXPECT_EQ(View()->m_nFftPos, 20);
    View()->m_nFftPos = 0;
    // Three notches at once from 0 are held at 0, as with the keys.
    wheel(360);
    EXPECT_EQ(View()->m_nFftPos, 0);
}

TEST_F(ExploreTest, ThePositionDialogMovesTheViewWithItsThumbAndCancelPutsItBack)
{
    Load(ToneFile());
    // Cancel goes first and OK second: the OK round leaves the view at 41, which the last checks
    // of this test rely on.
    for (const bool ok : {false, true}) {
        View()->m_nFftPos = 20;
        const int invalidations = View()->GetInvalidateCount();
        std::vector<int> seen;
        // Set up before the command, because RunCommand does not return until the modal dialog
        // closes; the moves have to be made from inside it.
        test::WhenModal<QDialog> user([&](QDialog* dialog) {
            QSlider* slider = dialog->findChild<QSlider*>();
            ASSERT_NE(slider, nullptr);
            EXPECT_EQ(View()->m_nFftPos, 20);  // opening alone changes nothing
            const int before = paints->count;
            slider->setFocus();
            // The slider has its own page step of 20, not the 10 of the view's PageDown: 20 to 40,
            // and Right then gives 41.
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
        EXPECT_TRUE(user.Seen());
        EXPECT_EQ(seen, (std::vector<int>{40, 41})) << ok;
        // The view has already followed the thumb to 41 in both rounds, so Cancel has to restore
        // 20, not merely skip storing a value.
        EXPECT_EQ(View()->m_nFftPos, ok ? 41 : 20) << ok;
        // Two moves and the end: OK repaints as always, Cancel to put the old position back.
        EXPECT_EQ(View()->GetInvalidateCount(), invalidations + 3) << ok;
    }

    // Cancel without a move changes nothing and repaints nothing.
    const int invalidations = View()->GetInvalidateCount();
    {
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
    const MenuResource* menu = FindMenuResource(IDR_MAINFRAME);
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> popups = Window()->menuBar()->actions();
    // The sizes must match before the loop, since the resource's index is used on the window's
    // list as well.
    ASSERT_EQ(popups.size(), static_cast<qsizetype>(menu->popups.size()));
    for (std::size_t p = 0; p < menu->popups.size(); ++p) {
        EXPECT_EQ(popups[static_cast<qsizetype>(p)]->text(), QString::fromUtf8(menu->popups[p].text));
        const QList<QAction*> items = popups[static_cast<qsizetype>(p)]->menu()->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(menu->popups[p].items.size()));
        for (std::size_t i = 0; i < menu->popups[p].items.size(); ++i)
            EXPECT_EQ(items[static_cast<qsizetype>(i)]->text(),
                      QString::fromUtf8(menu->popups[p].items[i].IsSeparator() ? "" : menu->popups[p].items[i].text));
    }
    // Both lists are compared as vectors, so an extra shortcut, a missing one or a different order
    // fails.
    std::vector<QKeySequence> keys;
    for (QShortcut* shortcut : Window()->findChildren<QShortcut*>())
        keys.push_back(shortcut->key());
    std::vector<QKeySequence> accelerators;
    for (const AcceleratorResource& accel : FindAcceleratorTable(IDR_MAINFRAME))
        accelerators.push_back(QtMainWindow::KeySequenceOf(accel));
    EXPECT_EQ(keys, accelerators);
    // A key set on an action would not turn up among the QShortcut children, so the window's
    // actions are checked separately.
    for (QAction* action : Window()->actions())
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();

    // Compared before the load, while the window still shows its idle picture.
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", "--idle"}), 0);
    Load(ToneFile());
    EXPECT_EQ(PixelsDifferingFromCli(Widget(), {"render", test::Q(wave->path())}), 0);
}

// The position dialog opens off the plot its thumb moves, inside the screen; the other
// dialogs open where they always did.
TEST_F(ExploreTest, ThePositionDialogOpensBesideThePlotInsideTheScreen)
{
    Load(ToneFile());
    // In global coordinates, like the frame of a top-level dialog. The extra 1 counts the plot's
    // last column and row as covered too.
    const QRect plot(Widget()->mapToGlobal(QPoint(CSonalyxView::kPlotLeft, CSonalyxView::kPlotTop)),
                     QSize(SpectrumPlot::kWidth + 1, SpectrumPlot::kHeight + 1));
    const QRect screen = Widget()->screen()->availableGeometry();
    QRect shown;
    {
        test::WhenModal<QDialog> user([&](QDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("FFTポジション"));
            // frameGeometry includes the title bar and borders, which could cover the plot even
            // where the dialog's contents do not. It is read while the dialog is still open.
            shown = dialog->frameGeometry();
            dialog->reject();
        });
        Window()->RunCommand(ID_CALC_FFTPOS);
    }
    // A rectangle never filled in is empty and would pass the intersection check below.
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
    // The gap is 8 pixels. Below: 100 + 300 + 8 = 408. With the plot at 500 that would be 808, off
    // the screen, so right: 10 + 640 + 8 = 658. From 350, right would start at 998 and not fit, so
    // above: 500 - 150 - 8 = 342, although the left has room too (350 - 8 - 300 = 42). With the
    // plot filling the screen, the frame goes to the bottom left, at 800 - 150 = 650.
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
        // When the plot is the whole screen, every place on it overlaps.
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
    // Unlike the first test's table, these rows build on each other: each expects the position and
    // kind left by the one before, so their order matters.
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
    // The view's fields change with the key, but the windows that follow it may catch up later, so
    // these wait up to 2 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return explorer->Figures()->CurrentKind() == 3; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return explorer->Comparison()->Scene().fftPos == 0; }, 2000));
    // The table takes no focus of its own, so its window gets the keys.
    EXPECT_EQ(explorer->Figures()->Table()->focusPolicy(), Qt::NoFocus);

    for (QWidget* to : {static_cast<QWidget*>(Widget()), static_cast<QWidget*>(explorer->Figures()),
                        static_cast<QWidget*>(explorer->Comparison())}) {
        QMenu* menu = explorer->ContextMenu();
        // Hidden first, so that a visible menu can only come from this turn's key and not from the
        // window before.
        menu->hide();
        QTest::keyClick(to, Qt::Key_F10, Qt::ShiftModifier);
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) << to->metaObject()->className();
        menu->hide();
    }
    QTest::keyClick(Widget(), Qt::Key_F10);  // without Shift it is not the menu
    EXPECT_FALSE(explorer->ContextMenu()->isVisible());
}

} // namespace
