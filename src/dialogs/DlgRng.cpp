/*
 * Carries two numbers between the edit boxes and their members, both 0 until the caller sets them,
 * through DoDataExchange.
 */
#include "dialogs/DlgRng.h"

#include "dialog/CDataExchange.h"

CDlgRng::CDlgRng(CWnd* pParent) : CDialog(IDD, pParent)
{
    m_dFreqAxisMax = 0.0;
    m_dSpecMax = 0.0;
}

CDlgRng::~CDlgRng() = default;

void CDlgRng::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EDIT_FREQMAX, m_dFreqAxisMax);
    DDX_Text(pDX, IDC_EDIT_DBMAX, m_dSpecMax);
}

BEGIN_MESSAGE_MAP(CDlgRng, CDialog)
END_MESSAGE_MAP()
