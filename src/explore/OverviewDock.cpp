#include "explore/OverviewDock.h"

#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include "docview/CSettingsStore.h"
#include "docview/CWinApp.h"
#include "explore/OverviewDockSizer.h"
#include "explore/OverviewPane.h"
#include "export/PictureExport.h"
#include "qt/docview/QtMainWindow.h"
#include "qt/docview/QtViewWidget.h"
#include "explore/ViewExplorer.h"
#include "res/ExploreTexts.h"
#include "view/SonalyxView.h"

OverviewDock::OverviewDock(QtMainWindow& window, QObject* parent) : QObject(parent), m_pWindow(&window)
{
    if (CWinApp* app = AfxGetApp())
        m_bFloating = app->GetSettingsStore().GetString(ViewExplorer::kOverviewSection, kFloatingEntry, "0") == CString("1");
}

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
    if (!on && !shown)
        m_bGrown = false;  // put away already: the window has no room of it to give back
    if (on == shown)
        return;
    if (!m_pOverviewDock) {
        m_pOverviewDock = new QDockWidget(QString::fromUtf8(texts::kOverviewTitle), m_pWindow);
        m_pOverviewDock->setObjectName(QStringLiteral("OverviewDock"));
        m_pOverviewDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
        m_pOverviewDock->setAllowedAreas(Qt::RightDockWidgetArea);
        m_pOverviewDock->installEventFilter(this);
        m_pWatchedDock = m_pOverviewDock;
        // Docked again by the user (the title's button, a double-click): kept, and the
        // window makes room for it as when it was shown docked.
        connect(m_pOverviewDock, &QDockWidget::topLevelChanged, this, [this](bool floating) {
            if (m_bSyncing || floating || !m_bFloating)
                return;
            m_bFloating = false;
            KeepFloating();
            ApplyFloating();
            // The view's width before the pane took its share.
            const int before = m_pWindow ? m_pWindow->width() : 0;
            const int keep = before - m_nBesideView;
            QTimer::singleShot(0, this, [this, before, keep] {
                if (!m_pWindow || !m_pOverviewDock || m_pOverviewDock->isFloating() || m_bFloating)
                    return;
                Grow(before, keep);
                // Only now: narrowed by the pane meanwhile, the view would have put it away.
                if (m_pOverviewSizer != nullptr)
                    m_pOverviewSizer->SetWanted(true);
            });
        });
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
        m_pOverviewSizer->SetWanted(on && !m_bFloating);  // a floating pane takes no room from the view
    ApplyFloating();
    // The window grows by the docked pane and shrinks back, so the view keeps its size.
    QtViewWidget* widget = m_pWindow->ViewWidget();
    const QSize view = widget != nullptr ? widget->size() : QSize();
    const int before = m_pWindow->width();
    if (on && widget != nullptr)
        m_nBesideView = before - view.width();  // the pane is not in the window yet
    m_pOverviewDock->setVisible(on);
    if (on) {
        if (!m_bFloating)
            Grow(before, view.width());
        m_pOverview->Follow();
    } else if (m_bGrown) {
        m_bGrown = false;
        m_pWindow->resize(m_nWidthWithoutOverview, m_pWindow->height());
    }
}

void OverviewDock::Grow(int windowWidth, int viewWidth)
{
    m_bGrown = true;
    m_nWidthWithoutOverview = windowWidth;
    m_pWindow->resize(m_pWindow->width() + OverviewPane::kWidth, m_pWindow->height());
    QtViewWidget* widget = m_pWindow->ViewWidget();
    if (QLayout* layout = m_pWindow->layout(); layout != nullptr && widget != nullptr) {
        layout->activate();
        m_pWindow->resize(m_pWindow->width() + viewWidth - widget->width(), m_pWindow->height());
        layout->activate();
    }
}

void OverviewDock::SetFloating(bool on)
{
    if (on == m_bFloating)
        return;
    const bool wanted = Wanted();
    if (wanted)
        SetShown(false);  // docked, the window gives the pane's room back
    m_bFloating = on;
    KeepFloating();
    if (wanted)
        SetShown(true);
}

void OverviewDock::ApplyFloating()
{
    m_bSyncing = true;
    m_pOverviewDock->setFeatures(m_bFloating ? QDockWidget::DockWidgetFloatable : QDockWidget::NoDockWidgetFeatures);
    if (m_pOverviewDock->isFloating() != m_bFloating)
        m_pOverviewDock->setFloating(m_bFloating);
    if (m_bFloating && !m_bPlaced)
        m_pOverviewDock->setGeometry(FloatingPlace());
    m_bPlaced = m_bFloating;  // floated again, it goes back where it floated last
    m_bSyncing = false;
}

QRect OverviewDock::FloatingPlace() const
{
    // Where it was last, if that is on a screen still; else beside the window, as tall as the view.
    if (CWinApp* app = AfxGetApp()) {
        const QStringList parts = QString::fromUtf8(
            app->GetSettingsStore().GetString(ViewExplorer::kOverviewSection, kFloatingPlaceEntry, "").GetString()).split(' ');
        bool ok = parts.size() == 4;
        int v[4] = {};
        for (int i = 0; ok && i < 4; ++i)
            v[i] = parts[i].toInt(&ok);
        const QRect place(v[0], v[1], v[2], v[3]);
        if (ok && place.width() > 0 && place.height() > 0)
            for (const QScreen* screen : QGuiApplication::screens())
                if (screen->availableGeometry().intersects(place))
                    return place;
    }
    const QtViewWidget* widget = m_pWindow->ViewWidget();
    const int height = widget != nullptr ? widget->height() : m_pWindow->height();
    return QRect(m_pWindow->frameGeometry().right() + 1, m_pWindow->geometry().top(), OverviewPane::kWidth, height);
}

void OverviewDock::KeepFloating() const
{
    if (CWinApp* app = AfxGetApp())
        app->GetSettingsStore().WriteString(ViewExplorer::kOverviewSection, kFloatingEntry, m_bFloating ? "1" : "0");
}

bool OverviewDock::eventFilter(QObject* watched, QEvent* event)
{
    // The type first, then the dock as an object alone: it may be half torn down.
    const QEvent::Type type = event->type();
    // A double-click on the docked pane's title floats it, as it docks a floating one again.
    if (type == QEvent::MouseButtonDblClick && watched == m_pWatchedDock && m_pOverviewDock && m_pOverview &&
        !m_pOverviewDock->isFloating() &&
        static_cast<QMouseEvent*>(event)->position().y() < m_pOverview->geometry().top()) {
        QTimer::singleShot(0, this, [this] { SetFloating(true); });
        return true;
    }
    if ((type == QEvent::Move || type == QEvent::Resize) && watched == m_pWatchedDock && !m_bSyncing && m_pOverviewDock &&
        m_pOverviewDock->isFloating() && m_pOverviewDock->isVisible()) {
        const QRect place = m_pOverviewDock->geometry();
        if (CWinApp* app = AfxGetApp())
            app->GetSettingsStore().WriteString(ViewExplorer::kOverviewSection, kFloatingPlaceEntry,
                                                QStringLiteral("%1 %2 %3 %4")
                                                    .arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height())
                                                    .toUtf8().constData());
    }
    return false;
}
