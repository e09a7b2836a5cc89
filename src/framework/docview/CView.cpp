/*
 * Hands printing to the platform, with one flag separating print from preview; by default a
 * printed page is painted by the same OnDraw as the screen, and the begin and end hooks do
 * nothing.
 */
#include "docview/CView.h"

#include "base/CPlatform.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CView::OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }

void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) { return AfxGetPlatform().PreparePrinting(*this, pInfo); }

void CView::OnFilePrint() { AfxGetPlatform().RunPrintJob(*this, FALSE); }

void CView::OnFilePrintPreview() { AfxGetPlatform().RunPrintJob(*this, TRUE); }
