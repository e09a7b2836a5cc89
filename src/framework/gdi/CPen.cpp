/*
 * Checks and stores a pen's attributes, and supplies one shared black pen.
 */
#include "gdi/CPen.h"

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
{
    if (IsCreated() || nWidth < 0)
        return FALSE;
    if (nPenStyle != PS_SOLID && nPenStyle != PS_DASH && nPenStyle != PS_DOT)
        return FALSE;
    m_nStyle = nPenStyle;
    m_nWidth = nWidth;
    m_crColor = crColor;
    MarkCreated();
    return TRUE;
}

CPen* CPen::StockBlackPen()
{
    // The lambda runs once, on the first call; later calls return the same pointer.
    static CPen* pen = [] {
        static CPen stock;
        stock.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        stock.MarkStock();
        return &stock;
    }();
    return pen;
}
