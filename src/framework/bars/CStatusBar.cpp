/*
 * Keeps the panes in a vector that SetIndicators rebuilds whole and SetPaneText edits in place.
 * Both call NotifyChanged only after the change is stored. An index outside the current panes
 * reads as empty text and cannot be set.
 */
#include "bars/CStatusBar.h"

#include "base/AfxStrings.h"

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) { return CreateBar(pParentWnd, dwStyle, nID); }

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    if (lpIDArray == nullptr || nIDCount < 0)
        return FALSE;
    BOOL bResult = TRUE;
    m_panes.clear();
    for (int i = 0; i < nIDCount; ++i) {
        Pane pane{lpIDArray[i], CString()};
        // Number 0 needs no string; a failed lookup still adds its pane, so pane indexes match
        // lpIDArray.
        if (pane.nID != 0 && !AfxLoadString(pane.nID, pane.text))
            bResult = FALSE;
        m_panes.push_back(pane);
    }
    NotifyChanged();
    return bResult;
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<std::size_t>(nIndex)].text : CString();
}

BOOL CStatusBar::SetPaneText(int nIndex, const CString& text)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    CString& current = m_panes[static_cast<std::size_t>(nIndex)].text;
    if (current == text)
        return TRUE;
    current = text;
    NotifyChanged();
    return TRUE;
}
