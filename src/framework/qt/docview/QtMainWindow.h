// The top-level window of a frame: the menu bar and keyboard shortcuts built from the
// frame's resource (menu and accelerator table), the view's window in the middle and
// the frame's status bar along the bottom. Menu items and keys run the frame's
// commands; a command that nothing handles is greyed in the menu and its key does
// nothing. The window belongs to its QtFrameHost, which detaches it when the frame goes.
#pragma once

#include <vector>

#include <QKeySequence>
#include <QMainWindow>

#include "base/AfxTypes.h"
#include "base/AfxResources.h"

class CFrameWnd;
class CView;
class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QtViewWidget;

class QtMainWindow : public QMainWindow {
public:
    QtMainWindow(CFrameWnd& frame, UINT nIDResource);
    ~QtMainWindow() override;

    // The frame is going away: nothing calls it from now on.
    void Detach();
    CFrameWnd* Frame() const { return m_pFrame; }

    QtViewWidget* CreateViewWidget(CView& view);
    QtViewWidget* ViewWidget() const { return m_pViewWidget; }

    // Brings the status bar in line with the frame's: panes, texts, shown or hidden.
    void SyncControlBars();
    // Shows each indicator pane's text while its key state is on.
    void UpdateKeyIndicators();
    // Greys the items nothing handles and marks the checked ones, as before a menu opens.
    void UpdateCommandStates();

    // Runs command nID as its menu item or key does: only when something handles it.
    void RunCommand(UINT nID);

    // The menu item of command nID (the first, if several), or nullptr.
    QAction* MenuAction(UINT nID) const;
    // The status bar's panes in indicator order; empty while the frame has no status bar.
    const std::vector<QLabel*>& Panes() const { return m_panes; }
    QLabel* Pane(UINT nIndicatorID) const;

    static QKeySequence KeySequenceOf(const AcceleratorResource& accel);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus(const MenuResource& menu);
    void BuildShortcuts(UINT nIDResource);
    // Makes the status bar if there is none yet and drops its panes.
    void BuildStatusBar();

    CFrameWnd* m_pFrame;
    QtViewWidget* m_pViewWidget = nullptr;
    QStatusBar* m_pStatusBar = nullptr;  // the frame's status bar, once it has one
    std::vector<QAction*> m_actions;
    std::vector<QLabel*> m_panes;
    std::vector<UINT> m_paneIDs;
    std::vector<QString> m_paneTexts;  // indicator texts as the string table gives them
};
