// Painting and printing: the idle screen or the analysis screen, and the fixed
// mapping and smaller font of the printed page.
#include "gdi/CDC.h"
#include "gdi/CFont.h"
#include "docview/CPrintInfo.h"
#include "view/SonalyxView.h"

void CSonalyxView::OnDraw(CDC* pDC)
{
    CSonalyxDoc* pDoc = GetDocument();  // holds nothing the view draws
    (void)pDoc;

    if (!m_bLoaded) {
        pDC->TextOut(50, 50, CString("Sonalyx.exe"));
        pDC->TextOut(50, 80, CString("様々な窓関数とその効果。"));
        pDC->TextOut(50, 110, CString("「Waveファイル」→「読み込み」を選択してください。"));
        pDC->TextOut(50, 140, CString("© 2026 Sonalyx developers"));
        return;
    }

    DrawInfo(pDC, 80, 20);
    if (ShowsLongAnalysis()) {
        DrawLongSpectrum(pDC, kPlotLeft, kPlotTop);
        return;
    }
    AnalyseFrame();
    DrawSpectrum(pDC, kPlotLeft, kPlotTop, m_dSpectrum);
    // Only when asked for: without them the paint is the plain analysis screen.
    if (m_nPeakMarks > 0)
        DrawPeakMarks(pDC, kPlotLeft, kPlotTop, EstimateTones(m_nPeakMarks));
}

BOOL CSonalyxView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

void CSonalyxView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CSonalyxView::OnPrint(CDC* pDC, CPrintInfo* pInfo)
{
    // One logical unit is 5.5 device units across and 7 down on every printer.
    pDC->SetMapMode(MM_ANISOTROPIC);
    pDC->SetWindowOrg(0, 0);
    pDC->SetWindowExt(kPrintWindowExt.cx, kPrintWindowExt.cy);
    pDC->SetViewportOrg(0, 0);
    pDC->SetViewportExt(kPrintViewportExt.cx, kPrintViewportExt.cy);

    LOGFONT lf;
    pDC->GetCurrentFont()->GetObject(sizeof(LOGFONT), &lf);
    lf.lfHeight = 12;
    lf.lfWidth = 6;
    CFont printFont;
    printFont.CreateFontIndirect(&lf);
    CFont* pOldFont = pDC->SelectObject(&printFont);

    CView::OnPrint(pDC, pInfo);

    pDC->SelectObject(pOldFont);
}

SIZE CSonalyxView::PrintedExtent(SIZE logical)
{
    // In whole device units, rounded down.
    const auto scale = [](LONG v, LONG viewport, LONG window) {
        return static_cast<LONG>(static_cast<long long>(v) * viewport / window);
    };
    return {scale(logical.cx, kPrintViewportExt.cx, kPrintWindowExt.cx),
            scale(logical.cy, kPrintViewportExt.cy, kPrintWindowExt.cy)};
}

void CSonalyxView::OnEndPrinting(CDC*, CPrintInfo*) {}
