// Runs modal dialogs without a window system: each DoModal builds controls from the
// dialog's template, exchanges the members in, then hands the dialog to a script
// that plays the user (reads and changes controls, presses buttons).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dialog/CDialog.h"
#include "dialog/CDialogSite.h"
#include "docview/CWinApp.h"
#include "support/FakePlatform.h"
#include "base/CString.h"
#include "res/ResourceTables.h"

namespace test {

class ScriptedDialogSite : public CDialogSite {
public:
    explicit ScriptedDialogSite(const DialogTemplateResource& tmpl);

    int GetRadioIndex(int nFirstID) const override;
    void SetRadioIndex(int nFirstID, int index) override;
    std::string GetControlText(int nID) const override;
    void SetControlText(int nID, const std::string& text) override;
    int GetSliderPos(int nID) const override;
    void SetSliderPos(int nID, int pos) override;
    void SetControlFocus(int nID) override;
    void EndModal(int nResult) override;

    // The user's side: what a click or typing does to the controls.
    void ClickRadio(int nID);
    void Type(int nID, const std::string& text) { SetControlText(nID, text); }
    void DragSlider(int nID, int pos) { SetSliderPos(nID, pos); }
    bool IsChecked(int nID) const;

    int FocusedControl() const { return m_nFocus; }
    std::optional<int> Result() const { return m_result; }

private:
    // Radio buttons of the group that starts at nFirstID, in template order.
    std::vector<int> RadioGroup(int nFirstID) const;
    const DialogControlResource& Control(int nID) const;

    const DialogTemplateResource& m_tmpl;
    std::map<int, bool> m_checked;
    std::map<int, std::string> m_texts;
    std::map<int, int> m_sliderPos;
    int m_nFocus = 0;
    std::optional<int> m_result;
};

// For its lifetime the modal dialogs of the current application, through a fake
// platform of its own; records the messages shown.
class ScriptedDialogHost {
public:
    // Plays the user while the dialog is open; the dialog ends when the script presses OK
    // or Cancel and the dialog accepts it.
    using Script = std::function<void(CDialog& dlg, ScriptedDialogSite& site)>;

    ScriptedDialogHost();
    ~ScriptedDialogHost();
    ScriptedDialogHost(const ScriptedDialogHost&) = delete;
    ScriptedDialogHost& operator=(const ScriptedDialogHost&) = delete;

    void SetScript(Script script) { m_script = std::move(script); }
    int Opened() const { return m_nOpened; }
    std::vector<CString> Messages() const { return {m_platform.messages.begin(), m_platform.messages.end()}; }

    // Presses a push button: the dialog takes it as the command of the button's number.
    static void Press(CDialog& dlg, int nID) { dlg.OnCmdMsg(static_cast<UINT>(nID)); }

    // A script that ended without closing the dialog makes DoModal return this.
    static constexpr int kStillOpen = -100;

private:
    int Run(CDialog& dlg);

    Script m_script;
    int m_nOpened = 0;
    FakePlatform m_platform;
    CWinApp m_app;  // the newest application: its platform is the one of every dialog
};

} // namespace test
