// The status bar: a message pane and indicator panes, named by an indicator list of
// string numbers (ID_SEPARATOR for the message pane). The window system shows an
// indicator's text only while its key state is on.
#pragma once

#include <vector>

#include "bars/CControlBar.h"
#include "docview/CREATESTRUCT.h"
#include "base/CString.h"

class CStatusBar : public CControlBar {
public:
    DECLARE_DYNAMIC(CStatusBar)

    struct Pane {
        UINT nID;
        CString text;
    };

    CStatusBar() = default;

    // nID 59393 is AFX_IDW_STATUS_BAR, which the View menu's status-bar item names.
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = 59393);
    // One pane per entry, its text from the string table; FALSE when an indicator other
    // than ID_SEPARATOR has no string (the panes are set all the same).
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    int GetCount() const { return static_cast<int>(m_panes.size()); }
    CString GetPaneText(int nIndex) const;
    BOOL SetPaneText(int nIndex, const CString& text);
    const std::vector<Pane>& GetPanes() const { return m_panes; }

private:
    std::vector<Pane> m_panes;
};
