#include "dialog/CDataExchange.h"

#include <charconv>
#include <cmath>

#include "base/AfxRes.h"
#include "base/AfxStrings.h"
#include "dialog/AfxMessageBox.h"
#include "dialog/CDialog.h"
#include "dialog/CDialogSite.h"

CDataExchange::CDataExchange(CDialog* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

CDialogSite& CDataExchange::Site() const { return *m_pDlgWnd->GetSite(); }

void CDataExchange::Fail(int nIDC, UINT nIDPrompt)
{
    m_nFailedControl = nIDC;
    AfxMessageBox(AfxLoadString(nIDPrompt));
    // After the message, so that closing the message box does not take the focus back.
    Site().SetControlFocus(nIDC);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    if (pDX->HasFailed())
        return;
    if (pDX->m_bSaveAndValidate)
        value = pDX->Site().GetRadioIndex(nIDC);
    else
        pDX->Site().SetRadioIndex(nIDC, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    if (pDX->HasFailed())
        return;
    if (!pDX->m_bSaveAndValidate) {
        pDX->Site().SetControlText(nIDC, FormatDialogDouble(value));
        return;
    }
    const std::optional<double> parsed = ParseDialogDouble(pDX->Site().GetControlText(nIDC));
    if (!parsed) {
        pDX->Fail(nIDC, AFX_IDP_PARSE_REAL);
        return;
    }
    value = *parsed;
}

void DDX_Slider(CDataExchange* pDX, int nIDC, int& value)
{
    if (pDX->HasFailed())
        return;
    if (pDX->m_bSaveAndValidate)
        value = pDX->Site().GetSliderPos(nIDC);
    else
        pDX->Site().SetSliderPos(nIDC, value);
}

std::string FormatDialogDouble(double value)
{
    // to_chars with a precision formats as printf does in the C locale; the user's
    // locale (which the window system sets) must not turn 96.5 into "96,5".
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    if (ec != std::errc())
        return {};
    return std::string(buf, end);
}

std::optional<double> ParseDialogDouble(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t";
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
    // from_chars takes no plus sign; a user may well type one.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Infinity and NaN are refused: the plot scales coordinates by these ranges.
    if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}
