/*
 * Forwards a frame's window requests to its QtMainWindow. The window is held through a QPointer,
 * which turns null if Qt deletes the window first, so each request tests it and then does nothing
 * or reports nothing.
 */
#include "qt/docview/QtFrameHost.h"

#include "docview/CFrameWnd.h"
#include "docview/CREATESTRUCT.h"
#include "qt/docview/QtViewWidget.h"

QtFrameHost::QtFrameHost(CFrameWnd& frame, UINT nIDResource) : m_pWindow(new QtMainWindow(frame, nIDResource)) {}

QtFrameHost::~QtFrameHost()
{
    // Detach comes first: events that still reach the window before its deferred deletion then
    // find no frame to call.
    if (m_pWindow) {
        m_pWindow->Detach();
        m_pWindow->hide();
        m_pWindow->deleteLater();
    }
}

QtMainWindow* QtFrameHost::WindowOf(const CFrameWnd* frame)
{
    // The cast yields null for a host of another kind as well as for none.
    auto* host = frame != nullptr ? dynamic_cast<QtFrameHost*>(frame->GetHost()) : nullptr;
    return host != nullptr ? host->Window() : nullptr;
}

CWndPeer* QtFrameHost::CreateViewPeer(CView& view) { return m_pWindow ? m_pWindow->CreateViewWidget(view) : nullptr; }

void QtFrameHost::SetWindowText(const CString& text)
{
    if (m_pWindow)
        m_pWindow->setWindowTitle(QString::fromUtf8(text.GetString()));
}

void QtFrameHost::ShowWindow(int nCmdShow)
{
    if (m_pWindow)
        m_pWindow->setVisible(nCmdShow != SW_HIDE);
}

BOOL QtFrameHost::IsWindowVisible() const { return m_pWindow && m_pWindow->isVisible() ? TRUE : FALSE; }

void QtFrameHost::UpdateWindow()
{
    // repaint() draws at once, where update() would wait for the event loop.
    if (m_pWindow && m_pWindow->ViewWidget() != nullptr && m_pWindow->isVisible())
        m_pWindow->ViewWidget()->repaint();
}

void QtFrameHost::RecalcLayout()
{
    if (m_pWindow)
        m_pWindow->SyncControlBars();
}
