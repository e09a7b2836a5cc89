#include "docview/CView.h"

#include <utility>

IMPLEMENT_DYNAMIC(CView, CWnd)

namespace {
CView::PrintRunner& CurrentRunner()
{
    static CView::PrintRunner runner;
    return runner;
}
} // namespace

void CView::SetPrintRunner(PrintRunner runner) { CurrentRunner() = std::move(runner); }

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CView::OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }

void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo)
{
    PrintRunner& runner = CurrentRunner();
    if (!runner.preparePrinting)
        return FALSE;
    return runner.preparePrinting(*this, pInfo);
}

void CView::OnFilePrint()
{
    PrintRunner& runner = CurrentRunner();
    if (runner.run)
        runner.run(*this, FALSE);
}

void CView::OnFilePrintPreview()
{
    PrintRunner& runner = CurrentRunner();
    if (runner.run)
        runner.run(*this, TRUE);
}
