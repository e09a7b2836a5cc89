// The direct use of the view beside its menus and dialogs. It watches the view's window
// and the main window: the arrow, page and digit keys and the wheel change the frame
// position and the window kind; a hovered bin shows its reading; a file dropped on
// the window is loaded as the load command loads it. Every change goes through the
// view, which stores it as the dialogs do and repaints. The right button or the menu
// key opens the view's context menu: peak marks, the comparison of the six windows and
// their figures (each in a window of its own that follows the view), and saving the
// picture or the spectrum as sonalyx-cli writes them.
#pragma once

#include <QObject>
#include <QPointer>

class CSonalyxView;
class ComparisonWindow;
class FiguresWindow;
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
    enum class Item { PeakMarks, Channel, Comparison, Figures, SavePicture, SaveCsv };
    QMenu* ContextMenu() const { return m_pMenu; }
    QAction* Action(Item item) const;
    // Greys what needs a signal while none is loaded, then pops the menu up at globalPos.
    void ShowContextMenu(const QPoint& globalPos);
    // The windows the menu opened; nullptr until then.
    ComparisonWindow* Comparison() const;
    FiguresWindow* Figures() const;
    // Marks the strongest tones on the plot, or takes the marks away.
    void SetPeakMarks(bool on);
    // Analyses that channel (by its name: "left", "right", "mid", "side", "3") and keeps
    // the choice in the settings for the next start.
    void SetChannel(const QString& name);
    // The channel submenu's items, as the last ShowContextMenu built them.
    QMenu* ChannelMenu() const { return m_pChannelMenu; }
    void ShowComparison();
    void ShowFigures();

    // Wheel notches (angle delta 120 each) move the position by one; finer wheels add up.
    static constexpr int kWheelNotch = 120;
    static constexpr int kPageStep = 10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleKey(QKeyEvent* event);
    bool HandleWheel(QWheelEvent* event);
    bool HandleToolTip(const QPoint& pos, const QPoint& globalPos);
    bool HandleDragEnter(QEvent* event);
    bool HandleDrop(QEvent* event);
    void BuildContextMenu();
    // The view changed what it shows: the windows that follow it show it too.
    void ViewChanged();

    QPointer<QtMainWindow> m_pWindow;
    // The watched objects, for telling them apart only: never followed.
    const QObject* m_pWatchedWindow = nullptr;
    const QObject* m_pWatchedView = nullptr;
    QMenu* m_pMenu = nullptr;
    QAction* m_pPeakMarksAction = nullptr;
    QMenu* m_pChannelMenu = nullptr;
    void FillChannelMenu();
    QAction* m_pComparisonAction = nullptr;
    QAction* m_pFiguresAction = nullptr;
    QAction* m_pSavePictureAction = nullptr;
    QAction* m_pSaveCsvAction = nullptr;
    QPointer<ComparisonWindow> m_pComparison;
    QPointer<FiguresWindow> m_pFigures;
    int m_nWheelRemainder = 0;
};
