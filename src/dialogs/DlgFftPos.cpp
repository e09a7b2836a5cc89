/*
 * Carries a slider position between the dialog's control and m_nPos, which starts at 0, through
 * DoDataExchange.
 */
#include "dialogs/DlgFftPos.h"

#include "dialog/CDataExchange.h"

CDlgFftPos::CDlgFftPos(CWnd* pParent) : CDialog(IDD, pParent)
{
    m_nPos = 0;
}

CDlgFftPos::~CDlgFftPos() = default;

void CDlgFftPos::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Slider(pDX, IDC_SLIDER_FFTPOS, m_nPos);
}

BEGIN_MESSAGE_MAP(CDlgFftPos, CDialog)
END_MESSAGE_MAP()
