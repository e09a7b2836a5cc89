// Shows a CDialog as a real QDialog built from its dialog template: dialog units are
// turned into pixels through the template font's metrics, radio buttons are grouped
// as the template says, the tab order is the template order and the focus starts on
// the first tab stop. The host is the dialog's CDialogSite while it is open.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QRect>

#include "dialog/CDialogSite.h"
#include "base/AfxResources.h"

class CDialog;
class QButtonGroup;
class QWidget;

class QtDialogHost : public CDialogSite {
public:
    // Pixels per dialog unit come from the font: x px = x du * average char width / 4,
    // y px = y du * font height / 8.
    struct DialogUnits {
        int baseX;  // average character width, pixels
        int baseY;  // character height, pixels
        QRect ToPixels(int x, int y, int cx, int cy) const;
    };

    // The template's font: the named family if installed, else "IPAPGothic" (its usual
    // Linux substitute), else the system's sans font; at the template's point size.
    static QFont ResolveFont(const char* familyName, int points);
    // The dialog's property that holds its template's number.
    static constexpr const char* kTemplateProperty = "dialogTemplate";
    static DialogUnits UnitsOf(const QFont& font);

    QtDialogHost(CDialog& dlg, const DialogTemplateResource& tmpl, QWidget* parent);
    ~QtDialogHost() override;
    QtDialogHost(const QtDialogHost&) = delete;
    QtDialogHost& operator=(const QtDialogHost&) = delete;

    // Runs the dialog modally: exchanges the members in, waits for its end, returns the result.
    int Exec();
    // Shows the dialog without waiting (tests): exchanges the members in and sets the focus.
    void Open();

    QDialog* Dialog() const { return m_pDialog; }
    // The control with number nID (the first, if several share it), or nullptr.
    QWidget* Control(int nID) const;
    // Every control in template order.
    const std::vector<QWidget*>& Controls() const { return m_controls; }
    const DialogUnits& Units() const { return m_units; }
    std::optional<int> Result() const { return m_result; }

    // CDialogSite
    int GetRadioIndex(int nFirstID) const override;
    void SetRadioIndex(int nFirstID, int index) override;
    std::string GetControlText(int nID) const override;
    void SetControlText(int nID, const std::string& text) override;
    int GetSliderPos(int nID) const override;
    void SetSliderPos(int nID, int pos) override;
    void SetControlFocus(int nID) override;
    void EndModal(int nResult) override;

private:
    void Build();
    QWidget* CreateControl(const DialogControlResource& c, QWidget* parent);
    void Start();

    CDialog& m_dlg;
    const DialogTemplateResource& m_tmpl;
    QPointer<QDialog> m_pDialog;
    QFont m_font;
    DialogUnits m_units{};
    std::vector<QWidget*> m_controls;
    std::map<int, QWidget*> m_byId;
    std::map<int, QButtonGroup*> m_radioGroups;  // by the number of the group's first button
    std::optional<int> m_result;
};
