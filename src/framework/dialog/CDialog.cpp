/*
 * Runs a dialog through the platform and moves data between members and controls. OnInitDialog
 * fills the controls, OnOK reads them back and OnCancel skips the exchange. UpdateData and
 * EndDialog work only while a site is attached.
 */
#include "dialog/CDialog.h"

#include "base/CPlatform.h"
#include "dialog/CDataExchange.h"
#include "dialog/CDialogSite.h"

// The OK and Cancel buttons send their control numbers as commands.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

int CDialog::DoModal() { return AfxGetPlatform().RunModalDialog(*this); }

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // A refused control leaves the dialog open for another try.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    if (m_pSite == nullptr)
        return FALSE;
    // A new object for each pass, so an earlier failure does not block the next.
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return dx.HasFailed() ? FALSE : TRUE;
}

void CDialog::EndDialog(int nResult)
{
    if (m_pSite != nullptr)
        m_pSite->EndModal(nResult);
}

void CDialog::DoDataExchange(CDataExchange*) {}
