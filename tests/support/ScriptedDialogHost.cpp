/*
 * Stands in for a window system: the site holds the state of a dialog's controls in maps keyed by
 * control number, and the host runs a dialog against such a site. The host's constructor hooks Run
 * into its platform, and Run builds a new site for each dialog, attaches it, initialises the
 * dialog and calls the script once. EndModal only stores a result, which Run reads after the
 * script has returned. Asking for a control that the maps or the template lack throws
 * std::out_of_range.
 */
#include "support/ScriptedDialogHost.h"

#include <algorithm>
#include <stdexcept>


namespace test {

ScriptedDialogSite::ScriptedDialogSite(const DialogTemplateResource& tmpl) : m_tmpl(tmpl)
{
    for (const DialogControlResource& c : tmpl.controls) {
        if (c.kind == DialogControlKind::AutoRadioButton)
            m_checked[c.nID] = false;
        else if (c.kind == DialogControlKind::Edit)
            m_texts[c.nID] = c.text;
        else if (c.kind == DialogControlKind::Trackbar)
            m_sliderPos[c.nID] = 0;
    }
    // The first tab stop in template order takes the focus; without one m_nFocus stays 0.
    for (const DialogControlResource& c : tmpl.controls)
        if (c.flags & kCtlTabStop) {
            m_nFocus = c.nID;
            break;
        }
}

const DialogControlResource& ScriptedDialogSite::Control(int nID) const
{
    for (const DialogControlResource& c : m_tmpl.controls)
        if (c.nID == nID)
            return c;
    throw std::out_of_range("no control " + std::to_string(nID));
}

std::vector<int> ScriptedDialogSite::RadioGroup(int nFirstID) const
{
    std::vector<int> ids;
    bool inGroup = false;
    for (const DialogControlResource& c : m_tmpl.controls) {
        // The inGroup test keeps the first control's own group flag from ending the group. With
        // radio buttons 10, 11 and 12 and the next group flag on 13, the result is 10, 11, 12.
        if (inGroup && (c.flags & kCtlGroup))
            break;
        if (c.nID == nFirstID)
            inGroup = true;
        if (inGroup && c.kind == DialogControlKind::AutoRadioButton)
            ids.push_back(c.nID);
    }
    if (ids.empty())
        throw std::out_of_range("no radio group at " + std::to_string(nFirstID));
    return ids;
}

int ScriptedDialogSite::GetRadioIndex(int nFirstID) const
{
    const std::vector<int> ids = RadioGroup(nFirstID);
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (m_checked.at(ids[i]))
            return static_cast<int>(i);
    return -1;
}

void ScriptedDialogSite::SetRadioIndex(int nFirstID, int index)
{
    const std::vector<int> ids = RadioGroup(nFirstID);
    // An index that matches no button, such as -1, leaves the whole group unchecked, and
    // GetRadioIndex then returns -1.
    for (std::size_t i = 0; i < ids.size(); ++i)
        m_checked[ids[i]] = static_cast<int>(i) == index;
}

void ScriptedDialogSite::ClickRadio(int nID)
{
    // An automatic radio button unchecks the others of its group.
    int first = 0;
    // Remembers the last radio button with a group flag up to and including nID, which is the
    // start of the group that nID belongs to.
    for (const DialogControlResource& c : m_tmpl.controls) {
        if (c.kind == DialogControlKind::AutoRadioButton && (c.flags & kCtlGroup))
            first = c.nID;
        if (c.nID == nID)
            break;
    }
    const std::vector<int> ids = RadioGroup(first);
    SetRadioIndex(first, static_cast<int>(std::find(ids.begin(), ids.end(), nID) - ids.begin()));
    m_nFocus = nID;
}

bool ScriptedDialogSite::IsChecked(int nID) const { return m_checked.at(nID); }

std::string ScriptedDialogSite::GetControlText(int nID) const { return m_texts.at(nID); }

void ScriptedDialogSite::SetControlText(int nID, const std::string& text)
{
    Control(nID);
    m_texts.at(nID) = text;
}

int ScriptedDialogSite::GetSliderPos(int nID) const { return m_sliderPos.at(nID); }

void ScriptedDialogSite::SetSliderPos(int nID, int pos)
{
    // The slider's range is never set, so it keeps the default 0..100.
    m_sliderPos.at(nID) = std::clamp(pos, 0, 100);
}

void ScriptedDialogSite::SetControlFocus(int nID)
{
    Control(nID);
    m_nFocus = nID;
}

void ScriptedDialogSite::EndModal(int nResult) { m_result = nResult; }

ScriptedDialogHost::ScriptedDialogHost()
{
    m_platform.modalDialog = [this](CDialog& dlg) { return Run(dlg); };
    m_app.SetPlatform(&m_platform);
}

ScriptedDialogHost::~ScriptedDialogHost() = default;

int ScriptedDialogHost::Run(CDialog& dlg)
{
    // A dialog without a template returns -1 before it is counted, and the script does not run.
    const DialogTemplateResource* tmpl = FindDialogTemplate(dlg.GetTemplateID());
    if (tmpl == nullptr)
        return -1;
    ++m_nOpened;
    ScriptedDialogSite site(*tmpl);
    // The site has to be attached before OnInitDialog, which fills the controls through it.
    dlg.AttachSite(&site);
    dlg.OnInitDialog();
    if (m_script)
        m_script(dlg, site);
    // The site is a local of this call, so the dialog must let go of it before the return.
    dlg.AttachSite(nullptr);
    return site.Result().value_or(kStillOpen);
}

} // namespace test
