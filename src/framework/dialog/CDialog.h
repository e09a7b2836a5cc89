// A modal dialog built from a dialog template, with data exchange between its
// members and its controls. The platform shows it; without a window system, DoModal
// answers -1 (the dialog could not be created).
#pragma once

#include <functional>

#include "base/AfxTypes.h"
#include "docview/CWnd.h"

class CDataExchange;
class CDialogSite;

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override = default;

    // Shows the dialog and waits until it ends: IDOK, IDCANCEL or -1.
    virtual int DoModal();

    // Called by the window system once the controls exist: fills them from the
    // members. TRUE leaves the focus on the first tab stop.
    virtual BOOL OnInitDialog();
    // OK: takes the controls into the members; ends with IDOK only if all of them were taken.
    virtual void OnOK();
    // Cancel, Esc or the close box: ends with IDCANCEL, exchanging nothing.
    virtual void OnCancel();

    // TRUE: controls → members (refusing bad input); FALSE: members → controls.
    // FALSE when a control was refused or no dialog is on screen.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    void EndDialog(int nResult);

    UINT GetTemplateID() const { return m_nIDTemplate; }
    CWnd* GetParentWnd() const { return m_pParentWnd; }

    // The window system attaches the dialog on screen while DoModal runs.
    void AttachSite(CDialogSite* site) { m_pSite = site; }
    CDialogSite* GetSite() const { return m_pSite; }

    // The window system tells the dialog when the user changes a control while it is
    // open (a slider's thumb moves). Nothing listens by default; the command that opened
    // the dialog may, to show the new value before OK.
    using ChangeHandler = std::function<void(int nID)>;
    void SetChangeHandler(ChangeHandler handler) { m_onChange = std::move(handler); }
    void OnControlChanged(int nID)
    {
        if (m_onChange)
            m_onChange(nID);
    }

protected:
    virtual void DoDataExchange(CDataExchange* pDX);

    DECLARE_MESSAGE_MAP()

private:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    CDialogSite* m_pSite = nullptr;
    ChangeHandler m_onChange;
};
