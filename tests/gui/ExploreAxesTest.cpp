// The plot's axes and what is drawn over them: the logarithmic axis, zoom, cursors and
// held traces, each the picture sonalyx-cli draws with the same options.
#include "ExploreFixture.h"

namespace {

using namespace explore_test;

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

} // namespace
