/*
 * Follows values between the settings dialogs and the view: text to number and back, a dialog
 * showing what the view holds, and OK or Cancel deciding whether the edits return. A scripted host
 * takes the place of the window system. A test stores a lambda that acts as the user, and the view
 * command called next opens the dialog and runs that lambda before it returns. The view's
 * invalidate count tells whether a command took effect. The closing tests run the commands with no
 * host at all and through the view's command map.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "view/SonalyxDoc.h"
#include "dialogs/DlgFftPos.h"
#include "dialogs/DlgRng.h"
#include "dialogs/DlgWinSel.h"
#include "dialog/CDataExchange.h"
#include "support/CommaLocale.h"
#include "support/ScriptedDialogHost.h"
#include "view/SonalyxView.h"

namespace {

using test::ScriptedDialogHost;
using test::ScriptedDialogSite;

TEST(DialogNumbers, ParseAcceptsWholeNumbersOnly)
{
    struct Row {
        const char* text;
        bool ok;
        double value;
    };
    // Blanks around the number are dropped, and the rest has to be a number to its last character.
    // Hexadecimal, inf and nan, which strtod would take, are refused, as are full-width digits and
    // a value too large for a double.
    const Row rows[] = {
        {"96.5", true, 96.5},   {"0", true, 0.0},       {"-30", true, -30.0},  {"  160 ", true, 160.0},
        {"\t44100", true, 44100.0}, {"+5", true, 5.0},  {"1e3", true, 1000.0}, {".5", true, 0.5},
        {"5.", true, 5.0},      {"-0", true, -0.0},     {"", false, 0},        {"   ", false, 0},
        {"abc", false, 0},      {"12abc", false, 0},    {"1 2", false, 0},     {"1,5", false, 0},
        {"0x10", false, 0},     {"--1", false, 0},      {"+-1", false, 0},     {"+", false, 0},
        {"-", false, 0},        {"inf", false, 0},      {"nan", false, 0},     {"1e999", false, 0},
        {"９６", false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const auto parsed = ParseDialogDouble(r.text);
        // Asserted, because the value is read only if there is one.
        ASSERT_EQ(parsed.has_value(), r.ok);
        if (r.ok) {
            EXPECT_EQ(*parsed, r.value);
            // -0.0 equals 0.0 in the comparison above, so the sign is checked separately.
            EXPECT_EQ(std::signbit(*parsed), std::signbit(r.value));
        }
    }
}

TEST(DialogNumbers, FormatAsPercentPoint15g)
{
    struct Row {
        double value;
        const char* text;
    };
    // Fifteen significant digits without trailing zeros: a third becomes fifteen threes.
    // 123456789012345678 has eighteen digits, so it changes to exponent form and is rounded to
    // 1.23456789012346e+17.
    const Row rows[] = {
        {44100.0, "44100"}, {160.0, "160"}, {96.5, "96.5"}, {0.0, "0"}, {-30.0, "-30"},
        {0.1, "0.1"}, {1.0 / 3.0, "0.333333333333333"}, {1e20, "1e+20"}, {123456789012345678.0, "1.23456789012346e+17"},
        {1e-5, "1e-05"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(FormatDialogDouble(r.value), r.text);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", r.value);
        // A second check against the C library. It holds while the numeric locale writes a decimal
        // point, unlike in the next test.
        EXPECT_EQ(FormatDialogDouble(r.value), buf);
    }
}

TEST(DialogNumbers, UserLocaleDoesNotChangeTheForm)
{
    // The window system runs with the user's locale, here one with a decimal comma.
    const test::ScopedCommaNumeric comma;
    // Without a usable comma locale the test stops here with the reason; otherwise it could pass
    // without having tested anything.
    ASSERT_TRUE(comma.ok()) << test::CommaLocale::why();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.15g", 96.5);
    EXPECT_STREQ(buf, "96,5");  // what a printf-based form would show
    EXPECT_EQ(FormatDialogDouble(96.5), "96.5");
    // The point is kept in both directions, and a comma is refused even where the locale uses one.
    EXPECT_EQ(ParseDialogDouble("96.5"), 96.5);
    EXPECT_FALSE(ParseDialogDouble("96,5").has_value());
}

class SettingsCommands : public ::testing::Test {
protected:
    int Invalidations() const { return view.GetInvalidateCount(); }

    // The view is never given the host: dialogs find it because it exists. Declared first, it is
    // also destroyed last, after the view.
    ScriptedDialogHost host;
    CSonalyxView view;
};

TEST_F(SettingsCommands, WindowDialogShowsKindAndStoresTheChoiceOnOk)
{
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(kind);
        view.m_nWinType = kind;
        // Never equal to kind, so each round makes a real change: 0 chooses 4, and 3 chooses 1.
        const int chosen = (kind + 4) % 6;
        const int before = Invalidations();
        host.SetScript([&](CDialog& dlg, ScriptedDialogSite& site) {
            EXPECT_EQ(site.GetRadioIndex(IDC_WIN_RECT), kind);
            EXPECT_EQ(site.FocusedControl(), IDOK);
            // Adding the kind to the first button's id works only while the six ids are
            // consecutive and in the order of the kinds.
            site.ClickRadio(IDC_WIN_RECT + chosen);
            EXPECT_FALSE(site.IsChecked(IDC_WIN_RECT + kind));
            ScriptedDialogHost::Press(dlg, IDOK);
        });
        view.OnCalcWindow();
        EXPECT_EQ(view.m_nWinType, chosen);
        EXPECT_EQ(Invalidations(), before + 1);
    }
}

TEST_F(SettingsCommands, CancelChangesNothingAndDoesNotRepaint)
{
    view.m_nWinType = 2;
    view.m_nFftPos = 35;
    view.m_dFreqMax = 22050.0;
    view.m_dDbMax = 120.0;
    host.SetScript([](CDialog& dlg, ScriptedDialogSite& site) {
        // One script serves all three commands, so the template id tells which dialog is open.
        if (dlg.GetTemplateID() == IDD_DLG_WINSEL)
            site.ClickRadio(IDC_WIN_BARTLETT);
        if (dlg.GetTemplateID() == IDD_DLG_FFTPOS)
            site.DragSlider(IDC_SLIDER_FFTPOS, 90);
        if (dlg.GetTemplateID() == IDD_DLG_RNG) {
            site.Type(IDC_EDIT_FREQMAX, "1000");
            // OK would refuse this text. Cancel must not look at it, which is why no message is
            // expected below.
            site.Type(IDC_EDIT_DBMAX, "abc");
        }
        ScriptedDialogHost::Press(dlg, IDCANCEL);
    });
    view.OnCalcWindow();
    view.OnCalcFftPos();
    view.OnDrawRange();
    // Shows that the dialogs really opened, so the unchanged values come from Cancel.
    EXPECT_EQ(host.Opened(), 3);
    EXPECT_EQ(view.m_nWinType, 2);
    EXPECT_EQ(view.m_nFftPos, 35);
    EXPECT_EQ(view.m_dFreqMax, 22050.0);
    EXPECT_EQ(view.m_dDbMax, 120.0);
    EXPECT_EQ(Invalidations(), 0);
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(SettingsCommands, OkWithoutChangeStillRepaints)
{
    host.SetScript([](CDialog& dlg, ScriptedDialogSite&) { ScriptedDialogHost::Press(dlg, IDOK); });
    view.OnCalcWindow();
    view.OnCalcFftPos();
    view.OnDrawRange();
    // One repaint for each OK, whether or not a value differs. The values below are the view's
    // defaults.
    EXPECT_EQ(Invalidations(), 3);
    EXPECT_EQ(view.m_nWinType, 0);
    EXPECT_EQ(view.m_nFftPos, 20);
    EXPECT_EQ(view.m_dFreqMax, 44100.0);
    EXPECT_EQ(view.m_dDbMax, 160.0);
}

TEST_F(SettingsCommands, WindowKindOutsideTheGroupShowsNoButtonAndStoresMinusOne)
{
    // The kinds run from 0 to 5, so 7 matches no button. OK then reads back a group with nothing
    // chosen, and -1 replaces the 7.
    view.m_nWinType = 7;
    host.SetScript([](CDialog& dlg, ScriptedDialogSite& site) {
        EXPECT_EQ(site.GetRadioIndex(IDC_WIN_RECT), -1);
        ScriptedDialogHost::Press(dlg, IDOK);
    });
    view.OnCalcWindow();
    EXPECT_EQ(view.m_nWinType, -1);
}

TEST_F(SettingsCommands, PositionDialogShowsThumbAndGivesTheEnds)
{
    struct Row {
        int dragTo;
        int stored;
    };
    // The last two rows drag past the ends and are held at 100 and 0.
    for (const Row& r : {Row{0, 0}, Row{100, 100}, Row{57, 57}, Row{250, 100}, Row{-5, 0}}) {
        SCOPED_TRACE(r.dragTo);
        view.m_nFftPos = 20;
        host.SetScript([&](CDialog& dlg, ScriptedDialogSite& site) {
            EXPECT_EQ(site.GetSliderPos(IDC_SLIDER_FFTPOS), 20);
            site.DragSlider(IDC_SLIDER_FFTPOS, r.dragTo);
            ScriptedDialogHost::Press(dlg, IDOK);
        });
        view.OnCalcFftPos();
        EXPECT_EQ(view.m_nFftPos, r.stored);
    }
    // The count is not reset between rows, so it adds up to one repaint for each of the five.
    EXPECT_EQ(Invalidations(), 5);
}

TEST_F(SettingsCommands, RangeDialogShowsAndStoresNumbersAsTyped)
{
    struct Row {
        const char* freq;
        const char* db;
        double freqHz;
        double dbMax;
    };
    // Zero and negative limits are accepted: the dialog checks that the text is a number, not that
    // its range makes sense. Surrounding blanks and a plus sign are allowed.
    const Row rows[] = {
        {"0", "0", 0.0, 0.0},
        {"-1000", "-20", -1000.0, -20.0},
        {"11025.5", "96.5", 11025.5, 96.5},
        {" 8000 ", "+60", 8000.0, 60.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.freq);
        // Put back each time, because the previous row has stored its own numbers and the script
        // expects the defaults.
        view.m_dFreqMax = 44100.0;
        view.m_dDbMax = 160.0;
        host.SetScript([&](CDialog& dlg, ScriptedDialogSite& site) {
            EXPECT_EQ(site.GetControlText(IDC_EDIT_FREQMAX), "44100");
            EXPECT_EQ(site.GetControlText(IDC_EDIT_DBMAX), "160");
            site.Type(IDC_EDIT_FREQMAX, r.freq);
            site.Type(IDC_EDIT_DBMAX, r.db);
            ScriptedDialogHost::Press(dlg, IDOK);
        });
        view.OnDrawRange();
        EXPECT_EQ(view.m_dFreqMax, r.freqHz);
        EXPECT_EQ(view.m_dDbMax, r.dbMax);
    }
    EXPECT_EQ(Invalidations(), 4);
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(SettingsCommands, RangeDialogShowsFractionsInFifteenDigits)
{
    view.m_dFreqMax = 1.0 / 3.0;
    view.m_dDbMax = 96.5;
    host.SetScript([](CDialog& dlg, ScriptedDialogSite& site) {
        EXPECT_EQ(site.GetControlText(IDC_EDIT_FREQMAX), "0.333333333333333");
        EXPECT_EQ(site.GetControlText(IDC_EDIT_DBMAX), "96.5");
        // Cancelled, because OK would store the fifteen digits shown in place of the exact third.
        ScriptedDialogHost::Press(dlg, IDCANCEL);
    });
    view.OnDrawRange();
    // The checks above sit inside the script and would be skipped without a failure if no dialog
    // opened.
    EXPECT_EQ(host.Opened(), 1);
}

TEST_F(SettingsCommands, NonNumberIsRefusedAndTheDialogStaysOpen)
{
    host.SetScript([&](CDialog& dlg, ScriptedDialogSite& site) {
        // First edit bad: refused there, before the second is looked at.
        site.Type(IDC_EDIT_FREQMAX, "abc");
        // Also bad, so a second message would show that the exchange went on after the first
        // refusal.
        site.Type(IDC_EDIT_DBMAX, "xyz");
        ScriptedDialogHost::Press(dlg, IDOK);
        // The result stays empty for as long as the dialog is open.
        EXPECT_FALSE(site.Result().has_value());
        EXPECT_EQ(site.FocusedControl(), IDC_EDIT_FREQMAX);
        ASSERT_EQ(host.Messages().size(), 1u);
        EXPECT_EQ(host.Messages()[0], CString("数値を入力してください。"));

        // Only the second bad: the focus goes there.
        site.Type(IDC_EDIT_FREQMAX, "5000");
        ScriptedDialogHost::Press(dlg, IDOK);
        EXPECT_FALSE(site.Result().has_value());
        EXPECT_EQ(site.FocusedControl(), IDC_EDIT_DBMAX);
        EXPECT_EQ(host.Messages().size(), 2u);
        // The first field now holds a good number, yet the view must not receive it until both
        // fields have been accepted.
        EXPECT_EQ(view.m_dFreqMax, 44100.0);
        EXPECT_EQ(Invalidations(), 0);

        // An empty field is refused like any other text that is no number; it does not count as
        // zero.
        site.Type(IDC_EDIT_DBMAX, "");
        ScriptedDialogHost::Press(dlg, IDOK);
        EXPECT_FALSE(site.Result().has_value());
        EXPECT_EQ(host.Messages().size(), 3u);

        site.Type(IDC_EDIT_DBMAX, "80");
        ScriptedDialogHost::Press(dlg, IDOK);
        EXPECT_EQ(site.Result(), IDOK);
    });
    view.OnDrawRange();
    EXPECT_EQ(view.m_dFreqMax, 5000.0);
    EXPECT_EQ(view.m_dDbMax, 80.0);
    EXPECT_EQ(Invalidations(), 1);
}

TEST_F(SettingsCommands, RefusedThenCancelledKeepsTheRecord)
{
    host.SetScript([](CDialog& dlg, ScriptedDialogSite& site) {
        site.Type(IDC_EDIT_FREQMAX, "1234");
        // Written like a number but too large for a double, so it is refused like letters.
        site.Type(IDC_EDIT_DBMAX, "1e999");
        ScriptedDialogHost::Press(dlg, IDOK);
        EXPECT_FALSE(site.Result().has_value());
        ScriptedDialogHost::Press(dlg, IDCANCEL);
    });
    view.OnDrawRange();
    EXPECT_EQ(view.m_dFreqMax, 44100.0);
    EXPECT_EQ(view.m_dDbMax, 160.0);
    EXPECT_EQ(Invalidations(), 0);
    // Cancel closes the dialog without checking the fields again, so the one message is from the
    // refused OK.
    EXPECT_EQ(host.Messages().size(), 1u);
}

TEST(DialogWithoutHost, DoModalFailsAndCommandsChangeNothing)
{
    CDlgRng dlg;
    // -1 means that the dialog could not be shown, which differs from both IDOK and IDCANCEL. The
    // exchange has no open dialog to read from either and fails.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.UpdateData(TRUE));

    CSonalyxView view;
    view.m_nWinType = 4;
    // The commands have to treat the failed dialog like a cancelled one: nothing stored, nothing
    // repainted.
    view.OnCalcWindow();
    view.OnDrawRange();
    view.OnCalcFftPos();
    EXPECT_EQ(view.m_nWinType, 4);
    EXPECT_EQ(view.m_nFftPos, 20);
    EXPECT_EQ(view.GetInvalidateCount(), 0);
}

TEST(ViewCommandMap, RoutesTheSettingsAndPrintCommands)
{
    ScriptedDialogHost host;
    host.SetScript([](CDialog& dlg, ScriptedDialogSite& site) {
        if (dlg.GetTemplateID() == IDD_DLG_FFTPOS)
            site.DragSlider(IDC_SLIDER_FFTPOS, 64);
        ScriptedDialogHost::Press(dlg, IDOK);
    });
    CSonalyxView view;
    // For loading and printing only the presence of a handler is checked; the three settings
    // commands are also sent below, since the script can answer their dialogs.
    const UINT commands[] = {ID_WAVE_LOAD,  ID_CALC_WINDOW,       ID_DRAW_RANGE,        ID_CALC_FFTPOS,
                             ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW};
    for (UINT id : commands)
        EXPECT_TRUE(view.HasCommandHandler(id)) << id;
    EXPECT_FALSE(view.HasCommandHandler(ID_FILE_SAVE));
    EXPECT_FALSE(view.HasCommandHandler(ID_APP_ABOUT));
    // Sent by id and not called directly, so the stored 64 proves that the map leads to the right
    // handler.
    EXPECT_TRUE(view.OnCmdMsg(ID_CALC_FFTPOS));
    EXPECT_EQ(view.m_nFftPos, 64);
    EXPECT_TRUE(view.OnCmdMsg(ID_CALC_WINDOW));
    EXPECT_TRUE(view.OnCmdMsg(ID_DRAW_RANGE));
    // One dialog for each of the three commands sent; asking for handlers opened none.
    EXPECT_EQ(host.Opened(), 3);
}

} // namespace
