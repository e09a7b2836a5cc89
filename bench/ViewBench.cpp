#include "ViewBench.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gdi/CDC.h"
#include "qt/paint/QtPainterSurface.h"
#include "plot/PlotZoom.h"
#include "view/SonalyxView.h"

namespace {

// One full OnDraw into a 640 x 300 image, as a repaint of the window does it.
void RunPaint(benchmark::State& state, CSonalyxView* view)
{
    QImage image(640, 300, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        QtPainterSurface surface(painter);
        CDC dc(&surface);
        view->OnDraw(&dc);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    // Pixels drawn: zero would mean the paint timed nothing.
    long ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += image.pixel(x, y) != qRgb(255, 255, 255);
    state.counters["ink_pixels"] = static_cast<double>(ink);
}

// The window table and the FFT of the frame, as every paint computes them.
void RunAnalysis(benchmark::State& state, CSonalyxView* view)
{
    view->m_nWinType = static_cast<int>(state.range(0));
    for (auto _ : state) {
        view->MakeWindow(view->m_nWinType);
        view->Fft(view->m_pLeft, view->m_dSpectrum);
        benchmark::DoNotOptimize(view->m_dSpectrum[1]);
    }
}

// Only the placement of the peak labels, with the fonts measured as a paint measures them.
void RunPlacePeakMarks(benchmark::State& state, CSonalyxView* view)
{
    view->AnalyseFrame();
    const std::vector<ToneEstimate> tones = view->EstimateTones(view->GetPeakMarks());
    QImage image(640, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    QtPainterSurface surface(painter);
    CDC dc(&surface);
    std::size_t labelled = 0;
    for (auto _ : state) {
        const auto places = PeakMarks(view->GetPlotSettings(), view->m_dSpectrum).PlacePeakMarks(&dc, CSonalyxView::kPlotLeft, CSonalyxView::kPlotTop, tones);
        labelled = 0;
        for (const auto& p : places)
            labelled += !p.label.empty();
        benchmark::DoNotOptimize(labelled);
    }
    state.counters["labels"] = static_cast<double>(labelled);
}

// What a zoom step, a pan step or a cursor move costs up to the finished repaint: the
// change to the view, then one full OnDraw. Steps go in and out again, so the axes stay
// alike from one iteration to the next.
enum class Step { Zoom, Pan, Cursor };

void RunStep(benchmark::State& state, CSonalyxView* view, Step step)
{
    QImage image(640, 300, QImage::Format_RGB32);
    const auto paint = [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        QtPainterSurface surface(painter);
        CDC dc(&surface);
        view->OnDraw(&dc);
    };
    PlotAxes start;
    start.logFrequency = true;
    view->SetPlotAxes(start);
    paint();  // a long frame's transform, made once and kept for the steps
    long n = 0;
    for (auto _ : state) {
        const PlotSettings shown = view->GetPlotSettings();
        switch (step) {
        case Step::Zoom:
            view->SetPlotAxes(PlotZoom::ZoomFrequency(shown, 200.0, n % 2 == 0 ? 0.8 : 1.25));
            break;
        case Step::Pan:
            view->SetPlotAxes(n % 2 == 0 ? PlotZoom::ZoomFrequency(shown, 200.0, 0.5) : PlotZoom::Unzoomed(shown.axes));
            view->SetPlotAxes(PlotZoom::Pan(view->GetPlotSettings(), n % 2 == 0 ? 20.0 : -20.0, 0.0));
            break;
        case Step::Cursor:
            view->SetCursor(n % 2 == 0 ? CSonalyxView::kCursorA : CSonalyxView::kCursorB, 1000.0 + 10.0 * static_cast<double>(n % 64));
            break;
        }
        paint();
        ++n;
        benchmark::DoNotOptimize(image.constBits());
    }
    view->SetPlotAxes(PlotAxes{});
    view->SetCursor(CSonalyxView::kCursorA, std::nullopt);
    view->SetCursor(CSonalyxView::kCursorB, std::nullopt);
}

} // namespace

bool RegisterViewBenchmarks(const BenchWaveFiles& files)
{
    static std::unique_ptr<CSonalyxView> view;
    view = std::make_unique<CSonalyxView>();
    if (!view->LoadWave(files.Short().path.c_str()))
        return false;
    benchmark::RegisterBenchmark("paint/OnDraw_640x300", RunPaint, view.get())->Unit(benchmark::kMicrosecond);
    // With the peak marks on: the tone estimate and the placement of the labels besides.
    static std::unique_ptr<CSonalyxView> marked;
    marked = std::make_unique<CSonalyxView>();
    if (!marked->LoadWave(files.Short().path.c_str()))
        return false;
    marked->m_nWinType = 4;
    marked->SetPeakMarks(CSonalyxView::kMaxPeakMarks);
    benchmark::RegisterBenchmark("paint/OnDraw_640x300_peak_marks", RunPaint, marked.get())->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("paint/PlacePeakMarks", RunPlacePeakMarks, marked.get())->Unit(benchmark::kMicrosecond);
    // Zoom, pan and cursor steps on the plain frame and on a frame of 2^20 points.
    static std::unique_ptr<CSonalyxView> longFrame;
    longFrame = std::make_unique<CSonalyxView>();
    if (!longFrame->LoadWave(files.Short().path.c_str()))
        return false;
    analysis::LongAnalysisSettings settings;
    settings.kind = 1;
    settings.length = 1 << 20;
    longFrame->SetLongAnalysis(settings);
    for (const auto& [name, stepOf] : {std::pair{"zoom", Step::Zoom}, std::pair{"pan", Step::Pan}, std::pair{"cursor", Step::Cursor}}) {
        const Step step = stepOf;  // a lambda cannot capture a structured binding (clang 14)
        benchmark::RegisterBenchmark((std::string("view/") + name + "_repaint_N256").c_str(),
                                     [step](benchmark::State& s) { RunStep(s, view.get(), step); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("view/") + name + "_repaint_N1048576").c_str(),
                                     [step](benchmark::State& s) { RunStep(s, longFrame.get(), step); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("analysis/MakeWindow_Fft", RunAnalysis, view.get())
        ->DenseRange(0, WindowKind::kCount - 1)
        ->Unit(benchmark::kMicrosecond);
    return true;
}
