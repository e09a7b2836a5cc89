// What a window system does for a frame window that it shows on screen: the top-level
// window with the menu and shortcuts of the frame's resource, the view's window and
// the control bars. The frame owns its host; destroying the host closes the window.
#pragma once

#include "base/AfxTypes.h"
#include "base/CString.h"

class CView;
class CWndPeer;

class CFrameWndHost {
public:
    virtual ~CFrameWndHost() = default;

    // The window of the frame's view, owned by the host.
    virtual CWndPeer* CreateViewPeer(CView& view) = 0;
    virtual void SetWindowText(const CString& text) = 0;
    virtual void ShowWindow(int nCmdShow) = 0;
    virtual BOOL IsWindowVisible() const = 0;
    // Paints whatever is invalid now rather than later.
    virtual void UpdateWindow() = 0;
    // The control bars changed: created, shown, hidden, or a pane's text.
    virtual void RecalcLayout() = 0;
};
