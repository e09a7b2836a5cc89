// A framework window: a command target that may or may not have a window-system peer.
#pragma once

#include "base/CCmdTarget.h"

class CWndPeer;

class CWnd : public CCmdTarget {
public:
    DECLARE_DYNAMIC(CWnd)

    ~CWnd() override = default;

    // Without a peer (command line, tests) an invalidation is only counted.
    void InvalidateRect(const RECT* lpRect, BOOL bErase = TRUE);

    void SetPeer(CWndPeer* peer) { m_pPeer = peer; }
    CWndPeer* GetPeer() const { return m_pPeer; }
    int GetInvalidateCount() const { return m_nInvalidations; }

private:
    CWndPeer* m_pPeer = nullptr;
    int m_nInvalidations = 0;
};
