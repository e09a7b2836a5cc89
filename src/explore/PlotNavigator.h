// Zoom and pan of the view's plot with the mouse and keys, beside the view's own keys:
// Ctrl+wheel zooms the frequency axis about the pointer, Shift+wheel the level axis, a
// drag with Shift held zooms into the rectangle drawn, a drag with the middle button
// pans, and Backspace or a double-click goes back to the unzoomed axes. A click places
// cursor A, the next B, and so on (with Ctrl on the nearest tone of the readout); Escape
// takes them away.
#pragma once

#include <functional>

#include <QObject>
#include <QPoint>
#include <QPointer>

class CSonalyxView;
class QRubberBand;
class QWidget;

class PlotNavigator : public QObject {
public:
    // widget shows the view source gives (nullptr once it is gone).
    PlotNavigator(QWidget& widget, std::function<CSonalyxView*()> source);

    // One wheel notch's zoom: a fifth less of the range shown.
    static constexpr double kNotchFactor = 0.8;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The pointer's place as an offset from the plot's top-left corner.
    static QPointF InPlot(const QPoint& pos);
    static bool OverPlot(const QPoint& pos);

    QPointer<QWidget> m_pWidget;
    std::function<CSonalyxView*()> m_source;
    CSonalyxView* m_pView = nullptr;  // the source's view, for the event being handled
    QRubberBand* m_pBand = nullptr;
    QPoint m_bandFrom;
    bool m_bBanding = false;
    bool m_bPanning = false;
    QPoint m_panFrom;
    bool m_bClicking = false;
    bool m_bSnapping = false;
    QPoint m_clickAt;
    int m_nNextCursor = 0;  // the cursor the next click places
    int m_nFreqWheel = 0;
    int m_nLevelWheel = 0;
};
