// A device context: the current pen, font, position and logical-to-device mapping.
// It maps every coordinate, font size and pen width to device units itself and hands
// the result to its surface. Without a surface it draws nothing but keeps its state.
#pragma once

#include "base/AfxTypes.h"
#include "gdi/CDrawingSurface.h"
#include "gdi/CFont.h"
#include "gdi/CPen.h"
#include "base/CString.h"

inline constexpr int MM_TEXT = 1;
inline constexpr int MM_ANISOTROPIC = 8;

class CDC {
public:
    // A fresh context: MM_TEXT, origins (0, 0), extents (1, 1), the stock black pen and
    // the view font selected, position (0, 0).
    explicit CDC(CDrawingSurface* pSurface = nullptr);
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // ---- Mapping. Each returns the previous value. Extents count only in
    // MM_ANISOTROPIC; a zero extent is refused (the previous one stays). ----
    int SetMapMode(int nMapMode);
    int GetMapMode() const { return m_nMapMode; }
    POINT SetWindowOrg(int x, int y);
    SIZE SetWindowExt(int cx, int cy);
    POINT SetViewportOrg(int x, int y);
    SIZE SetViewportExt(int cx, int cy);
    SIZE GetWindowExt() const { return m_windowExt; }
    SIZE GetViewportExt() const { return m_viewportExt; }

    // Logical to device, rounded to the nearest unit and kept within int.
    POINT LPtoDP(POINT logical) const;
    // Lengths along x and y (font and pen sizes), sign kept.
    int LengthXtoDevice(int length) const;
    int LengthYtoDevice(int length) const;

    // ---- Drawing ----
    POINT MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    BOOL TextOut(int x, int y, const CString& str);
    // The logical extent TextOut would cover with the selected font, rounded up: the
    // surface's measure, or without one an estimate that is never narrower than an
    // even-width font's (half the cell height per character, a full one beyond ASCII).
    SIZE GetTextExtent(const CString& str) const;
    POINT GetCurrentPosition() const { return m_position; }
    // The rectangle x, y, cx, cy in one colour; the pen and the position stay.
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF crColor);
    // width x height pixels (rows top down, width * height of them) stretched over
    // the rectangle x, y, cx, cy. FALSE, drawing nothing, for an empty block.
    BOOL StretchPixels(int x, int y, int cx, int cy, int width, int height, const COLORREF* pixels);

    // ---- Objects. Selecting returns the object selected before, or nullptr (and
    // changes nothing) for a null or not created object. The context keeps a copy of
    // the description, so a selected object deleted early draws nothing wrong. ----
    CPen* SelectObject(CPen* pPen);
    CFont* SelectObject(CFont* pFont);
    CPen* GetCurrentPen() const { return m_pPen; }
    CFont* GetCurrentFont() const { return m_pFont; }

    // The selected pen and font in device units, as the surface receives them.
    DevicePen GetDevicePen() const;
    LOGFONT GetDeviceFont() const;

private:
    RECT MapRect(int x, int y, int cx, int cy) const;
    long long MapX(long long x) const;
    long long MapY(long long y) const;

    CDrawingSurface* m_pSurface;
    int m_nMapMode = MM_TEXT;
    POINT m_windowOrg;
    SIZE m_windowExt{1, 1};
    POINT m_viewportOrg;
    SIZE m_viewportExt{1, 1};
    POINT m_position;
    CPen* m_pPen;
    CFont* m_pFont;
    int m_nPenStyle = PS_SOLID;
    int m_nPenWidth = 1;
    COLORREF m_crPenColor = 0;
    LOGFONT m_logFont;
};
