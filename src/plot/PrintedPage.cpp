/*
 * Runs a caller's drawing on a fixed logical page: the mapping is set first, then a smaller font
 * made from the context's current one, then the callback runs. The mapping stays set on return.
 */
#include "plot/PrintedPage.h"

#include "gdi/CDC.h"
#include "gdi/CFont.h"

void PrintedPage::Draw(CDC* pDC, const std::function<void()>& draw)
{
    // One logical unit is 5.5 device units across and 7 down on every printer.
    pDC->SetMapMode(MM_ANISOTROPIC);
    pDC->SetWindowOrg(0, 0);
    pDC->SetWindowExt(kWindowExt.cx, kWindowExt.cy);
    pDC->SetViewportOrg(0, 0);
    pDC->SetViewportExt(kViewportExt.cx, kViewportExt.cy);

    LOGFONT lf;
    pDC->GetCurrentFont()->GetObject(sizeof(LOGFONT), &lf);
    lf.lfHeight = 12;
    lf.lfWidth = 6;
    CFont printFont;
    printFont.CreateFontIndirect(&lf);
    CFont* pOldFont = pDC->SelectObject(&printFont);

    draw();

    pDC->SelectObject(pOldFont);
}

SIZE PrintedPage::Extent(SIZE logical)
{
    // In whole device units, rounded down.
    const auto scale = [](LONG v, LONG viewport, LONG window) {
        // Widened before multiplying so that a large extent cannot overflow; 3 units across give 3
        // * 550 / 100 = 16.
        return static_cast<LONG>(static_cast<long long>(v) * viewport / window);
    };
    return {scale(logical.cx, kViewportExt.cx, kWindowExt.cx),
            scale(logical.cy, kViewportExt.cy, kWindowExt.cy)};
}
