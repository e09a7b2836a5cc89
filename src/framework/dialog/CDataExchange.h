// One pass of data exchange between a dialog's members and its controls, and the
// exchange routines for the kinds of control the program's dialogs use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/AfxTypes.h"

class CDialog;
class CDialogSite;

class CDataExchange {
public:
    CDataExchange(CDialog* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;  // TRUE: controls → members
    CDialog* m_pDlgWnd;

    CDialogSite& Site() const;
    // Refuses the control's content: shows string nIDPrompt, focuses the control and stops the pass.
    void Fail(int nIDC, UINT nIDPrompt);
    bool HasFailed() const { return m_nFailedControl.has_value(); }

private:
    std::optional<int> m_nFailedControl;
};

// Radio group starting at nIDC: the index of the checked button, -1 when none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
// Edit holding a number; a text that is not a number is refused and the dialog stays open.
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
// Slider thumb position (range 0..100 unless the slider's range was set).
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);

// How an edit shows a double: "%.15g" in the C locale, whatever the user's locale.
std::string FormatDialogDouble(double value);
// A finite number written in the C locale, the whole text, blanks around it allowed;
// nullopt for anything else.
std::optional<double> ParseDialogDouble(std::string_view text);
