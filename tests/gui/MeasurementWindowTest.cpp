// The 測定 window in the running program: its figures and harmonics are sonalyx-cli
// measure's, digit for digit, for the frame, a span and the whole file the view shows;
// it follows the view, and its band, weighting and reference act as measure's options.
#include <sched.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProgressDialog>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "ExploreFixture.h"
#include "app/Sonalyx.h"
#include "cli/CliRunner.h"
#include "docview/CSettingsStore.h"
#include "docview/CWinApp.h"
#include "explore/MeasurementWindow.h"
#include "explore/ViewExplorer.h"
#include "qt/docview/QtFrameHost.h"
#include "qt/docview/QtMainWindow.h"
#include "qt/docview/QtViewWidget.h"
#include "res/MeasurementTexts.h"
#include "support/FakePlatform.h"
#include "support/UniformNoise.h"
#include "support/WaveBuilder.h"
#include "view/LongAnalysisStore.h"
#include "view/SonalyxView.h"
#include "analysis/WindowTable.h"

namespace {

// Each test drives one live window and runs the command line on the same file with options that
// spell the same choices, then compares the two. Waves are synthesised from fixed seeds, written
// to temporary files and loaded through the view. The fixture's Load, Analyse and ExpectMeasures
// carry that path, and ExpectMeasures waits for the window to go idle before it reads anything.
// Because settings persist between tests, TearDown puts them back. The last test also slows the
// process down to catch results arriving late or being cancelled.
constexpr double kPi = 3.14159265358979323846;
constexpr std::uint32_t kRate = 48000;

// A tone with its second and third harmonics (-60 and -72 dBc) and white noise, in full-scale units.
std::vector<double> ToneWithHarmonics(double hz, double amplitude, double noise, std::int32_t frames, std::uint32_t seed)
{
    std::vector<double> x = test::UniformNoise(static_cast<std::size_t>(frames), seed);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The harmonics sit inside the bracket and so scale with amplitude, while noise is an
        // absolute level: amplitude 0.5 puts the second harmonic at 0.0005 whatever the noise is.
        x[i] = noise * x[i] + amplitude * (std::sin(2 * kPi * hz * t + 0.3) + 1e-3 * std::sin(2 * kPi * 2 * hz * t + 1.1) +
                                           2.5e-4 * std::sin(2 * kPi * 3 * hz * t + 2.0));
    }
    return x;
}

// Samples must stay within -1 to 1, or the cast to 16 bits would not hold the value. Rounding is
// to nearest, halves away from zero: 0.5 becomes 16383.5 and is stored as 16384.
test::Bytes Mono16(const std::vector<double>& x)
{
    std::vector<std::int16_t> samples(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        samples[i] = static_cast<std::int16_t>(std::lround(x[i] * 32767.0));
    test::WaveSpec spec;
    spec.sampleRate = kRate;
    spec.data = test::Pcm16(samples);
    return test::MakeWave(spec);
}

// Pins the calling thread, and the threads it starts from now on, to one core while it
// lives: long work then lasts long enough to be overtaken.
class OneCore {
public:
    OneCore()
    {
        // At first m_pinned only says that the old mask was read; without that mask there is
        // nothing to choose a core from or to restore.
        m_pinned = sched_getaffinity(0, sizeof m_before, &m_before) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        // Takes the first core the thread is already allowed on, since core 0 may be outside its
        // mask: with cores 2 and 3 allowed, it picks 2.
        for (int cpu = 0; m_pinned && cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &one);
                break;
            }
        // From here m_pinned means that both calls worked. A refusal is silent, and the test then
        // runs on all its cores.
        m_pinned = m_pinned && sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OneCore()
    {
        // Restores the mask of the calling thread only, so the object must be destroyed on the
        // thread that made it. Threads started meanwhile keep the single core they inherited.
        if (m_pinned)
            sched_setaffinity(0, sizeof m_before, &m_before);
    }
    // A copy would restore the old mask a second time, and possibly while the first object still
    // needs the pin.
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

private:
    cpu_set_t m_before;
    bool m_pinned = false;
};

// 16-bit stereo: 1 kHz on the left, 1.5 kHz on the right, each with harmonics and noise.
test::Bytes StereoWave16()
{
    const std::int32_t frames = kRate;
    // The channels differ in tone, level and noise seed, so figures taken from the wrong channel
    // cannot pass for the right one's.
    const std::vector<double> left = ToneWithHarmonics(1000.0, 0.5, 2e-4, frames, 7);
    const std::vector<double> right = ToneWithHarmonics(1500.0, 0.25, 2e-4, frames, 11);
    std::vector<std::int16_t> samples;
    // Interleaves the channels frame by frame, left first, as PCM data in a WAVE file is laid out.
    for (std::size_t i = 0; i < left.size(); ++i)
        for (double v : {left[i], right[i]})
            samples.push_back(static_cast<std::int16_t>(std::lround(v * 32767.0)));
    test::WaveSpec spec;
    spec.channels = 2;
    spec.sampleRate = kRate;
    spec.data = test::Pcm16(samples);
    return test::MakeWave(spec);
}

// 32-bit float mono: 997 Hz at -10 dBFS with harmonics and noise far below a 16-bit step.
test::Bytes FloatWave()
{
    // Half a second, 24000 frames, which still holds the 0.125 to 0.375 s span that SpanOf asks
    // for.
    return test::FloatWave32(kRate, ToneWithHarmonics(997.0, 0.316, 1e-6, kRate / 2, 3));
}

// measure's table: each figure's text by its key, then the harmonics' rows.
struct CliTable {
    std::map<std::string, std::string> figures;
    std::vector<std::vector<std::string>> harmonics;
};

// Parses the printed text line by line: words[0] is the key and the remaining words, joined by
// single spaces, are the value, so "band_hz  20 20000" is kept as "20 20000". A figure's line must
// therefore hold at least two words.
CliTable MeasureTable(const QStringList& args)
{
    const test::CliResult r = test::RunCli(QStringList{"measure"} + args);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void. After a failure the parsing goes on with whatever was printed.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    CliTable table;
    bool inHarmonics = false;
    for (const std::string& line : test::Lines(r.out)) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        if (words.empty()) {
            // The first blank line ends the figures; from then on each line is a harmonic's row,
            // except the heading that starts with "order".
            inHarmonics = true;
        } else if (inHarmonics) {
            if (words[0] != "order")
                table.harmonics.push_back(words);
        } else {
            // "key  value", "key  > value" or "band_hz  LO HI"
            std::string value = words[1];
            for (std::size_t i = 2; i < words.size(); ++i)
                value += " " + words[i];
            table.figures[words[0]] = value;
        }
    }
    return table;
}

// Runs the command a second time for unrounded numbers. Output that does not parse gives an empty
// object, which the caller sees as missing harmonics if the table has some.
QJsonObject MeasureJson(const QStringList& args)
{
    const test::CliResult r = test::RunCli(QStringList{"measure"} + args + QStringList{"--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
}

class MeasurementWindowTest : public explore_test::ExploreTest {
protected:
    // The suite's settings outlive a test: the next one starts with the defaults.
    void TearDown() override
    {
        // The store is reached through the application object, so the reset runs ahead of the base
        // class's teardown and is skipped when there is no application.
        if (AfxGetApp() != nullptr) {
            CSettingsStore& store = AfxGetApp()->GetSettingsStore();
            SaveLongAnalysis(store, analysis::LongAnalysisSettings{});
            for (const char* entry : {"Band", "Weighting", "Reference"})
                store.WriteString(MeasurementWindow::kSection, entry, "");
            store.WriteString("Settings", "Channel", "left");
        }
        ExploreTest::TearDown();
    }

    ViewExplorer* Explorer() const { return ViewExplorer::Of(Window()); }

    // Writes the bytes to a temporary file and loads it. A failed ASSERT in here leaves only this
    // helper: the calling test carries on, already marked as failed.
    void Load(const test::Bytes& bytes, const char* name)
    {
        files.push_back(std::make_unique<test::TempFile>(bytes, name));
        // As a drop loads it; a load that outlasts its first moments goes on in the background.
        View()->LoadWaveNamed(files.back()->path().c_str());
        // The override cursor serves as the sign that loading is still going on; waiting for it to
        // clear also lets the event loop run the background part.
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::overrideCursor() == nullptr; }, 20000));
        // Catches a load that ended without taking the file, which would leave the earlier one in
        // the view.
        ASSERT_EQ(View()->m_strLoadedPath, files.back()->path());
    }
    // The file loaded last, so Load must have run at least once, and the result changes with each
    // further Load.
    QString Path() const { return test::Q(files.back()->path()); }

    // Opens 測定... as the context menu does.
    MeasurementWindow* Open()
    {
        Explorer()->ShowContextMenu(Window()->mapToGlobal(QPoint(200, 150)));
        QAction* item = Explorer()->Action(ViewExplorer::Item::Measurement);
        EXPECT_EQ(item->text(), QString::fromUtf8(measurement_texts::kMenuItem));
        // Checked before the trigger below, because triggering a disabled action does nothing and
        // the failure would only show as a missing window.
        EXPECT_TRUE(item->isEnabled());
        // Triggering an action from code does not close the popup as a click on the item would, so
        // it is hidden by hand.
        Explorer()->ContextMenu()->hide();
        item->trigger();
        MeasurementWindow* window = Explorer()->Measurement();
        EXPECT_TRUE(window != nullptr && window->isVisible());
        return window;
    }

    // Applies the analysis settings and waits for the view's average and the window's figures.
    void Analyse(const analysis::LongAnalysisSettings& settings)
    {
        Explorer()->ApplyAnalysisSettings(settings);
        // This waits for the view's own average of the settings in effect. The window may still be
        // busy afterwards, which ExpectMeasures waits out.
        ASSERT_TRUE(QTest::qWaitFor([this] { return View()->HasAverageOf(View()->EffectiveLongAnalysis()); }, 20000));
    }

    // The window shows what measure prints for args: every figure and harmonic, digit for
    // digit, and measure --json's values to the digits shown.
    void ExpectMeasures(MeasurementWindow* window, const QStringList& args)
    {
        // The figures are emptied while a measurement runs, so reading them any earlier would
        // compare nothing.
        ASSERT_TRUE(QTest::qWaitFor([window] { return !window->IsMeasuring(); }, 20000));
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliTable cli = MeasureTable(args);
        // Without this an empty table would let the loop below pass without comparing a single
        // figure.
        ASSERT_FALSE(cli.figures.empty());
        ASSERT_TRUE(window->StatusText().isEmpty()) << window->StatusText().toStdString();
        for (const auto& [key, text] : cli.figures) {
            QString shown = window->FigureText(QString::fromStdString(key));
            // The window joins the band's limits with its own separator where the command prints a
            // space: "20～20000" is turned into "20 20000" before the comparison.
            if (key == "band_hz")
                shown.replace(QString::fromUtf8(measurement_texts::kBandTo), " ");
            // The weighting's text is not compared, so a wrong weighting is noticed here only
            // through the figures it changes.
            if (key != "weighting") {
                EXPECT_EQ(shown.toStdString(), text) << key;
            }
        }
        const QJsonObject json = MeasureJson(args);
        for (auto it = json.begin(); it != json.end(); ++it) {
            // Only numbers can be checked against their rounded text; strings and the harmonics
            // array are passed over, and so is noise_bandwidth_hz.
            if (!it.value().isDouble() || it.key() == "noise_bandwidth_hz")
                continue;
            QString shown = window->FigureText(it.key());
            ASSERT_FALSE(shown.isEmpty()) << it.key().toStdString();
            shown.remove('>').remove('<');
            const qsizetype point = shown.indexOf('.');
            const double digits = point < 0 ? 0.0 : static_cast<double>(shown.size() - point - 1);
            // Allows half a unit in the last digit shown: "12.34" has two decimals, so it may
            // differ by 0.005, and a whole number by 0.5. The tiny extra factor keeps an exact
            // half from failing on floating-point error.
            EXPECT_LE(std::abs(shown.trimmed().toDouble() - it.value().toDouble()), 0.5 * std::pow(10.0, -digits) * (1 + 1e-9))
                << it.key().toStdString();
        }
        QTableWidget* harmonics = window->HarmonicsTable();
        // Fatal, because the loop below indexes the command's rows by the window's row number and
        // would run past the end if the counts differed.
        ASSERT_EQ(harmonics->rowCount(), static_cast<int>(cli.harmonics.size()));
        ASSERT_EQ(json["harmonics"].toArray().size(), harmonics->rowCount());
        for (int row = 0; row < harmonics->rowCount(); ++row)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(harmonics->item(row, c)->text().toStdString(), cli.harmonics[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)])
                    << "row " << row << " column " << c;
    }

    // Keeps each file on disk until the fixture is destroyed, which comes after TearDown, so a
    // view that still refers to a file does not lose it.
    std::vector<std::unique_ptr<test::TempFile>> files;
};

// The callers spell these values again as options (window 7, length 4096, from 0.125 to 0.375), so
// both places must change together. At 48 kHz the range covers samples 6000 to 18000, room for
// nearly three frames without overlap.
analysis::LongAnalysisSettings SpanOf(analysis::SpanKind span)
{
    analysis::LongAnalysisSettings settings;
    settings.kind = analysis::kKaiserWindow;  // a kind of long frames: the window dialog's six follow the view's kind
    settings.length = 4096;
    settings.span = span;
    settings.fromSeconds = 0.125;
    settings.toSeconds = 0.375;
    return settings;
}

struct FileCase {
    const char* name;
    // A function rather than the bytes themselves, so that the wave is built when the test runs
    // and not when the suite is registered.
    test::Bytes (*bytes)();
};
// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const FileCase& file, std::ostream* os) { *os << file.name; }

class MeasurementFileTest : public MeasurementWindowTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(MeasurementFileTest, TheFiguresAreMeasuresForTheFrameASpanAndTheWholeFile)
{
    Load(GetParam().bytes(), GetParam().name);
    // Kind and position are set before the window exists, so the first comparison covers what it
    // picks up on opening and the later ones what it follows while open.
    View()->SetWindowKind(1);
    View()->SetFftPos(40);
    MeasurementWindow* window = Open();
    ExpectMeasures(window, {Path(), "--window", "1", "--pos", "40"});
    EXPECT_TRUE(window->SubjectText().startsWith(QString::fromUtf8("フレーム")));

    Analyse(SpanOf(analysis::SpanKind::Range));
    ExpectMeasures(window, {Path(), "--window", "7", "--length", "4096", "--from", "0.125", "--to", "0.375"});
    EXPECT_EQ(window->SubjectText(), QString::fromUtf8("区間  0.125～0.375 秒"));

    Analyse(SpanOf(analysis::SpanKind::Whole));
    ExpectMeasures(window, {Path(), "--window", "7", "--length", "4096", "--whole"});
    EXPECT_EQ(window->SubjectText(), QString::fromUtf8(measurement_texts::kSubjectWhole));

    // A long frame at a sample, as measure --length --at-sample takes it.
    analysis::LongAnalysisSettings frame = SpanOf(analysis::SpanKind::Frame);
    frame.atSample = 5000;
    // A single frame is applied directly, without Analyse's wait for an average.
    Explorer()->ApplyAnalysisSettings(frame);
    ExpectMeasures(window, {Path(), "--window", "7", "--length", "4096", "--at-sample", "5000"});
}

INSTANTIATE_TEST_SUITE_P(Files, MeasurementFileTest,
                         ::testing::Values(FileCase{"stereo16.wav", StereoWave16}, FileCase{"float.wav", FloatWave}),
                         [](const ::testing::TestParamInfo<FileCase>& file) {
                             // Test names may hold only letters, digits and underscores, so the
                             // extension is cut off: "stereo16.wav" becomes "stereo16".
                             return std::string(file.param.name).substr(0, std::string(file.param.name).find('.'));
                         });

TEST_F(MeasurementWindowTest, ItFollowsThePositionTheWindowKindTheChannelAndALoad)
{
    Load(StereoWave16(), "stereo16.wav");
    MeasurementWindow* window = Open();
    ExpectMeasures(window, {Path()});
    const QString before = window->FigureText("thd_n_db");

    QTest::keyClick(Window()->ViewWidget(), Qt::Key_PageDown);
    ExpectMeasures(window, {Path(), "--pos", "30"});
    // Shows that the step really changed a figure, so the match above is not just two equal
    // positions.
    EXPECT_NE(window->FigureText("thd_n_db"), before);
    QTest::keyClick(Window()->ViewWidget(), Qt::Key_3);
    ExpectMeasures(window, {Path(), "--pos", "30", "--window", "3"});
    Explorer()->SetChannel("right");
    ExpectMeasures(window, {Path(), "--pos", "30", "--window", "3", "--channel", "right"});
    EXPECT_NEAR(window->FigureText("fundamental_hz").toDouble(), 1500.0, 0.01);

    Load(FloatWave(), "float.wav");
    // Position and window kind outlast the load. No channel is given for this mono file, though
    // the view is still set to the right one; the stereo load further down needs that option
    // again.
    ExpectMeasures(window, {Path(), "--pos", "30", "--window", "3"});
    EXPECT_NEAR(window->FigureText("fundamental_hz").toDouble(), 997.0, 0.01);

    // Hidden, it is told nothing; shown again it measures what the view shows by then.
    window->hide();
    Load(StereoWave16(), "again.wav");
    // The pointer from Open is used again below, so hiding must keep the window object alive and
    // showing must bring back the same one.
    Explorer()->ShowMeasurement();
    ExpectMeasures(window, {Path(), "--pos", "30", "--window", "3", "--channel", "right"});
}

TEST_F(MeasurementWindowTest, BandWeightingAndReferenceActAsMeasuresOptionsAndAreRemembered)
{
    Load(StereoWave16(), "stereo16.wav");
    Analyse(SpanOf(analysis::SpanKind::Whole));
    MeasurementWindow* window = Open();
    ASSERT_TRUE(QTest::qWaitFor([window] { return !window->IsMeasuring(); }, 20000));
    EXPECT_EQ(window->FigureText("band_hz"), QString::fromUtf8("20～20000"));
    // Index 0 is the 20 to 20000 Hz band, 1 the full band and 2 the limits typed in the two boxes,
    // as the options in the comparisons spell out.
    window->BandBox()->setCurrentIndex(1);
    ExpectMeasures(window, {Path(), "--whole", "--band", "full"});
    window->BandBox()->setCurrentIndex(2);
    ASSERT_TRUE(window->BandLowBox()->isEnabled());
    window->BandLowBox()->setValue(400);
    window->BandHighBox()->setValue(5000);
    ExpectMeasures(window, {Path(), "--whole", "--band", "400", "5000"});
    window->WeightingBox()->setCurrentIndex(1);
    ExpectMeasures(window, {Path(), "--whole", "--band", "400", "5000", "--weighting", "a"});
    // ExpectMeasures skips the weighting's name, so this confirms that the command itself took the
    // option.
    EXPECT_EQ(MeasureJson({Path(), "--whole", "--weighting", "a"})["weighting"].toString(), "a");
    window->WeightingBox()->setCurrentIndex(2);
    window->BandBox()->setCurrentIndex(0);
    ExpectMeasures(window, {Path(), "--whole", "--weighting", "ccir468"});

    EXPECT_TRUE(window->FigureText("noise_dbu").isEmpty());
    window->ReferenceBox()->setChecked(true);
    window->ReferenceLevelBox()->setValue(-6);
    window->ReferenceValueBox()->setValue(4);
    window->ReferenceUnitBox()->setCurrentIndex(3);  // dBu
    ExpectMeasures(window, {Path(), "--whole", "--weighting", "ccir468", "--reference", "-6dBFS=4dBu"});
    window->ReferenceUnitBox()->setCurrentIndex(1);  // mV
    window->ReferenceValueBox()->setValue(775);
    ExpectMeasures(window, {Path(), "--whole", "--weighting", "ccir468", "--reference", "-6dBFS=775mV"});

    // A band that holds nothing and a voltage of none are said, not measured.
    window->BandBox()->setCurrentIndex(2);
    // The upper limit is still 5000 from before, so a lower limit of 6000 leaves an empty band.
    // The message is expected at once, with no wait.
    window->BandLowBox()->setValue(6000);
    EXPECT_EQ(window->StatusText(), QString::fromUtf8(measurement_texts::kBadBand));
    EXPECT_EQ(window->FiguresTable()->rowCount(), 0);
    window->BandBox()->setCurrentIndex(0);
    EXPECT_TRUE(window->NoteText().isEmpty());
    // A reference of 0 mV drops only the figures that depend on it: the note appears and noise_dbu
    // stays empty, while noise_dbfs is still measured.
    window->ReferenceValueBox()->setValue(0);
    EXPECT_EQ(window->NoteText(), QString::fromUtf8(measurement_texts::kBadReference));
    ASSERT_TRUE(QTest::qWaitFor([window] { return !window->IsMeasuring(); }, 20000));
    EXPECT_TRUE(window->FigureText("noise_dbu").isEmpty());
    EXPECT_FALSE(window->FigureText("noise_dbfs").isEmpty());
    window->ReferenceValueBox()->setValue(775);
    EXPECT_TRUE(window->NoteText().isEmpty());

    // A window opened later, in another session, starts from the same choices.
    MeasurementWindow later([this] { return View(); }, nullptr);
    EXPECT_EQ(later.Band(), window->Band());
    EXPECT_EQ(later.GetWeighting(), analysis::Weighting::Ccir468);
    ASSERT_TRUE(later.Reference().has_value());
    EXPECT_EQ(*later.Reference(), (MeasurementWindow::ReferenceSetting{-6.0, 775.0, ReferenceUnit::Millivolt}));
    ExpectMeasures(&later, {Path(), "--whole", "--weighting", "ccir468", "--reference", "-6dBFS=775mV"});
}

TEST_F(MeasurementWindowTest, WithoutASignalTheItemIsGreyedAndARefusalIsSaidInJapanese)
{
    Explorer()->ShowContextMenu(Window()->mapToGlobal(QPoint(200, 150)));
    EXPECT_FALSE(Explorer()->Action(ViewExplorer::Item::Measurement)->isEnabled());
    Explorer()->ContextMenu()->hide();
    // Silence holds no tone: measure refuses it, and so does the window.
    Load(test::FloatWave32(kRate, std::vector<double>(kRate / 4, 0.0)), "silence.wav");
    EXPECT_NE(test::RunCli({"measure", Path()}).exitCode, 0);
    MeasurementWindow* window = Open();
    EXPECT_FALSE(window->StatusText().isEmpty());
    EXPECT_EQ(window->FiguresTable()->rowCount(), 0);
    EXPECT_EQ(window->HarmonicsTable()->rowCount(), 0);
}

TEST_F(MeasurementWindowTest, AFileBeyondTheRecordIsMeasuredInPlaceAsTheCliMeasuresIt)
{
    // 3 GB of 16-bit stereo, a hole but for a 3 kHz tone in its last second (from 17005.80 s).
    constexpr std::int64_t kDataBytes = 3000000000;
    test::TempDir dir;
    test::WaveSpec spec;
    spec.channels = 2;
    // The header claims 3000000000 bytes although no samples are supplied. That is beyond a signed
    // 32-bit integer, hence the 64-bit constant.
    spec.dataSizeOverride = kDataBytes;
    const std::string path = dir.file("long.wav");
    test::WriteSparseFile(path, test::MakeWave(spec), 44 + kDataBytes);
    const test::Bytes tone = test::ToneWave16(44100, 2, 44100, {{3000.0, 16000.0}, {6000.0, 16.0}});
    // Skips the tone's own 44-byte header and writes its 44100 frames of 4 bytes over the end of
    // the data, so the file's size stays as declared.
    test::WriteBytesAt(path, 44 + kDataBytes - 4 * 44100, test::Bytes(tone.begin() + 44, tone.end()));
    View()->LoadWaveNamed(path.c_str());
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::overrideCursor() == nullptr; }, 20000));
    ASSERT_TRUE(View()->ShowsSourceInPlace());

    analysis::LongAnalysisSettings frame = SpanOf(analysis::SpanKind::Frame);
    // The file holds 750000000 frames and the tone starts at 749955900, so this frame of 4096 lies
    // wholly inside the tone, as does the half second from 17006 s used below.
    frame.atSample = 749990000;
    Explorer()->ApplyAnalysisSettings(frame);
    MeasurementWindow* window = Open();
    ExpectMeasures(window, {test::Q(path), "--window", "7", "--length", "4096", "--at-sample", "749990000"});
    analysis::LongAnalysisSettings span = SpanOf(analysis::SpanKind::Range);
    span.fromSeconds = 17006.0;
    span.toSeconds = 17006.5;
    Analyse(span);
    ExpectMeasures(window, {test::Q(path), "--window", "7", "--length", "4096", "--from", "17006", "--to", "17006.5"});
}

TEST_F(MeasurementWindowTest, AResultTheViewMovedOnFromOrACancelledOneNeverShows)
{
    // Five minutes: measured on one core, it lasts long enough to be overtaken.
    Load(Mono16(ToneWithHarmonics(1000.0, 0.5, 2e-4, kRate * 300, 5)), "long.wav");
    const QString longPath = Path();
    Analyse(SpanOf(analysis::SpanKind::Whole));
    MeasurementWindow* window = Open();
    ExpectMeasures(window, {longPath, "--whole"});

    // Pinned only after the first full comparison, which can thus use all cores; the pin lasts to
    // the end of the test.
    const OneCore pinned;
    int cancels = 0;
    QTimer watch;
    watch.setInterval(10);
    // Polls for the window's progress dialog, which can only appear while the wait below runs the
    // event loop. It is told from other dialogs by its title, and stopping the timer limits the
    // test to one cancel.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(w); progress != nullptr && progress->isVisible() &&
                                                                   progress->windowTitle() == QString::fromUtf8(measurement_texts::kTitle)) {
                ++cancels;
                progress->cancel();
                watch.stop();
            }
    });
    watch.start();
    window->WeightingBox()->setCurrentIndex(1);
    ASSERT_TRUE(window->IsMeasuring());
    // Meanwhile the figures of the choices before are gone.
    EXPECT_EQ(window->StatusText(), QString::fromUtf8(measurement_texts::kMeasuring));
    EXPECT_EQ(window->FiguresTable()->rowCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([window] { return !window->IsMeasuring(); }, 20000));
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(window->StatusText(), QString::fromUtf8(measurement_texts::kCancelled));
    EXPECT_EQ(window->FiguresTable()->rowCount(), 0);
    EXPECT_EQ(window->HarmonicsTable()->rowCount(), 0);
    // Not started again by the view's next change of nothing it measures.
    Window()->ViewWidget()->repaint();
    // Asks directly for what a change in the view would prompt: with the same subject and choices,
    // a cancelled measurement must stay cancelled.
    window->Follow();
    EXPECT_FALSE(window->IsMeasuring());
    EXPECT_EQ(window->StatusText(), QString::fromUtf8(measurement_texts::kCancelled));

    // Another file loaded while the long one is measured: its figures, never the first one's.
    window->WeightingBox()->setCurrentIndex(2);
    ASSERT_TRUE(window->IsMeasuring());
    Load(StereoWave16(), "stereo16.wav");
    ExpectMeasures(window, {Path(), "--whole", "--weighting", "ccir468"});
}

} // namespace
