// The reading under the pointer: the bin, the file and the frame's place.
#include "ExploreFixture.h"

namespace {

using namespace explore_test;

TEST_F(ExploreTest, HoveringThePlotShowsTheBinUnderThePointer)
{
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
    EXPECT_EQ(expected->bin, 6);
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
    EXPECT_TRUE(hover().ends_with("\nstereo.wav\n0.1–0.4 秒の中央値  Hanning窓  N=1024  ミッド")) << hover();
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
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return QToolTip::isVisible() && QToolTip::text().startsWith(want + "\n") && QToolTip::text().endsWith(place); },
            2000))
            << c.what << ": " << QToolTip::text().toStdString() << " wanted " << want.toStdString();
        if (c.place != nullptr) {
            EXPECT_TRUE(QToolTip::text().endsWith(QString::fromUtf8(c.place))) << c.what << ": " << QToolTip::text().toStdString();
        }
        EXPECT_TRUE(QToolTip::isVisible()) << c.what;
        if (c.newReading) {
            EXPECT_NE(QToolTip::text(), before) << c.what;
        }
    }
    EXPECT_TRUE(QToolTip::text().contains("\nother.wav\n")) << QToolTip::text().toStdString();
}

} // namespace
