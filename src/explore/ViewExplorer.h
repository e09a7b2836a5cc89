// The direct use of the view beside its menus and dialogs. It watches the view's window
// and the main window: the arrow, page and digit keys and the wheel change the frame
// position and the window kind; a hovered bin shows its reading; a file dropped on
// the window is loaded as the load command loads it. Every change goes through the
// view, which stores it as the dialogs do and repaints. The right button or the menu
// key opens the view's context menu: peak marks, the comparison of the six windows and
// their figures (each in a window of its own that follows the view), and saving the
// picture or the spectrum as sonalyx-cli writes them, and the overview of the whole
// file in a pane beside the view (off until chosen, then remembered). The hovered
// reading names the file and the frame's place, and follows every change while the
// pointer stays; the view's keys also work in the windows the menu opened; Shift+F10
// opens the menu.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QObject>
#include <QPoint>
#include <QPointer>

#include "analysis/LongAnalysis.h"
#include "explore/ViewContextMenu.h"

class AverageRunner;
class CSonalyxView;
class BackgroundJob;
class BackgroundLoad;
class ComparisonWindow;
class DialogPlacement;
class FiguresWindow;
class MeasurementWindow;
class FollowingWindows;
class OverviewDock;
class OverviewPane;
class QAction;
class QKeyEvent;
class QMenu;
class QtMainWindow;
class QtViewWidget;
class QWheelEvent;

class ViewExplorer : public QObject {
public:
    // Lives as a child of window; the view is read from the window's view widget each time.
    explicit ViewExplorer(QtMainWindow& window);
    ~ViewExplorer() override;

    // The explorer of a main window, or nullptr.
    static ViewExplorer* Of(const QtMainWindow* window);

    // The view, or nullptr once its frame is gone.
    CSonalyxView* View() const;
    QtViewWidget* ViewWidget() const;

    // ---- Context menu ----
    using Item = ViewContextMenu::Item;
    QMenu* ContextMenu() const { return m_pMenu->Menu(); }
    QAction* Action(Item item) const;
    // Greys what needs a signal while none is loaded, then pops the menu up at globalPos.
    void ShowContextMenu(const QPoint& globalPos);
    // The windows the menu opened; nullptr until then.
    ComparisonWindow* Comparison() const;
    FiguresWindow* Figures() const;
    MeasurementWindow* Measurement() const;
    // Marks the strongest tones on the plot, or takes the marks away.
    void SetPeakMarks(bool on);
    // Analyses that channel (by its name: "left", "right", "mid", "side", "3") and keeps
    // the choice in the settings for the next start.
    void SetChannel(const QString& name);
    // A logarithmic frequency axis on the view's plot, the comparison and the overview,
    // or the plain one; kept in the settings for the next start.
    void SetLogFrequency(bool on);
    // The channel submenu's items, as the last ShowContextMenu built them.
    QMenu* ChannelMenu() const { return m_pMenu->ChannelMenu(); }
    void SetHarmonicMarks(bool on);
    void ShowComparison();
    void ShowFigures();
    // The figures of sonalyx-cli measure for what the view shows, beside the plot.
    void ShowMeasurement();
    // Shows the overview pane beside the view, or takes it away; remembered for the next start.
    void SetOverview(bool on);
    // Shows the overview in a window of its own, or docks it beside the view again (it stays
    // shown); remembered for the next start.
    void SetOverviewFloating(bool on);
    // The overview pane; nullptr until it was first shown.
    OverviewPane* Overview() const;
    // The settings entry that remembers it.
    static constexpr const char* kOverviewSection = "Explore";
    static constexpr const char* kOverviewEntry = "Overview";
    // The analysis settings dialog; on OK applies and stores its settings, and averages
    // the span they ask for.
    void ShowAnalysisSettings();
    // Applies settings to the view and averages the span they ask for, unless the view
    // has that average already: off the UI thread, behind a progress dialog with a cancel.
    // The average runs on the window's background job; then hears whether it is there
    // (true too when none was needed). False when an average they ask for was cancelled
    // or failed already.
    bool ApplyAnalysisSettings(const analysis::LongAnalysisSettings& settings, std::function<void(bool ok)> then = {});
    // Averages what the view's settings ask for; false when cancelled or failed already.
    bool RunAverage(std::function<void(bool ok)> then = {});
    bool IsAveraging() const;
    // While an average runs: its progress dialog, else nullptr.
    QWidget* AverageProgressDialog() const;
    // The loads read off the UI thread.
    BackgroundLoad* Loads() const { return m_pLoad; }

    // Wheel notches (angle delta 120 each) move the position by one; finer wheels add up.
    static constexpr int kWheelNotch = 120;
    static constexpr int kPageStep = 10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleKey(QKeyEvent* event);
    bool HandleWheel(QWheelEvent* event);
    bool HandleToolTip(const QPoint& pos, const QPoint& globalPos);
    // The open reading, read again at the same place after the plot changed.
    void RefreshToolTip();
    void ShowContextMenuOnView();
    bool HandleDragEnter(QEvent* event);
    bool HandleDrop(QEvent* event);
    // The view changed what it shows: the windows that follow it show it too.
    void ViewChanged();

    QPointer<QtMainWindow> m_pWindow;
    // The watched objects, for telling them apart only: never followed.
    const QObject* m_pWatchedWindow = nullptr;
    const QObject* m_pWatchedView = nullptr;
    ViewContextMenu* m_pMenu = nullptr;
    FollowingWindows* m_pFollowing = nullptr;
    OverviewDock* m_pOverviewDock = nullptr;
    // Where the explorer's windows open; a child, found by this pointer (the classes carry no meta-object).
    DialogPlacement* m_pPlacement = nullptr;
    // The window's one background job: the loads and the averages.
    BackgroundJob* m_pJob = nullptr;
    BackgroundLoad* m_pLoad = nullptr;
    AverageRunner* m_pAverager = nullptr;
    int m_nWheelRemainder = 0;
    // Where the pointer last asked for a reading, in the view's coordinates.
    QPoint m_hoverPos;
    bool m_bHovering = false;
    bool m_bRefreshQueued = false;
};
