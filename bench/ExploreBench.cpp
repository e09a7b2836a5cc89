/*
 * Drives the program's real window with synthetic key events and times the event loop until the
 * repaint is done. Registration starts the application, loads the short file and sizes the view;
 * the benchmark bodies then work on that one shared window, and the release function takes it
 * down. A QApplication must exist before registration, and the case that loads an hour beside the
 * key also needs the window that registration starts. Paint counters decide when a key has been
 * answered.
 */
#include "ExploreBench.h"
#include "BenchPaintCounter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <memory>
#include <string>

#include "app/Sonalyx.h"
#include "explore/BackgroundLoad.h"
#include "explore/ComparisonWindow.h"
#include "explore/ViewExplorer.h"
#include "base/AfxResources.h"
#include "qt/QtPlatform.h"
#include "res/SonalyxResources.h"
#include "qt/docview/QtFrameHost.h"
#include "qt/docview/QtViewWidget.h"
#include "view/SonalyxView.h"

namespace {

using PaintCounter = BenchPaintCounter;

// Owns the platform and the application; the three raw pointers are borrowed from the main window
// and must not be used once app is gone. The application works through the platform, so platform
// is declared first and is destroyed last.
struct RunningProgram {
    std::unique_ptr<QtPlatform> platform;
    std::unique_ptr<CSonalyxApp> app;
    QtMainWindow* window = nullptr;
    QtViewWidget* widget = nullptr;
    ViewExplorer* explorer = nullptr;
};

// Created empty on first use and shared by the cases here. Analysis settings and an open
// comparison window carry over from one case to the next, so each case sets the state it needs
// before timing.
RunningProgram& Program()
{
    static RunningProgram program;
    return program;
}

// One arrow key to the view, then the event loop until every window has repainted.
void RunKeyToRepaint(benchmark::State& state, bool withComparison, int frameLength)
{
    RunningProgram& p = Program();
    // A long frame as the analysis settings set it, or the plain frame.
    analysis::LongAnalysisSettings settings;
    settings.length = frameLength;
    p.app->GetMainView()->SetLongAnalysis(settings);
    ComparisonWindow* comparison = nullptr;
    if (withComparison) {
        p.explorer->ShowComparison();
        comparison = p.explorer->Comparison();
        comparison->resize(ComparisonWindow::kWidth, ComparisonWindow::kHeight);
    } else if (p.explorer->Comparison() != nullptr) {
        // An earlier case may have left the comparison open; hidden, it adds no repaint to this
        // case's time.
        p.explorer->Comparison()->hide();
    }
    // Drains the repaints that the settings and the resize asked for, so they are not counted as
    // answers to the first key.
    QCoreApplication::processEvents();
    PaintCounter viewPaints(p.widget);
    std::unique_ptr<PaintCounter> comparisonPaints = comparison ? std::make_unique<PaintCounter>(comparison) : nullptr;

    // Right and left alternate, so the keys step back and forth instead of drifting one way over
    // many iterations.
    bool right = true;
    long done = 0;
    bool stalled = false;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, right ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(p.widget, &press);
        right = !right;
        ++done;
        // The comparison's repaint is asked for while the view paints: it may take a
        // second turn of the loop.
        for (int turn = 0; turn < 100; ++turn) {
            QCoreApplication::processEvents();
            // The counts add up over the run: after the third key each watched window must have
            // painted at least three times. The limit of 100 turns keeps a missing repaint from
            // hanging the benchmark.
            if (viewPaints.count >= done && (!comparisonPaints || comparisonPaints->count >= done))
                break;
            stalled = turn == 99;
        }
    }
    if (stalled || viewPaints.count < done || (comparisonPaints && comparisonPaints->count < done))
        state.SkipWithError("a key did not repaint every window");
    // Equal to the iteration count when a key costs one paint; a higher value means extra
    // repaints.
    state.counters["view_paints"] = static_cast<double>(viewPaints.count);
    if (comparisonPaints)
        state.counters["comparison_paints"] = static_cast<double>(comparisonPaints->count);
}

// The load runs beside the window from the moment its start returns; the key is timed from there.
void RunKeyDuringLoad(benchmark::State& state, const std::string* path)
{
    RunningProgram& p = Program();
    // Default settings replace the frame length that an earlier case left in the shared view.
    p.app->GetMainView()->SetLongAnalysis(analysis::LongAnalysisSettings{});
    QCoreApplication::processEvents();
    PaintCounter viewPaints(p.widget);
    bool right = true;
    long done = 0;
    bool stillLoading = true;
    for (auto _ : state) {
        state.PauseTiming();
        p.app->GetMainView()->LoadWaveNamed(path->c_str());
        // Sampled before and after the key, and one false sticks: a key pressed after the load had
        // ended would measure an idle window.
        stillLoading = stillLoading && p.explorer->Loads()->IsLoading();
        QCoreApplication::processEvents();  // the repaint the load's start asked for
        state.ResumeTiming();
        QKeyEvent press(QEvent::KeyPress, right ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(p.widget, &press);
        right = !right;
        // A fresh mark for each key, unlike the running total in RunKeyToRepaint, because the
        // repaint from the load's start raises the same count.
        const long before = viewPaints.count;
        for (int turn = 0; turn < 100 && viewPaints.count == before; ++turn)
            QCoreApplication::processEvents();
        state.PauseTiming();
        ++done;
        stillLoading = stillLoading && p.explorer->Loads()->IsLoading();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(p.widget, &escape);
        state.ResumeTiming();
    }
    if (!stillLoading)
        state.SkipWithError("the load was not running beside the key");
    else if (viewPaints.count < done)
        state.SkipWithError("a key did not repaint the view");
}

} // namespace

void RegisterKeyDuringLoadBenchmark(const std::string& path)
{
    // The benchmark keeps a pointer to the path and runs after this function has returned, so the
    // string needs static lifetime.
    static std::string kept;
    kept = path;
    if (!kept.empty())
        benchmark::RegisterBenchmark("explore/KeyToRepaint_during_hour_FLAC_load", RunKeyDuringLoad, &kept)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
}

bool RegisterExploreBenchmarks(const BenchWaveFiles& files)
{
    RunningProgram& p = Program();
    AfxSetResourceLoader(&SonalyxResources());  // as the program's entry registers them
    p.platform = std::make_unique<QtPlatform>(*qApp);
    p.app = std::make_unique<CSonalyxApp>();
    p.app->SetPlatform(p.platform.get());
    char* argv[] = {const_cast<char*>("sonalyx")};
    p.app->SetCommandLine(1, argv);
    if (!p.app->InitInstance() || p.app->m_pMainWnd == nullptr)
        return false;
    // InitInstance creates the main window, so attaching it and looking up its Qt window, view
    // widget and explorer have to come after it.
    p.platform->AttachMainWindow(p.app->m_pMainWnd);
    p.window = QtFrameHost::WindowOf(p.app->m_pMainWnd);
    p.widget = p.window != nullptr ? p.window->ViewWidget() : nullptr;
    p.explorer = ViewExplorer::Of(p.window);
    CSonalyxView* view = p.app->GetMainView();
    if (p.widget == nullptr || p.explorer == nullptr || view == nullptr || !view->LoadWave(files.Short().path.c_str()))
        return false;
    // The view's client area at the size of the drawing.
    p.window->resize(p.window->size() - p.widget->size() + QSize(640, 300));
    // Lets the new size take effect before a case starts. The resize keeps what surrounds the
    // view: a window of 700x400 around a view of 680x320 becomes 660x380, which leaves 640x300 for
    // the view.
    QCoreApplication::processEvents();

    benchmark::RegisterBenchmark("explore/KeyToRepaint_640x300", RunKeyToRepaint, false, 256)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("explore/KeyToRepaint_with_comparison", RunKeyToRepaint, true, 256)
        ->Unit(benchmark::kMicrosecond);
    for (const int length : {1024, 4096})
        benchmark::RegisterBenchmark(("explore/KeyToRepaint_N" + std::to_string(length)).c_str(), RunKeyToRepaint, false, length)
            ->Unit(benchmark::kMicrosecond);
    return true;
}

void ReleaseExploreBenchmarks()
{
    RunningProgram& p = Program();
    // Cleared first, since they point into the window that goes away with the application.
    p.window = nullptr;
    p.widget = nullptr;
    p.explorer = nullptr;
    p.app.reset();  // the application before the platform it was given
    p.platform.reset();
}
