// What a CDC draws on: a window, a printer page, an image, or a test's recorder.
// The CDC has already mapped everything to device units; both coordinate sets are
// handed over so that a recorder can list them, a painter uses the device ones.
#pragma once

#include "base/AfxTypes.h"
#include "base/CString.h"
#include "gdi/LOGFONT.h"

// A pen as the device sees it: style (PS_SOLID, PS_DOT, ...), width in device units
// (at least 1), colour.
struct DevicePen {
    int nStyle = 0;
    int nWidth = 1;
    COLORREF crColor = 0;
    int nLogicalWidth = 1;  // the width the pen was created with

    friend bool operator==(const DevicePen&, const DevicePen&) = default;
};

struct SurfaceMove {
    POINT logical;
    POINT device;
};

struct SurfaceLine {
    POINT logicalFrom;
    POINT logicalTo;
    POINT from;  // device
    POINT to;    // device
    DevicePen pen;
};

// Text anchored at its top-left corner. deviceFont is the selected font with
// lfHeight and lfWidth converted to device units; logicalFont is it as created.
struct SurfaceText {
    POINT logical;
    POINT device;
    CString text;  // UTF-8
    LOGFONT logicalFont;
    LOGFONT deviceFont;
};

// A rectangle filled with one colour, no border.
struct SurfaceFill {
    RECT logical;
    RECT device;
    COLORREF crColor = 0;
};

// A block of width x height pixels (rows top down) stretched over a rectangle.
struct SurfacePixels {
    RECT logical;
    RECT device;
    int width = 0;
    int height = 0;
    const COLORREF* pixels = nullptr;
};

class CDrawingSurface {
public:
    virtual ~CDrawingSurface() = default;

    virtual void DrawLine(const SurfaceLine& line) = 0;
    virtual void DrawText(const SurfaceText& text) = 0;
    // The current position moved; nothing is drawn.
    virtual void MoveTo(const SurfaceMove&) {}
    // The device extent the text would cover when drawn, if the surface can measure it;
    // {0, 0} when it cannot (the context then estimates from the font).
    virtual SIZE MeasureText(const SurfaceText&) { return {0, 0}; }
    // Pictures of their own (a spectrogram); a surface that draws only lines and texts
    // leaves them out.
    virtual void FillRect(const SurfaceFill&) {}
    virtual void DrawPixels(const SurfacePixels&) {}
};
