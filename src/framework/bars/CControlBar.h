// A bar docked along an edge of a frame window. It belongs to the frame from Create
// until it is destroyed, and the frame's View menu shows and hides it by its id.
#pragma once

#include "docview/CWnd.h"

class CFrameWnd;

inline constexpr DWORD CBRS_TOP = 0x2000;     // along the top edge
inline constexpr DWORD CBRS_BOTTOM = 0x8000;  // along the bottom edge, border line on top

class CControlBar : public CWnd {
public:
    DECLARE_DYNAMIC(CControlBar)

    CControlBar() = default;
    ~CControlBar() override;
    CControlBar(const CControlBar&) = delete;
    CControlBar& operator=(const CControlBar&) = delete;

    UINT GetDlgCtrlID() const { return m_nID; }
    DWORD GetStyle() const { return m_dwStyle; }
    BOOL IsVisible() const { return m_bVisible; }
    void SetVisible(BOOL bVisible) { m_bVisible = bVisible; }

protected:
    // Joins the frame pParentWnd; FALSE when the parent is not a frame window.
    BOOL CreateBar(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
    // Tells the frame that the bar changed, so the window system redraws it.
    void NotifyChanged();

private:
    CFrameWnd* m_pDockSite = nullptr;
    DWORD m_dwStyle = 0;
    UINT m_nID = 0;
    BOOL m_bVisible = FALSE;
};
