// A drawing surface on a QPainter: a widget, a printer page, a preview, an image,
// an SVG or a PDF. The painter is used in its own coordinates, one device unit each.
//
//   QPainter p(widget);  QtPainterSurface s(p);  CDC dc(&s);  view.OnDraw(&dc);
#pragma once

#include <QFont>
#include <QRectF>
#include <vector>

#include "gdi/CDrawingSurface.h"

class QPainter;

class QtPainterSurface : public CDrawingSurface {
public:
    explicit QtPainterSurface(QPainter& painter);

    void DrawLine(const SurfaceLine& line) override;
    void DrawText(const SurfaceText& text) override;
    SIZE MeasureText(const SurfaceText& text) override;
    void FillRect(const SurfaceFill& fill) override;
    void DrawPixels(const SurfacePixels& pixels) override;

private:
    struct RealisedFont {
        LOGFONT logFont;
        QFont font;
        double ascent;
        double height;
    };
    const RealisedFont& Realise(const LOGFONT& deviceFont);

    QPainter& m_painter;
    QRectF m_bounds;  // the device's area in the painter's coordinates, with a margin
    bool m_bClip = false;
    std::vector<RealisedFont> m_fonts;
};
