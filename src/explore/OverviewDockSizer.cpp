/*
 * Trades width between the central view and the dock each time the window is resized. The event
 * filter lets the window's layout settle first, since Fit works from the widths the widgets have
 * just been given. m_bGivenWay marks a dock that Fit itself hid, so one hidden by other code is
 * not brought back here.
 */
#include "explore/OverviewDockSizer.h"

#include <QDockWidget>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <algorithm>

OverviewDockSizer::OverviewDockSizer(QMainWindow& window, QDockWidget& dock, QWidget& view, int pictureWidth)
    : QObject(&window), m_pWindow(&window), m_pWatched(&window), m_pDock(&dock), m_pView(&view), m_nPictureWidth(pictureWidth)
{
    window.installEventFilter(this);
}

void OverviewDockSizer::SetWanted(bool wanted)
{
    m_bWanted = wanted;
    m_bGivenWay = false;
}

bool OverviewDockSizer::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: while the window is torn down its events come from a QWidget only.
    if (event->type() == QEvent::Resize && watched == m_pWatched && !m_bFitting) {
        // After the window's own layout has taken the new size.
        if (QLayout* layout = m_pWindow->layout())
            layout->activate();
        Fit();
    }
    return false;
}

void OverviewDockSizer::Fit()
{
    if (!m_pWindow || !m_pDock || !m_pView || !m_bWanted)
        return;
    // Docking, hiding or showing can resize the window in turn; the flag keeps eventFilter from
    // entering Fit again.
    m_bFitting = true;
    const int minPane = std::max(m_pDock->minimumSizeHint().width(), m_pDock->minimumWidth());
    if (m_pDock->isVisible()) {
        // Measured while the dock is visible, for use once it is hidden: contents of 1000 with a
        // view of 700 and a dock of 296 leave 4.
        m_nDockChrome = std::max(0, m_pWindow->width() - m_pView->width() - m_pDock->width() -
                                        (m_pWindow->width() - m_pWindow->contentsRect().width()));
        const int shortBy = m_nPictureWidth - m_pView->width();
        if (shortBy > 0) {
            // A view 40 short of its picture takes a pane of 300 down to 260.
            const int paneWidth = m_pDock->width() - shortBy;
            if (paneWidth >= minPane) {
                m_pWindow->resizeDocks({m_pDock.data()}, {paneWidth}, Qt::Horizontal);
            } else {
                m_bGivenWay = true;
                m_pDock->hide();
            }
            if (QLayout* layout = m_pWindow->layout())
                layout->activate();
        }
    } else if (m_bGivenWay) {
        const int room = m_pView->width() - m_nPictureWidth - m_nDockChrome;
        if (room >= minPane) {
            m_bGivenWay = false;
            m_pDock->show();
            m_pWindow->resizeDocks({m_pDock.data()}, {room}, Qt::Horizontal);
            if (QLayout* layout = m_pWindow->layout())
                layout->activate();
        }
    }
    m_bFitting = false;
}
