#include "docview/CWnd.h"

#include "docview/CWndPeer.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

void CWnd::InvalidateRect(const RECT* /*lpRect: always the whole client area here*/, BOOL bErase)
{
    ++m_nInvalidations;
    if (m_pPeer != nullptr)
        m_pPeer->Invalidate(bErase);
}
