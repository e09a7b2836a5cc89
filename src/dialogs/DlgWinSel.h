// The window-function dialog: six radio buttons in the order of the window kinds.
#pragma once

#include "dialog/CDialog.h"
#include "res/resource.h"

class CDlgWinSel : public CDialog {
public:
    enum { IDD = IDD_DLG_WINSEL };

    explicit CDlgWinSel(CWnd* pParent = nullptr);
    ~CDlgWinSel() override;

    int m_nWinSel;  // index of the checked window button = window kind 0..5; -1 none

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};
