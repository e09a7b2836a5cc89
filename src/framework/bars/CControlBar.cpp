/*
 * Ties a bar to one frame window: creation registers it there, a change asks for a new layout, and
 * destruction removes it so that the frame keeps no dangling pointer.
 */
#include "bars/CControlBar.h"

#include "docview/CFrameWnd.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

CControlBar::~CControlBar()
{
    if (m_pDockSite != nullptr)
        m_pDockSite->RemoveControlBar(this);
}

BOOL CControlBar::CreateBar(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    auto* frame = dynamic_cast<CFrameWnd*>(pParentWnd);
    // A bar that already has a frame is refused and keeps its state.
    if (frame == nullptr || m_pDockSite != nullptr)
        return FALSE;
    m_dwStyle = dwStyle;
    m_nID = nID;
    m_bVisible = (dwStyle & WS_VISIBLE) != 0 ? TRUE : FALSE;
    m_pDockSite = frame;
    frame->AddControlBar(this);
    return TRUE;
}

void CControlBar::NotifyChanged()
{
    if (m_pDockSite != nullptr)
        m_pDockSite->RecalcLayout();
}
