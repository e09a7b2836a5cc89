/*
 * Turns logical drawing calls into device coordinates and passes both to the surface. Every point
 * goes through LPtoDP, which applies window origin, scale and viewport origin in that order; pen
 * and font sizes use the scale alone. Selecting a pen or font copies its description, and each
 * drawing call converts that copy afresh, so a mapping change takes effect on the next call
 * without selecting again. Arithmetic runs in double or long long and is clamped to int at the
 * end, so extreme coordinates saturate instead of wrapping.
 */
#include "gdi/CDC.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

int ClampToInt(double v)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it and for
    // values outside int. The cast drops the fraction, so callers round first.
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

} // namespace

CDC::CDC(CDrawingSurface* pSurface)
    : m_pSurface(pSurface), m_pPen(CPen::StockBlackPen()), m_pFont(CFont::StockViewFont())
{
    // The same copies SelectObject makes; drawing reads these fields, not the pen and font
    // objects.
    m_nPenStyle = m_pPen->GetStyle();
    m_nPenWidth = m_pPen->GetWidth();
    m_crPenColor = m_pPen->GetColor();
    m_logFont = m_pFont->GetLogFont();
}

int CDC::SetMapMode(int nMapMode)
{
    const int previous = m_nMapMode;
    // Other modes are refused with 0, which cannot be mistaken for a previous mode because both
    // supported ones are nonzero.
    if (nMapMode != MM_TEXT && nMapMode != MM_ANISOTROPIC)
        return 0;
    m_nMapMode = nMapMode;
    // Returning to MM_TEXT discards the extents but keeps both origins, which apply in either
    // mode.
    if (nMapMode == MM_TEXT) {
        m_windowExt = {1, 1};
        m_viewportExt = {1, 1};
    }
    return previous;
}

POINT CDC::SetWindowOrg(int x, int y)
{
    const POINT previous = m_windowOrg;
    m_windowOrg = {x, y};
    return previous;
}

SIZE CDC::SetWindowExt(int cx, int cy)
{
    const SIZE previous = m_windowExt;
    // The extents are divisors in the mapping or its inverse, so zero must never be stored.
    // Outside MM_ANISOTROPIC the call changes nothing, so the map mode has to be set first.
    if (m_nMapMode == MM_ANISOTROPIC && cx != 0 && cy != 0)
        m_windowExt = {cx, cy};
    return previous;
}

POINT CDC::SetViewportOrg(int x, int y)
{
    const POINT previous = m_viewportOrg;
    m_viewportOrg = {x, y};
    return previous;
}

SIZE CDC::SetViewportExt(int cx, int cy)
{
    const SIZE previous = m_viewportExt;
    if (m_nMapMode == MM_ANISOTROPIC && cx != 0 && cy != 0)
        m_viewportExt = {cx, cy};
    return previous;
}

// In double: the product of an int coordinate and an int extent does not fit 64 bits
// in every case, and a double holds all that matters exactly. Halves round away from 0.
long long CDC::MapX(long long x) const
{
    const double offset = static_cast<double>(x - m_windowOrg.x);
    const double scaled = m_nMapMode == MM_ANISOTROPIC
                              ? std::round(offset * m_viewportExt.cx / m_windowExt.cx)
                              : offset;
    // With window origin 10, window extent 100 and viewport extent 600, x = 25 gives 15 * 600 /
    // 100 = 90, plus the viewport origin. The sum is made in long long and may exceed int; LPtoDP
    // clamps it again.
    return static_cast<long long>(ClampToInt(scaled)) + m_viewportOrg.x;
}

long long CDC::MapY(long long y) const
{
    const double offset = static_cast<double>(y - m_windowOrg.y);
    const double scaled = m_nMapMode == MM_ANISOTROPIC
                              ? std::round(offset * m_viewportExt.cy / m_windowExt.cy)
                              : offset;
    return static_cast<long long>(ClampToInt(scaled)) + m_viewportOrg.y;
}

POINT CDC::LPtoDP(POINT logical) const
{
    return {ClampToInt(static_cast<double>(MapX(logical.x))), ClampToInt(static_cast<double>(MapY(logical.y)))};
}

int CDC::LengthXtoDevice(int length) const
{
    if (m_nMapMode != MM_ANISOTROPIC)
        return length;
    // Origins play no part in a length. Extents of opposite sign turn the result negative, which
    // the pen width has to undo.
    return ClampToInt(std::round(static_cast<double>(length) * m_viewportExt.cx / m_windowExt.cx));
}

int CDC::LengthYtoDevice(int length) const
{
    if (m_nMapMode != MM_ANISOTROPIC)
        return length;
    return ClampToInt(std::round(static_cast<double>(length) * m_viewportExt.cy / m_windowExt.cy));
}

POINT CDC::MoveTo(int x, int y)
{
    const POINT previous = m_position;
    m_position = {x, y};
    if (m_pSurface)
        m_pSurface->MoveTo({m_position, LPtoDP(m_position)});
    return previous;
}

BOOL CDC::LineTo(int x, int y)
{
    // The start point is saved before the position is overwritten. The position advances even
    // without a surface, so a chain of LineTo calls keeps its state.
    const POINT from = m_position;
    m_position = {x, y};
    if (m_pSurface)
        m_pSurface->DrawLine({from, m_position, LPtoDP(from), LPtoDP(m_position), GetDevicePen()});
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, const CString& str)
{
    if (m_pSurface) {
        const POINT at{x, y};
        m_pSurface->DrawText({at, LPtoDP(at), str, m_logFont, GetDeviceFont()});
    }
    return TRUE;
}

SIZE CDC::GetTextExtent(const CString& str) const
{
    const POINT at{0, 0};
    const SIZE device = m_pSurface ? m_pSurface->MeasureText({at, LPtoDP(at), str, m_logFont, GetDeviceFont()}) : SIZE{};
    // A surface that cannot measure returns zeros, which leads to the estimate below. So does
    // empty text if its measured width is zero.
    if (device.cx > 0 && device.cy > 0) {
        // Device to logical, rounded up so that the extent holds what is drawn.
        const auto toLogical = [this](LONG v, LONG window, LONG viewport) {
            if (m_nMapMode != MM_ANISOTROPIC)
                return v;
            // With window extent 100 and viewport extent 600, 50 device units give 8.33 and become
            // 9. The absolute value keeps the extent positive on a mirrored axis.
            return static_cast<LONG>(ClampToInt(std::ceil(std::abs(static_cast<double>(v) * window / viewport))));
        };
        return {toLogical(device.cx, m_windowExt.cx, m_viewportExt.cx),
                toLogical(device.cy, m_windowExt.cy, m_viewportExt.cy)};
    }
    // The estimate starts from the logical font, so its result needs no conversion. Heights may be
    // negative, hence the absolute value; zero falls back to the view font's height.
    const long long cell = m_logFont.lfHeight != 0 ? std::llabs(static_cast<long long>(m_logFont.lfHeight))
                                                    : CFont::ViewFontDescription().lfHeight;
    // Adding 1 rounds an odd height up: a cell of 15 gives a half width of 8. "aé" is three UTF-8
    // bytes: 8 for the letter, 16 for the lead byte and nothing for the continuation byte, 24 in
    // all.
    const long long half = m_logFont.lfWidth != 0 ? std::llabs(static_cast<long long>(m_logFont.lfWidth)) : (cell + 1) / 2;
    long long width = 0;
    const char* s = str.GetString();
    for (int i = 0; i < str.GetLength(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80)
            width += half;
        else if ((c & 0xC0) == 0xC0)  // the lead byte of a character beyond ASCII
            width += 2 * half;
    }
    return {static_cast<LONG>(std::min<long long>(width, INT_MAX)), static_cast<LONG>(std::min<long long>(cell, INT_MAX))};
}

RECT CDC::MapRect(int x, int y, int cx, int cy) const
{
    // Both corners are mapped, not one corner and a size, so rectangles that share a logical edge
    // also share the device edge. Sorting afterwards handles negative sizes and mirrored axes.
    const POINT a = LPtoDP({x, y});
    const POINT b = LPtoDP({ClampToInt(static_cast<double>(x) + cx), ClampToInt(static_cast<double>(y) + cy)});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF crColor)
{
    if (m_pSurface)
        m_pSurface->FillRect({{x, y, ClampToInt(static_cast<double>(x) + cx), ClampToInt(static_cast<double>(y) + cy)},
                              MapRect(x, y, cx, cy), crColor});
}

BOOL CDC::StretchPixels(int x, int y, int cx, int cy, int width, int height, const COLORREF* pixels)
{
    // Only the dimensions and the pointer are checked; the caller must supply width * height
    // pixels. The surface gets the caller's pointer, not a copy. Without a surface a valid block
    // still returns TRUE.
    if (width <= 0 || height <= 0 || pixels == nullptr)
        return FALSE;
    if (m_pSurface)
        m_pSurface->DrawPixels({{x, y, ClampToInt(static_cast<double>(x) + cx), ClampToInt(static_cast<double>(y) + cy)},
                                MapRect(x, y, cx, cy), width, height, pixels});
    return TRUE;
}

CPen* CDC::SelectObject(CPen* pPen)
{
    if (pPen == nullptr || !pPen->IsCreated())
        return nullptr;
    CPen* previous = m_pPen;
    m_pPen = pPen;
    // Later changes to the pen object do not show until it is selected again. The pointer is kept
    // only to be returned, so that a caller can restore the earlier pen.
    m_nPenStyle = pPen->GetStyle();
    m_nPenWidth = pPen->GetWidth();
    m_crPenColor = pPen->GetColor();
    return previous;
}

CFont* CDC::SelectObject(CFont* pFont)
{
    if (pFont == nullptr || !pFont->IsCreated())
        return nullptr;
    CFont* previous = m_pFont;
    m_pFont = pFont;
    m_logFont = pFont->GetLogFont();
    return previous;
}

// A pen scales with the mapping like any length: a width-1 pen on the 600 dpi page is
// 6 device units (0.25 mm) and keeps its style, so the printed grid stays dotted and
// visible. A hairline of one device unit would be 0.04 mm and vanish on paper.
DevicePen CDC::GetDevicePen() const
{
    DevicePen pen;
    pen.nStyle = m_nPenStyle;
    pen.nLogicalWidth = m_nPenWidth;
    // A pen created with width 0 is one device unit at any scale. Other widths follow the x scale,
    // without the sign of a mirrored axis, and the clamp keeps a width that rounds to 0 visible at
    // 1.
    const long long width = m_nPenWidth == 0 ? 1 : std::llabs(static_cast<long long>(LengthXtoDevice(m_nPenWidth)));
    pen.nWidth = static_cast<int>(std::clamp<long long>(width, 1, INT_MAX));
    pen.crColor = m_crPenColor;
    return pen;
}

LOGFONT CDC::GetDeviceFont() const
{
    LOGFONT lf = m_logFont;
    // Height follows the y scale and width the x scale, signs included. A width of 0 stays 0, and
    // the other font fields pass through unchanged.
    lf.lfHeight = LengthYtoDevice(m_logFont.lfHeight);
    lf.lfWidth = LengthXtoDevice(m_logFont.lfWidth);
    return lf;
}
