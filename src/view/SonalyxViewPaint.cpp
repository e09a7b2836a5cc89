// Painting and printing: the idle screen or the analysis screen, and the fixed
// mapping and smaller font of the printed page.
#include "gdi/CDC.h"
#include "docview/CPrintInfo.h"
#include "res/ExploreTexts.h"
#include "view/SonalyxView.h"

#include <optional>

#include "plot/HarmonicMarks.h"

void CSonalyxView::OnDraw(CDC* pDC)
{
    CSonalyxDoc* pDoc = GetDocument();  // holds nothing the view draws
    (void)pDoc;

    if (!m_bLoaded) {
        DrawIdleScreen(pDC);
        return;
    }

    DrawInfo(pDC, 80, 20);
    if (ShowsLongAnalysis()) {
        DrawLongSpectrum(pDC, kPlotLeft, kPlotTop);
        if (m_held)
            DrawOverlay(pDC, kPlotLeft, kPlotTop, GetPlotSettings(), *m_held, nullptr, LongTrace().get(), m_bOverlayDifference,
                        OverlayLegendTexts());
        if (m_cursorHz[0] || m_cursorHz[1])
            DrawCursorMarks(pDC, kPlotLeft, kPlotTop, GetPlotSettings().OneSided(), CursorReadings());
        return;
    }
    AnalyseFrame();
    DrawSpectrum(pDC, kPlotLeft, kPlotTop, m_dSpectrum);
    if (m_held)
        DrawOverlay(pDC, kPlotLeft, kPlotTop, GetPlotSettings(), *m_held, m_dSpectrum, nullptr, m_bOverlayDifference,
                    OverlayLegendTexts());
    // Only when asked for: without them the paint is the plain analysis screen.
    // With both on, the peaks' labels keep off the harmonics' summary line and the
    // harmonics' labels off the peaks'.
    std::optional<analysis::DistortionResult> measured;
    std::vector<RECT> reserved;
    if (m_bHarmonicMarks) {
        measured = MeasureFrame();
        if (measured->error == analysis::DistortionError::None)
            reserved.push_back(HarmonicMarks::SummaryRect(pDC, kPlotLeft, kPlotTop, measured->reading));
    }
    std::vector<PeakMarks::Place> peaks;
    if (m_nPeakMarks > 0)
        peaks = PeakMarks(GetPlotSettings(), m_dSpectrum)
                    .DrawPeakMarks(pDC, kPlotLeft, kPlotTop, EstimateTones(m_nPeakMarks), reserved);
    if (measured)
        DrawHarmonicMarks(pDC, *measured, peaks);
    if (m_cursorHz[0] || m_cursorHz[1])
        DrawCursorMarks(pDC, kPlotLeft, kPlotTop, GetPlotSettings(), CursorReadings());
}

BOOL CSonalyxView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

void CSonalyxView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CSonalyxView::OnPrint(CDC* pDC, CPrintInfo* pInfo)
{
    PrintedPage::Draw(pDC, [&] { CView::OnPrint(pDC, pInfo); });
}

SIZE CSonalyxView::PrintedExtent(SIZE logical) { return PrintedPage::Extent(logical); }

void CSonalyxView::OnEndPrinting(CDC*, CPrintInfo*) {}
