// The window of a view: erases to the window colour and paints through the view's
// OnDraw on a QPainter surface. It is the view's peer, so InvalidateRect repaints it.
#pragma once

#include <QWidget>

#include "docview/CWndPeer.h"

class CView;

class QtViewWidget : public QWidget, public CWndPeer {
public:
    QtViewWidget(CView& view, QWidget* parent);
    ~QtViewWidget() override;

    // The view is going away: paint nothing from now on.
    void Detach();
    CView* View() const { return m_pView; }

    void Invalidate(BOOL bErase) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CView* m_pView;
};
