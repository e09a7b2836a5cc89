// Keeps the view's picture whole while the overview is docked beside it: as the window
// narrows, the pane gives way first, down to its smallest width; narrower still, it is
// put away (the choice to show it stands) and comes back once there is room for both.
#pragma once

#include <QObject>
#include <QPointer>

class QDockWidget;
class QMainWindow;
class QWidget;

class OverviewDockSizer : public QObject {
public:
    // view is the window's central widget; pictureWidth what it must keep.
    OverviewDockSizer(QMainWindow& window, QDockWidget& dock, QWidget& view, int pictureWidth);

    // Whether the user wants the pane: it is shown when there is room, or put away.
    void SetWanted(bool wanted);
    bool Wanted() const { return m_bWanted; }
    // Whether it is put away for want of room.
    bool GivenWay() const { return m_bWanted && m_bGivenWay; }
    // Fits the pane to the window now (also after each resize of the window).
    void Fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QMainWindow> m_pWindow;
    const QObject* m_pWatched;  // the window, compared as an object alone
    QPointer<QDockWidget> m_pDock;
    QPointer<QWidget> m_pView;
    int m_nPictureWidth;
    bool m_bWanted = false;
    bool m_bGivenWay = false;
    bool m_bFitting = false;
    int m_nDockChrome = 0;  // what the dock takes beside the view and its own width (its separator)
};
