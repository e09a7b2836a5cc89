// The overview of the whole file in its pane beside the view.
#include "ExploreFixture.h"
#include "explore/OverviewDock.h"

namespace {

using namespace explore_test;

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
    app->ExitInstance();
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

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


// Takes the overview and its floating away from the settings at its end.
struct ForgetFloating {
    ~ForgetFloating()
    {
        if (AfxGetApp() == nullptr)
            return;
        CSettingsStore& store = AfxGetApp()->GetSettingsStore();
        store.WriteString(ViewExplorer::kOverviewSection, ViewExplorer::kOverviewEntry, "0");
        store.WriteString(ViewExplorer::kOverviewSection, OverviewDock::kFloatingEntry, "0");
        store.WriteString(ViewExplorer::kOverviewSection, OverviewDock::kFloatingPlaceEntry, "");
    }
};

// A double-click on the pane's title floats it in a window of its own and the view gets
// its room back; the window may
// then be as narrow as it likes without putting the pane away. Floating and its place are
// kept for the next start; docked again (from the menu or by the pane's title) the window
// makes room for it as before.
TEST_F(ContextMenuTest, TheOverviewFloatsAndIsKeptFloatingWhereItWas)
{
    const ForgetFloating forget;  // whatever happens here, the tests after this one start without it
    Load(ToneFile());
    const int alone = Window()->width();
    const int viewWidth = Widget()->width();
    Explorer()->SetOverview(true);
    QDockWidget* dock = Window()->findChild<QDockWidget*>(QStringLiteral("OverviewDock"));
    ASSERT_NE(dock, nullptr);
    EXPECT_GT(Window()->width(), alone);
    EXPECT_FALSE(dock->isFloating());

    // A double-click on its title, as on any dock's.
    QTest::mouseDClick(dock, Qt::LeftButton, Qt::NoModifier, QPoint(dock->width() / 2, 4));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dock->isFloating(); }, 2000));
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(Window()->width(), alone);
    EXPECT_EQ(Widget()->width(), viewWidth);
    EXPECT_EQ(AfxGetApp()->GetSettingsStore().GetString(ViewExplorer::kOverviewSection, OverviewDock::kFloatingEntry, ""),
              CString("1"));
    Window()->resize(700, Window()->height());
    QCoreApplication::processEvents();
    EXPECT_TRUE(dock->isVisible()) << "a floating pane takes no room from the view";
    EXPECT_EQ(Widget()->width(), 700);
    dock->setGeometry(QRect(dock->geometry().topLeft() + QPoint(30, 20), QSize(480, 260)));
    QCoreApplication::processEvents();
    const QRect place = dock->geometry();
    ASSERT_EQ(place.size(), QSize(480, 260));

    app->ExitInstance();
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NO_FATAL_FAILURE(StartApp());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    dock = Window()->findChild<QDockWidget*>(QStringLiteral("OverviewDock"));
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isFloating());
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(dock->geometry(), place);
    OpenByRightButton()->hide();
    EXPECT_TRUE(Explorer()->Action(ViewExplorer::Item::Overview)->isChecked());

    // Docked again by the floating pane's own title, as its button or a double-click does it.
    const int before = Window()->width();
    dock->setFloating(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window()->width() > before; }, 2000)) << "no room made for the pane";
    EXPECT_TRUE(dock->isVisible());
    EXPECT_FALSE(dock->isFloating());
    EXPECT_GE(Widget()->width(), 640);
    EXPECT_EQ(AfxGetApp()->GetSettingsStore().GetString(ViewExplorer::kOverviewSection, OverviewDock::kFloatingEntry, ""),
              CString("0"));
    // Floated and docked by the explorer: the window gives the room back and takes it again.
    Explorer()->SetOverviewFloating(true);
    EXPECT_EQ(Window()->width(), before);
    EXPECT_EQ(dock->geometry(), place);  // where it floated last
    Explorer()->SetOverviewFloating(false);
    EXPECT_GT(Window()->width(), before);
    EXPECT_FALSE(dock->isFloating());
    Explorer()->SetOverview(false);
    EXPECT_EQ(Window()->width(), before);
}

// A stored place that is no place, or off every screen, floats the pane beside the window.
TEST_F(ContextMenuTest, AFloatingPlaceThatIsNoPlaceIsBesideTheWindow)
{
    const ForgetFloating forget;  // whatever happens here, the tests after this one start without it
    for (const char* stored : {"", "10 20 x 300", "10 20 300", "0 0 0 0", "-10 20 -300 200", "99999 99999 400 300"}) {
        SCOPED_TRACE(stored);
        CSettingsStore& store = app->GetSettingsStore();
        store.WriteString(ViewExplorer::kOverviewSection, ViewExplorer::kOverviewEntry, "1");
        store.WriteString(ViewExplorer::kOverviewSection, OverviewDock::kFloatingEntry, "1");
        store.WriteString(ViewExplorer::kOverviewSection, OverviewDock::kFloatingPlaceEntry, stored);
        app->ExitInstance();
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_NO_FATAL_FAILURE(StartApp());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
        QDockWidget* dock = Window()->findChild<QDockWidget*>(QStringLiteral("OverviewDock"));
        ASSERT_NE(dock, nullptr);
        EXPECT_TRUE(dock->isFloating());
        EXPECT_TRUE(dock->isVisible());
        EXPECT_EQ(dock->width(), OverviewPane::kWidth);
        EXPECT_TRUE(Window()->screen()->availableGeometry().intersects(dock->geometry()));
    }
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

TEST_F(ContextMenuTest, TheOverviewZoomsPansAndFollowsTheView)
{
    Load(test::ToneWave16(44100, 1, 441000, {{1000.0, 8000.0}}));
    Explorer()->SetOverview(true);
    OverviewPane* pane = Explorer()->Overview();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->IsReady(); }, 5000));

    const QPoint middle(pane->width() / 2, pane->height() / 3);
    const std::int64_t under = pane->FrameAt(middle.x());
    QWheelEvent zoom(middle, pane->mapToGlobal(middle), {}, QPoint(0, 240), Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane, &zoom);
    const std::int64_t span = pane->ToFrame() - pane->FromFrame();
    EXPECT_NEAR(static_cast<double>(span), 441000 * 0.64, 2.0);
    EXPECT_NEAR(static_cast<double>(pane->FrameAt(middle.x())), static_cast<double>(under), 441000 / pane->width() + 2.0);
    // Without Ctrl the wheel is not the pane's.
    QWheelEvent plain(middle, pane->mapToGlobal(middle), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane, &plain);
    EXPECT_EQ(pane->ToFrame() - pane->FromFrame(), span);
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->IsReady(); }, 5000));

    const std::int64_t from = pane->FromFrame();
    QTest::mousePress(pane, Qt::MiddleButton, Qt::NoModifier, middle);
    QMouseEvent move(QEvent::MouseMove, QPointF(middle.x() - 100, middle.y()), pane->mapToGlobal(QPointF(middle.x() - 100, middle.y())),
                     Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &move);
    QTest::mouseRelease(pane, Qt::MiddleButton, Qt::NoModifier, QPoint(middle.x() - 100, middle.y()));
    EXPECT_GT(pane->FromFrame(), from);
    EXPECT_EQ(pane->ToFrame() - pane->FromFrame(), span);
    EXPECT_EQ(View()->m_nFftPos, 20) << "panning moved the frame";

    QTest::keyClick(Widget(), Qt::Key_3);
    EXPECT_FALSE(pane->IsReady());
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->IsReady(); }, 5000));

    // A stereo file, a tone on the left, silence on the right: the waveform is the
    // analysed channel's.
    std::vector<std::int16_t> interleaved;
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
    ASSERT_EQ(View()->SetChannel(ChannelChoice{ChannelChoice::Kind::Index, 1}), SourceError::None);
    View()->Changed();
    EXPECT_FALSE(pane->IsReady());
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->IsReady(); }, 5000));
    EXPECT_FLOAT_EQ(*std::max_element(pane->WaveformHigh().begin(), pane->WaveformHigh().end()), 0.0f);
    ASSERT_EQ(View()->SetChannel(ChannelChoice{ChannelChoice::Kind::Mid, 0}), SourceError::None);
    View()->Changed();
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->IsReady(); }, 5000));
    EXPECT_FLOAT_EQ(*std::max_element(pane->WaveformHigh().begin(), pane->WaveformHigh().end()), 0.25f);
    ASSERT_EQ(View()->SetChannel(ChannelChoice{}), SourceError::None);

    // As a dropped file or the load command loads it.
    const test::TempFile next(test::ToneWave16(8000, 1, 16000, {{500.0, 8000.0}}), "next.wav");
    View()->LoadWaveNamed(next.path().c_str());
    EXPECT_FALSE(pane->IsReady());
    EXPECT_EQ(pane->FromFrame(), 0);
    EXPECT_EQ(pane->ToFrame(), 16000);
    ASSERT_TRUE(QTest::qWaitFor([pane] { return pane->IsReady(); }, 5000));
    Explorer()->SetOverview(false);
}

} // namespace
