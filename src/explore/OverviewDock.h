// The overview pane of the whole file in a dock beside the view: made when first shown,
// and the window grows by it and shrinks back, so the view keeps its size. Its sizer
// keeps the view's picture whole as the window narrows.
#pragma once

#include <QObject>
#include <QPointer>

class OverviewDockSizer;
class OverviewPane;
class QDockWidget;
class QtMainWindow;

class OverviewDock : public QObject {
public:
    OverviewDock(QtMainWindow& window, QObject* parent);

    // Shows the pane beside the view, or takes it away.
    void SetShown(bool on);
    // Shown, or put away for want of room while still wanted.
    bool Wanted() const;
    // The pane; nullptr until it was first shown.
    OverviewPane* Pane() const;
    // The pane shows the view's change, while it is on screen.
    void Follow();

private:
    QPointer<QtMainWindow> m_pWindow;
    QPointer<QDockWidget> m_pOverviewDock;
    OverviewDockSizer* m_pOverviewSizer = nullptr;  // a child of the window, with the dock
    QPointer<OverviewPane> m_pOverview;
    int m_nWidthWithoutOverview = 0;
};
