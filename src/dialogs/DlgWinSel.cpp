/*
 * Carries the checked window button's index, counted from IDC_WIN_RECT, to and from m_nWinSel,
 * which starts unselected.
 */
#include "dialogs/DlgWinSel.h"

#include "dialog/CDataExchange.h"

CDlgWinSel::CDlgWinSel(CWnd* pParent) : CDialog(IDD, pParent)
{
    m_nWinSel = -1;
}

CDlgWinSel::~CDlgWinSel() = default;

void CDlgWinSel::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_WIN_RECT, m_nWinSel);
}

BEGIN_MESSAGE_MAP(CDlgWinSel, CDialog)
END_MESSAGE_MAP()
