#include "ViewBench.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "gdi/CDC.h"
#include "qt/paint/QtPainterSurface.h"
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
    benchmark::RegisterBenchmark("analysis/MakeWindow_Fft", RunAnalysis, view.get())
        ->DenseRange(0, WindowKind::kCount - 1)
        ->Unit(benchmark::kMicrosecond);
    return true;
}
