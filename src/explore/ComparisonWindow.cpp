/*
 * Draws a comparison scene rebuilt from the current view on every paint. The view is asked for
 * each time, so no pointer to it is kept between paints.
 */
#include "explore/ComparisonWindow.h"

#include <utility>

#include <QPainter>

#include "gdi/CDC.h"
#include "qt/paint/QtPainterSurface.h"
#include "res/ExploreTexts.h"
#include "view/ComparisonSceneOf.h"
#include "view/SonalyxView.h"

ComparisonWindow::ComparisonWindow(std::function<CSonalyxView*()> source, QWidget* parent)
    : QWidget(parent, Qt::Window), m_source(std::move(source))
{
    setWindowTitle(QString::fromUtf8(texts::kComparisonTitle));
    // Qt then skips erasing the background, so paintEvent must fill the whole rectangle itself,
    // even with no view to draw.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(kWidth, kHeight);
}

void ComparisonWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const CSonalyxView* view = m_source ? m_source() : nullptr;
    if (view == nullptr)
        return;
    m_scene = ComparisonSceneOf(*view);
    QtPainterSurface surface(painter);
    CDC dc(&surface);
    m_comparison.Draw(&dc, m_scene);
}
