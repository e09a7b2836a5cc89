// A pen: style, width in logical units and colour.
#pragma once

#include "gdi/CGdiObject.h"

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;

class CPen : public CGdiObject {
public:
    CPen() = default;

    // FALSE for an unknown style, a negative width, or a pen that is already created.
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);

    int GetStyle() const { return m_nStyle; }
    int GetWidth() const { return m_nWidth; }
    COLORREF GetColor() const { return m_crColor; }

    // The framework's black solid pen of width 1, selected in every fresh CDC.
    static CPen* StockBlackPen();

private:
    int m_nStyle = PS_SOLID;
    int m_nWidth = 1;
    COLORREF m_crColor = 0;
};
