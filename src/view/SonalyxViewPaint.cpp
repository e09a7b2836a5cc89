// Painting and printing.
// Placeholder until the drawing surface lands; the rendering work replaces this file.
#include "view/SonalyxView.h"

void CSonalyxView::OnDraw(CDC*) {}
BOOL CSonalyxView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }
void CSonalyxView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CSonalyxView::OnPrint(CDC* pDC, CPrintInfo* pInfo) { CView::OnPrint(pDC, pInfo); }
void CSonalyxView::OnEndPrinting(CDC*, CPrintInfo*) {}
