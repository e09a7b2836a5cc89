/*
 * Times whole-file spectrograms made by separate programs, and the overview pane working inside
 * this process. The command-line cases share a SpectrogramBenchFile, which supplies the input
 * path, a folder for the pictures and the highest CLI memory seen. The overview cases share
 * g_overview, which RegisterOverviewBenchmarks fills and ReleaseOverviewBenchmarks deletes, so the
 * benchmarks must run between those two calls. Both overview cases turn the Qt event loop
 * themselves, and so need a QApplication.
 */
#include "SpectrogramBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "BenchPaintCounter.h"
#include "RefusalBench.h"
#include "explore/OverviewPane.h"
#include "qt/docview/QtViewWidget.h"
#include "view/SonalyxView.h"

namespace {

// Looks in fixed folders, the first hit winning, and not in PATH. An empty result makes
// RegisterSpectrogramBenchmarks leave the sox case out.
std::string SoxPath()
{
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const std::string path = std::string(dir) + "/sox";
        if (std::filesystem::exists(path))
            return path;
    }
    return {};
}

// The counter is the highest peak over the runs so far, kept in file between repetitions; RunSox
// shows the peak of its latest run instead.
void RunCli(benchmark::State& state, SpectrogramBenchFile* file)
{
    const std::string out = file->Dir() + "/ours.png";
    for (auto _ : state) {
        const InfoRun run = RunCliMeasured({"spectrogram", file->Path(), "-o", out, "--size", "1024x513"});
        if (!run.ok) {
            state.SkipWithError("sonalyx-cli spectrogram failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        file->NotePeakCliRssMb(run.peakRssMb);
    }
    state.counters["peak_rss_MB"] = file->PeakCliRssMb();
}

void RunSox(benchmark::State& state, SpectrogramBenchFile* file)
{
    const std::string sox = SoxPath();
    const std::string out = file->Dir() + "/sox.png";
    for (auto _ : state) {
        // -n stands for no audio output and remix 1 keeps the first channel only; the picture has
        // the same 1024 x 513 size as ours.
        const InfoRun run = RunProgramMeasured({sox, file->Path(), "-n", "remix", "1", "spectrogram", "-x", "1024", "-y",
                                                 "513", "-o", out});
        if (!run.ok) {
            state.SkipWithError("sox spectrogram failed");
            break;
        }
        state.SetIterationTime(run.seconds);
        state.counters["peak_rss_MB"] = run.peakRssMb;
    }
}

// A view with its window and the overview beside it, as the program shows them.
struct OverviewSetup {
    // Members are destroyed in reverse order, so the pane and the widget go before the view they
    // refer to.
    CSonalyxView view;
    std::unique_ptr<QtViewWidget> widget;
    std::unique_ptr<OverviewPane> pane;
};

OverviewSetup* g_overview = nullptr;

// From the moment the signal is there to the last column drawn: the window kind changes
// each time, which starts the pictures again as a new load does.
void RunOverviewReady(benchmark::State& state)
{
    OverviewSetup& o = *g_overview;
    for (auto _ : state) {
        // Gives a different kind whatever the value was: 0 becomes 1, then 2, then 1 again. The
        // view keeps it between repetitions, so each one starts the pictures anew.
        o.view.m_nWinType = o.view.m_nWinType == 1 ? 2 : 1;
        const auto start = std::chrono::steady_clock::now();
        o.pane->Follow();
        while (!o.pane->IsReady())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// A drag in the overview to the view's finished repaint.
void RunDragToRepaint(benchmark::State& state)
{
    OverviewSetup& o = *g_overview;
    // The pictures are finished before the loop, so that their drawing does not slow the drags
    // being timed.
    o.pane->Follow();
    while (!o.pane->IsReady())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    BenchPaintCounter paints(o.widget.get());
    const QPointF a(o.pane->width() * 0.3, 40.0);
    const QPointF b(o.pane->width() * 0.7, 40.0);
    QMouseEvent press(QEvent::MouseButtonPress, a, o.pane->mapToGlobal(a), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(o.pane.get(), &press);
    QCoreApplication::processEvents();
    bool there = false;
    // done is the paint count to be reached, one more for each move. The press was at a, so the
    // first move goes to b and every later one also changes the position.
    long done = paints.count;
    for (auto _ : state) {
        there = !there;
        const QPointF at = there ? b : a;
        // Qt's form for a move during a drag: no button caused the event, while the left one is
        // among those held.
        QMouseEvent move(QEvent::MouseMove, at, o.pane->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(o.pane.get(), &move);
        ++done;
        // A repaint may take several turns of the event loop. The limit of 100 keeps a missing
        // paint from hanging the benchmark; the count then stays behind and the check after the
        // loop can report it.
        for (int turn = 0; turn < 100 && paints.count < done; ++turn)
            QCoreApplication::processEvents();
        // The explorer lets the pane follow on the view's paint.
        o.pane->Follow();
    }
    // Ends the drag, so that the next call of this function can begin with a press of its own.
    QMouseEvent release(QEvent::MouseButtonRelease, a, o.pane->mapToGlobal(a), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(o.pane.get(), &release);
    if (paints.count < done)
        state.SkipWithError("a drag did not repaint the view");
}

} // namespace

SpectrogramBenchFile::SpectrogramBenchFile(const std::string& input) : m_path(input)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sonalyx-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    m_dir = pattern;
}

SpectrogramBenchFile::~SpectrogramBenchFile()
{
    // Removes only the folder made here; the input file belongs to the caller. The error code
    // keeps a failed removal from throwing.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

bool RegisterSpectrogramBenchmarks(SpectrogramBenchFile& file)
{
    // One untimed run as a check: when it fails, nothing is registered. The benchmarks keep the
    // address of file, which must outlive their run.
    if (!RunCliMeasured({"spectrogram", file.Path(), "-o", file.Dir() + "/check.png"}).ok)
        return false;
    // Seconds each: three runs apiece are enough for a median.
    benchmark::RegisterBenchmark("spectrogram/cli_1h_1024x513", RunCli, &file)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->Unit(benchmark::kMillisecond);
    if (!SoxPath().empty())
        benchmark::RegisterBenchmark("spectrogram/sox_1h_1024x513", RunSox, &file)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond);
    return true;
}

bool RegisterOverviewBenchmarks(const SpectrogramBenchFile& file)
{
    g_overview = new OverviewSetup;
    OverviewSetup& o = *g_overview;
    // On failure g_overview stays set without widget or pane, and ReleaseOverviewBenchmarks still
    // frees it.
    if (!o.view.LoadWave(file.Path().c_str()))
        return false;
    o.widget = std::make_unique<QtViewWidget>(o.view, nullptr);
    o.view.SetPeer(o.widget.get());
    o.widget->resize(640, 300);
    o.widget->show();
    CSonalyxView* view = &o.view;
    o.pane = std::make_unique<OverviewPane>([view] { return view; }, nullptr);
    o.pane->resize(OverviewPane::kWidth, OverviewPane::kHeight);
    o.pane->show();
    // Lets the two windows handle their pending show and resize events before anything is timed.
    QCoreApplication::processEvents();
    benchmark::RegisterBenchmark("overview/ready_1h", RunOverviewReady)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("overview/DragToRepaint_1h", RunDragToRepaint)->Unit(benchmark::kMicrosecond);
    return true;
}

void ReleaseOverviewBenchmarks()
{
    // Also fine when nothing was registered, as deleting null does nothing. Widgets have to be
    // gone before the QApplication ends, so call this while it exists.
    delete g_overview;
    g_overview = nullptr;
}
