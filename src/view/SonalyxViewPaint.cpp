// Painting and printing: the idle screen or the analysis screen, and the fixed
// mapping and smaller font of the printed page.
#include "gdi/CDC.h"
#include "docview/CPrintInfo.h"
#include "res/ExploreTexts.h"
#include "view/SonalyxView.h"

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
    if (m_nPeakMarks > 0)
        PeakMarks(GetPlotSettings(), m_dSpectrum).DrawPeakMarks(pDC, kPlotLeft, kPlotTop, EstimateTones(m_nPeakMarks));
    if (m_bHarmonicMarks)
        DrawHarmonicMarks(pDC);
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
