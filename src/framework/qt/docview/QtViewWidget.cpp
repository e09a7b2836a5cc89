/*
 * Draws a view by handing its OnDraw a device context that lasts for one paint event. Widget and
 * view point at each other, and Detach cuts both links, after which only the white background is
 * painted.
 */
#include "qt/docview/QtViewWidget.h"

#include <QPainter>

#include "gdi/CDC.h"
#include "docview/CView.h"
#include "qt/paint/QtPainterSurface.h"

QtViewWidget::QtViewWidget(CView& view, QWidget* parent) : QWidget(parent), m_pView(&view)
{
    // The whole area is painted on every paint; Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

QtViewWidget::~QtViewWidget() { Detach(); }

void QtViewWidget::Detach()
{
    // The view may have another peer by now, which must stay in place.
    if (m_pView != nullptr && m_pView->GetPeer() == this)
        m_pView->SetPeer(nullptr);
    m_pView = nullptr;
}

void QtViewWidget::Invalidate(BOOL) { update(); }

void QtViewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_pView == nullptr)
        return;
    QtPainterSurface surface(painter);
    CDC dc(&surface);
    m_pView->OnDraw(&dc);
}
