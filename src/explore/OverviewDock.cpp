#include "explore/OverviewDock.h"

#include <QDockWidget>
#include <QLayout>

#include "explore/OverviewDockSizer.h"
#include "explore/OverviewPane.h"
#include "export/PictureExport.h"
#include "qt/docview/QtMainWindow.h"
#include "qt/docview/QtViewWidget.h"
#include "res/ExploreTexts.h"
#include "view/SonalyxView.h"

OverviewDock::OverviewDock(QtMainWindow& window, QObject* parent) : QObject(parent), m_pWindow(&window) {}

OverviewPane* OverviewDock::Pane() const { return m_pOverview; }

bool OverviewDock::Wanted() const
{
    return m_pOverviewDock && (m_pOverviewDock->isVisible() || (m_pOverviewSizer != nullptr && m_pOverviewSizer->GivenWay()));
}

void OverviewDock::Follow()
{
    if (m_pOverview && m_pOverviewDock && m_pOverviewDock->isVisible())
        m_pOverview->Follow();
}

void OverviewDock::SetShown(bool on)
{
    if (!m_pWindow)
        return;
    const bool shown = m_pOverviewDock && m_pOverviewDock->isVisible();
    if (!on && m_pOverviewSizer != nullptr)
        m_pOverviewSizer->SetWanted(false);  // put away for want of room, and now not wanted
    if (on == shown)
        return;
    if (!m_pOverviewDock) {
        m_pOverviewDock = new QDockWidget(QString::fromUtf8(texts::kOverviewTitle), m_pWindow);
        m_pOverviewDock->setObjectName(QStringLiteral("OverviewDock"));
        m_pOverviewDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
        // The pane may outlive the explorer while the window is torn down: it asks the window.
        m_pOverview = new OverviewPane(
            [window = m_pWindow] {
                QtViewWidget* widget = window ? window->ViewWidget() : nullptr;
                return widget != nullptr ? dynamic_cast<CSonalyxView*>(widget->View()) : nullptr;
            },
            m_pOverviewDock);
        m_pOverviewDock->setWidget(m_pOverview);
        m_pWindow->addDockWidget(Qt::RightDockWidgetArea, m_pOverviewDock);
        m_pOverviewDock->hide();
        if (QtViewWidget* widget = m_pWindow->ViewWidget())
            m_pOverviewSizer = new OverviewDockSizer(*m_pWindow, *m_pOverviewDock, *widget, exporting::kViewScreenSize.width());
    }
    if (m_pOverviewSizer != nullptr)
        m_pOverviewSizer->SetWanted(on);
    // The window grows by the pane and shrinks back, so the view keeps its size.
    QtViewWidget* widget = m_pWindow->ViewWidget();
    const QSize view = widget != nullptr ? widget->size() : QSize();
    if (on)
        m_nWidthWithoutOverview = m_pWindow->width();
    m_pOverviewDock->setVisible(on);
    if (on) {
        m_pWindow->resize(m_pWindow->width() + OverviewPane::kWidth, m_pWindow->height());
        if (QLayout* layout = m_pWindow->layout(); layout != nullptr && widget != nullptr) {
            layout->activate();
            m_pWindow->resize(m_pWindow->width() + view.width() - widget->width(), m_pWindow->height());
            layout->activate();
        }
        m_pOverview->Follow();
    } else {
        m_pWindow->resize(m_nWidthWithoutOverview, m_pWindow->height());
    }
}
