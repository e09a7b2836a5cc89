#include "framework/CWnd.h"

#include "framework/CWndPeer.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

void CWnd::InvalidateRect(const RECT* /*lpRect: always the whole client area here*/, BOOL bErase)
{
    ++m_nInvalidations;
    if (m_pPeer != nullptr)
        m_pPeer->Invalidate(bErase);
}
