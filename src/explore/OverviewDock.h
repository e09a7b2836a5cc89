// The overview pane of the whole file in a dock beside the view: made when first shown,
// and the window grows by it and shrinks back, so the view keeps its size. Its sizer
// keeps the view's picture whole as the window narrows. A double-click on its title floats
// it in a window of its own (docked again by its title's button or a double-click); that,
// and where the floating pane was, are kept for the next start.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class OverviewDockSizer;
class OverviewPane;
class QDockWidget;
class QtMainWindow;

class OverviewDock : public QObject {
public:
    // The settings entries, in the explorer's section: "1" while it floats, and the
    // floating pane's "x y width height".
    static constexpr const char* kFloatingEntry = "OverviewFloating";
    static constexpr const char* kFloatingPlaceEntry = "OverviewFloatingPlace";

    OverviewDock(QtMainWindow& window, QObject* parent);

    // Shows the pane beside the view (or floating), or takes it away.
    void SetShown(bool on);
    // Floats the pane in a window of its own, or docks it again; kept for the next start.
    void SetFloating(bool on);
    bool Floating() const { return m_bFloating; }
    // Shown, or put away for want of room while still wanted.
    bool Wanted() const;
    // The pane; nullptr until it was first shown.
    OverviewPane* Pane() const;
    // The pane shows the view's change, while it is on screen.
    void Follow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Gives the dock its floating or docked state and the features that go with it.
    void ApplyFloating();
    void KeepFloating() const;
    // The window grows from windowWidth by the docked pane so that the view keeps viewWidth.
    void Grow(int windowWidth, int viewWidth);
    QRect FloatingPlace() const;

    QPointer<QtMainWindow> m_pWindow;
    QPointer<QDockWidget> m_pOverviewDock;
    const QObject* m_pWatchedDock = nullptr;  // compared as an object alone
    OverviewDockSizer* m_pOverviewSizer = nullptr;  // a child of the window, with the dock
    QPointer<OverviewPane> m_pOverview;
    int m_nWidthWithoutOverview = 0;
    int m_nBesideView = 0;  // what the window holds beside the view, without the pane
    bool m_bGrown = false;  // the window grew by the docked pane
    bool m_bFloating = false;
    bool m_bPlaced = false;  // floating, and given its place
    bool m_bSyncing = false;
};
