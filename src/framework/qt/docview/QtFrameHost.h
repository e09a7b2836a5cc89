// A frame's host on Qt: owns the frame's QtMainWindow and passes the frame's requests
// on to it. Destroying the host detaches and closes the window; Qt deletes it once
// control is back in the event loop, since the request may come from the window's
// own event handler.
#pragma once

#include <QPointer>

#include "docview/CFrameWndHost.h"
#include "qt/docview/QtMainWindow.h"

class CFrameWnd;

class QtFrameHost : public CFrameWndHost {
public:
    QtFrameHost(CFrameWnd& frame, UINT nIDResource);
    ~QtFrameHost() override;
    QtFrameHost(const QtFrameHost&) = delete;
    QtFrameHost& operator=(const QtFrameHost&) = delete;

    QtMainWindow* Window() const { return m_pWindow; }
    // The window of a frame created on Qt, or nullptr.
    static QtMainWindow* WindowOf(const CFrameWnd* frame);

    CWndPeer* CreateViewPeer(CView& view) override;
    void SetWindowText(const CString& text) override;
    void ShowWindow(int nCmdShow) override;
    BOOL IsWindowVisible() const override;
    void UpdateWindow() override;
    void RecalcLayout() override;

private:
    QPointer<QtMainWindow> m_pWindow;
};
