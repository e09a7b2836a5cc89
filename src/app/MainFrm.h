// The main frame window: the view and a status bar along the bottom edge. The tool
// bar is a member like the status bar but is never created, so none appears.
#pragma once

#include "docview/CFrameWnd.h"
#include "bars/CStatusBar.h"
#include "bars/CToolBar.h"

class CMainFrame : public CFrameWnd {
public:
    DECLARE_DYNCREATE(CMainFrame)

    CMainFrame() = default;
    ~CMainFrame() override;

    void AssertValid() const override;
    void Dump() const override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // The status bar's panes: the message pane, then kana, caps, num and scroll lock.
    static const UINT kIndicators[5];

    CStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;

protected:
    // WM_CREATE: the base creates the view, then the status bar joins the frame.
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;

    DECLARE_MESSAGE_MAP()
};
