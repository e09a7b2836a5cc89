#include "dialog/CDialog.h"

#include <utility>

#include "dialog/CDataExchange.h"
#include "dialog/CDialogSite.h"

namespace {
CDialog::Runner& CurrentRunner()
{
    static CDialog::Runner runner;
    return runner;
}
} // namespace

// The OK and Cancel buttons send their control numbers as commands.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

int CDialog::DoModal()
{
    Runner& runner = CurrentRunner();
    if (!runner)
        return -1;
    return runner(*this);
}

void CDialog::SetRunner(Runner runner) { CurrentRunner() = std::move(runner); }

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    if (m_pSite == nullptr)
        return FALSE;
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
