// What a modal dialog on screen offers its dialog object: access to the controls by
// number, focus, and the end of the modal loop. The window system implements it for
// each dialog it shows; tests implement it with a script.
#pragma once

#include <string>

class CDialogSite {
public:
    virtual ~CDialogSite() = default;

    // The radio group whose first button is nFirstID, counted in template order up to
    // the next control that starts a group: index of the checked button, -1 when none.
    virtual int GetRadioIndex(int nFirstID) const = 0;
    // Checks the button at index and clears the others; an index outside the group clears all.
    virtual void SetRadioIndex(int nFirstID, int index) = 0;

    virtual std::string GetControlText(int nID) const = 0;  // UTF-8
    virtual void SetControlText(int nID, const std::string& text) = 0;

    virtual int GetSliderPos(int nID) const = 0;
    // Moves the thumb, kept inside the slider's range.
    virtual void SetSliderPos(int nID, int pos) = 0;

    // Puts the keyboard focus on a control (an edit's text is selected as well).
    virtual void SetControlFocus(int nID) = 0;

    // Closes the dialog; DoModal then returns nResult.
    virtual void EndModal(int nResult) = 0;
};
