// Long frames and averages: the window and sonalyx-cli on one table of files, and the
// analysis settings dialog.
#include "ExploreFixture.h"

namespace {

using namespace explore_test;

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
        dialog->KindBox()->setCurrentIndex(2);  // Kaiser窓
        EXPECT_TRUE(dialog->ParameterBox()->isEnabled());
        EXPECT_DOUBLE_EQ(dialog->ParameterBox()->value(), 8.6);
        dialog->ParameterBox()->setValue(12.5);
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
