// The settings dialogs and the About box as real Qt dialogs built from their
// templates, driven with Qt Test's key and mouse events.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/DlgFftPos.h"
#include "dialogs/DlgRng.h"
#include "dialogs/DlgWinSel.h"
#include "dialog/CDataExchange.h"
#include "docview/CWinApp.h"
#include "qt/QtPlatform.h"
#include "qt/dialog/QtDialogHost.h"
#include "qt/docview/QtResourceIcon.h"
#include "res/ResourceTables.h"
#include "res/resource.h"
#include "support/FakePlatform.h"
#include "WhenModal.h"
#include "view/SonalyxView.h"

namespace {

// The About box's class belongs to the program; its template is enough here.
class AboutDialog : public CDialog {
public:
    AboutDialog() : CDialog(IDD_ABOUTBOX) {}
};

// Dialogs on Qt; message boxes only recorded.
class DialogHostTest : public ::testing::Test {
protected:
    // Message boxes raised by the dialogs end up in platform.messages only once the application
    // has this platform, so it is set before each test body.
    void SetUp() override { app.SetPlatform(&platform); }

    // Builds and shows the dialog, active, so that keys reach it.
    std::unique_ptr<QtDialogHost> Open(CDialog& dlg)
    {
        auto host = std::make_unique<QtDialogHost>(dlg, *FindDialogTemplate(dlg.GetTemplateID()), nullptr);
        host->Open();
        host->Dialog()->activateWindow();
        // Activation arrives through the event loop. Until it does, QApplication::focusWidget()
        // need not name a control of this dialog, and the tests read it right after Open.
        EXPECT_TRUE(QTest::qWaitForWindowActive(host->Dialog()));
        return host;
    }

    template <typename T>
    static T* Get(const QtDialogHost& host, int id)
    {
        // The cast gives null for a missing control as well as for one of another type. The
        // failure is recorded with the id, and the null is still returned.
        auto* w = qobject_cast<T*>(host.Control(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }

    static void Click(const QtDialogHost& host, int id)
    {
        QTest::mouseClick(host.Control(id), Qt::LeftButton, {}, host.Control(id)->rect().center());
    }

    static void Retype(QLineEdit* edit, const QString& text)
    {
        // The text goes in as key events rather than by setText, so the field sees what a user's
        // typing would send. Selecting all and pressing Backspace empties it first.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // The order of these members matters: platform takes the address of qtPlatform, and messages
    // refers into platform. Destruction runs backwards, so app goes before the platform it was
    // given. A QApplication must already exist, as qApp is dereferenced here.
    QtPlatform qtPlatform{*qApp};
    test::FakePlatform platform{&qtPlatform};
    CWinApp app;
    std::vector<std::string>& messages = platform.messages;
};

// Lists the controls in the host's order, one string each. Push buttons and radio buttons both
// take the first branch, and fields and sliders get a marker to tell them from plain text. A
// control of any other type adds nothing, so it shows up as a list that is too short.
std::vector<std::string> TextsOf(const QtDialogHost& host)
{
    std::vector<std::string> texts;
    for (QWidget* w : host.Controls()) {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            texts.push_back(b->text().toStdString());
        else if (auto* l = qobject_cast<QLabel*>(w))
            texts.push_back(l->pixmap().isNull() ? l->text().toStdString() : "<icon>");
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            texts.push_back("<edit>" + e->text().toStdString());
        else if (qobject_cast<QSlider*>(w))
            texts.push_back("<slider>");
    }
    return texts;
}

TEST_F(DialogHostTest, DialogsShowTheirTemplateTextsAndFocusOk)
{
    struct Row {
        UINT id;
        const char* caption;
        std::vector<std::string> texts;
    };
    // The third About text is taken from the template itself, so that row checks that the text
    // reaches its label, not how it is worded.
    const Row rows[] = {
        {IDD_ABOUTBOX, "Sonalyxのﾊﾞｰｼﾞｮﾝ情報",
         {"<icon>", "Sonalyx Version 1.0", FindDialogTemplate(IDD_ABOUTBOX)->controls[2].text, "OK"}},
        {IDD_DLG_WINSEL, "窓関数選択",
         {"OK", "ｷｬﾝｾﾙ", "なし （Rectangle窓）", "Hanning窓", "Hamming窓", "Blackman窓", "Blackman-Harris窓",
          "Bartlett窓"}},
        {IDD_DLG_RNG, "レンジ",
         {"OK", "ｷｬﾝｾﾙ", "周波数軸 Max =", "<edit>0", "[Hz]", "スペクトル Max =", "<edit>0", "[dB]"}},
        {IDD_DLG_FFTPOS, "FFTポジション",
         {"OK", "ｷｬﾝｾﾙ", "<slider>", "FFTを行う位置を指定してください", "Waveファイルの先頭", "Waveファイルの最後"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        AboutDialog about;
        CDlgWinSel win;
        CDlgRng rng;
        CDlgFftPos pos;
        // The casts give the branches one common type, which the conditional operator needs. The
        // dialogs are built anew for each row, so the range fields start at 0.
        CDialog* dlg = r.id == IDD_ABOUTBOX ? static_cast<CDialog*>(&about)
                       : r.id == IDD_DLG_WINSEL ? static_cast<CDialog*>(&win)
                       : r.id == IDD_DLG_RNG    ? static_cast<CDialog*>(&rng)
                                                : static_cast<CDialog*>(&pos);
        auto host = Open(*dlg);
        EXPECT_EQ(host->Dialog()->windowTitle().toStdString(), r.caption);
        EXPECT_EQ(TextsOf(*host), r.texts);
        EXPECT_EQ(QApplication::focusWidget(), host->Control(IDOK));
        auto* ok = Get<QPushButton>(*host, IDOK);
        EXPECT_TRUE(ok->isDefault());

        // Sizes in dialog units through the font's base units.
        const DialogTemplateResource& t = *FindDialogTemplate(r.id);
        const QtDialogHost::DialogUnits& u = host->Units();
        // A horizontal unit is a quarter of baseX and a vertical one an eighth of baseY, and
        // adding 2 or 4 before the division rounds to the nearest pixel. With baseX 7 a width of
        // 50 units is (350 + 2) / 4 = 88 pixels; with baseY 15 a height of 14 units is (210 + 4) /
        // 8 = 26.
        EXPECT_EQ(host->Dialog()->size(), QSize((t.cx * u.baseX + 2) / 4, (t.cy * u.baseY + 4) / 8));
        EXPECT_EQ(ok->width(), (50 * u.baseX + 2) / 4);
        EXPECT_EQ(ok->height(), (14 * u.baseY + 4) / 8);

        QTest::keyClick(host->Dialog(), Qt::Key_Escape);
        EXPECT_EQ(host->Result(), IDCANCEL);
        EXPECT_FALSE(host->Dialog()->isVisible());
    }
}

TEST_F(DialogHostTest, TemplateFontAndItsBaseUnits)
{
    const QFont font = QtDialogHost::ResolveFont("ＭＳ Ｐゴシック", 9);
    EXPECT_EQ(font.pointSize(), 9);
    const QStringList families = QFontDatabase::families();
    // The substitute can be checked only where the template's own font is absent and IPAPGothic is
    // installed. Elsewhere the test still covers the size and the units.
    if (!families.contains(QStringLiteral("ＭＳ Ｐゴシック")) && families.contains(QStringLiteral("IPAPGothic"))) {
        EXPECT_EQ(font.family(), QStringLiteral("IPAPGothic"));
    }
    const QtDialogHost::DialogUnits u = QtDialogHost::UnitsOf(font);
    const QFontMetrics fm(font);
    EXPECT_EQ(u.baseY, fm.height());
    EXPECT_NEAR(u.baseX, fm.averageCharWidth(), 2);
    // Multiples of 4 across and 8 down leave nothing to round: 40 / 4 = 10 base widths and 16 / 8
    // = 2 base heights.
    EXPECT_EQ(u.ToPixels(4, 8, 40, 16), QRect(u.baseX, u.baseY, 10 * u.baseX, 2 * u.baseY));
}

TEST_F(DialogHostTest, TabOrderIsTemplateOrder)
{
    CDlgRng rng;
    auto host = Open(rng);
    // Focus starts on OK, so four Tabs pass Cancel and both fields and come round to OK again. The
    // labels between them are not stops.
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    const std::vector<QWidget*> expected{host->Control(IDOK), host->Control(IDCANCEL),
                                         host->Control(IDC_EDIT_FREQMAX), host->Control(IDC_EDIT_DBMAX),
                                         host->Control(IDOK)};
    EXPECT_EQ(visited, expected);

    CDlgFftPos pos;
    auto posHost = Open(pos);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), posHost->Control(IDC_SLIDER_FFTPOS));
}

TEST_F(DialogHostTest, WindowDialogSelectsAndReturnsTheButtonIndex)
{
    CDlgWinSel dlg;
    // The number is the button's place in the group, counted from 0: 3 checks Blackman, and
    // Bartlett comes back as 5.
    dlg.m_nWinSel = 3;
    auto host = Open(dlg);
    EXPECT_TRUE(Get<QRadioButton>(*host, IDC_WIN_BLACKMAN)->isChecked());
    Click(*host, IDC_WIN_BARTLETT);
    EXPECT_FALSE(Get<QRadioButton>(*host, IDC_WIN_BLACKMAN)->isChecked());
    Click(*host, IDOK);
    EXPECT_EQ(host->Result(), IDOK);
    EXPECT_EQ(dlg.m_nWinSel, 5);

    CDlgWinSel none;  // -1: no button checked, and none given back
    auto noneHost = Open(none);
    // The loop relies on the ids of the six buttons being consecutive.
    for (int id = IDC_WIN_RECT; id <= IDC_WIN_BARTLETT; ++id)
        EXPECT_FALSE(Get<QRadioButton>(*noneHost, id)->isChecked()) << id;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(noneHost->Result(), IDOK);
    EXPECT_EQ(none.m_nWinSel, -1);
}

TEST_F(DialogHostTest, RangeDialogRefusesANonNumberAndStaysOpen)
{
    CDlgRng dlg;
    dlg.m_dFreqAxisMax = 44100.0;
    dlg.m_dSpecMax = 96.5;
    auto host = Open(dlg);
    auto* freq = Get<QLineEdit>(*host, IDC_EDIT_FREQMAX);
    auto* db = Get<QLineEdit>(*host, IDC_EDIT_DBMAX);
    EXPECT_EQ(freq->text(), QStringLiteral("44100"));
    EXPECT_EQ(db->text(), QStringLiteral("96.5"));

    // The text begins with a valid number, yet the field is refused as a whole: 12 is not taken
    // from it.
    Retype(db, QStringLiteral("12dB"));
    Click(*host, IDOK);
    // A refused OK leaves no result and keeps the dialog open. The refused field then holds the
    // focus with its text selected, which the typing further down depends on.
    EXPECT_FALSE(host->Result().has_value());
    EXPECT_TRUE(host->Dialog()->isVisible());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "数値を入力してください。");
    EXPECT_EQ(QApplication::focusWidget(), db);
    EXPECT_EQ(db->selectedText(), QStringLiteral("12dB"));

    // Typing over the selection mends it.
    QTest::keyClicks(db, QStringLiteral("-20"));
    Retype(freq, QStringLiteral("0"));
    Click(*host, IDOK);
    EXPECT_EQ(host->Result(), IDOK);
    // Zero and negative values count as numbers and go through unchanged; the message count below
    // shows that the second OK raised no complaint.
    EXPECT_EQ(dlg.m_dFreqAxisMax, 0.0);
    EXPECT_EQ(dlg.m_dSpecMax, -20.0);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(DialogHostTest, SliderRunsFromZeroToHundredWithoutTicksAndItsKeysAsTheTrackbars)
{
    // Line 1 and page 20; left, up and page up lower the position, the others raise it.
    const std::pair<Qt::Key, int> keys[] = {
        {Qt::Key_Home, 0},  {Qt::Key_End, 100},     {Qt::Key_Left, 19},     {Qt::Key_Up, 19},
        {Qt::Key_Right, 21}, {Qt::Key_Down, 21},    {Qt::Key_PageUp, 0},    {Qt::Key_PageDown, 40},
    };
    // Each key gets a new dialog starting at 20, so no key's effect carries over to the next. From
    // 20, Page Up lands exactly on 0 and Page Down on 40. A plain QSlider raises its value on Up
    // and Page Up, so the expected directions here differ from Qt's defaults.
    for (const auto& [key, expected] : keys) {
        CDlgFftPos dlg;
        dlg.m_nPos = 20;
        auto host = Open(dlg);
        auto* slider = Get<QSlider>(*host, IDC_SLIDER_FFTPOS);
        EXPECT_EQ(slider->orientation(), Qt::Horizontal);
        EXPECT_EQ(slider->minimum(), 0);
        EXPECT_EQ(slider->maximum(), 100);
        EXPECT_EQ(slider->tickPosition(), QSlider::NoTicks);
        EXPECT_EQ(slider->value(), 20);
        slider->setFocus();
        QTest::keyClick(slider, key);
        Click(*host, IDOK);
        EXPECT_EQ(host->Result(), IDOK);
        EXPECT_EQ(dlg.m_nPos, expected) << QKeySequence(key).toString().toStdString();
    }
}

TEST_F(DialogHostTest, AboutBoxShowsTheApplicationIcon)
{
    EXPECT_FALSE(QtResourceIcon(IDR_MAINFRAME).isNull());
    EXPECT_FALSE(QtResourceIcon(IDI_SECOND_ICON).isNull());
    EXPECT_TRUE(QtResourceIcon(999).isNull());
    // Reading each image from its own path shows that every size exists as such, and is not scaled
    // from another.
    for (int size : kIconSizes)
        EXPECT_EQ(QImage(QtResourceIconPath(IDR_MAINFRAME, size)).size(), QSize(size, size)) << size;

    AboutDialog about;
    auto host = Open(about);
    auto* icon = qobject_cast<QLabel*>(host->Controls()[0]);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
    host->Dialog()->close();  // the close box
    EXPECT_EQ(host->Result(), IDCANCEL);
}

TEST_F(DialogHostTest, ViewCommandsRunTheModalDialogs)
{
    CSonalyxView view;

    {
        // The handler is set up before the command because the command does not return until its
        // dialog closes; the handler acts as the user in the meantime. Controls are found by
        // object name, which is the control id in decimal.
        test::WhenModal<QDialog> user([](QDialog* dialog) {
            auto* slider = dialog->findChild<QSlider*>(QString::number(IDC_SLIDER_FFTPOS));
            ASSERT_NE(slider, nullptr);
            EXPECT_EQ(slider->value(), 20);
            slider->setValue(75);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        view.OnCalcFftPos();
    }
    // The view showed the moved thumb, and Cancel put the old position back.
    EXPECT_EQ(view.m_nFftPos, 20);
    EXPECT_EQ(view.GetInvalidateCount(), 2);

    {
        test::WhenModal<QDialog> user([](QDialog* dialog) {
            dialog->findChild<QSlider*>(QString::number(IDC_SLIDER_FFTPOS))->setValue(75);
            dialog->findChild<QPushButton*>(QString::number(IDOK))->click();
        });
        view.OnCalcFftPos();
    }
    EXPECT_EQ(view.m_nFftPos, 75);
    // The count runs on over the whole test, so this is the 2 from the cancelled round plus 2
    // more.
    EXPECT_EQ(view.GetInvalidateCount(), 4);  // the move, then OK

    {
        test::WhenModal<QDialog> user([](QDialog* dialog) {
            auto* freq = dialog->findChild<QLineEdit*>(QString::number(IDC_EDIT_FREQMAX));
            ASSERT_NE(freq, nullptr);
            EXPECT_EQ(freq->text(), QStringLiteral("44100"));
            // The refused OK must leave the dialog running, so the same handler can correct the
            // field and press OK again.
            freq->setText(QStringLiteral("abc"));
            dialog->findChild<QPushButton*>(QString::number(IDOK))->click();
            EXPECT_TRUE(dialog->isVisible());
            freq->setText(QStringLiteral("8000"));
            dialog->findChild<QPushButton*>(QString::number(IDOK))->click();
            EXPECT_FALSE(dialog->isVisible());
        });
        view.OnDrawRange();
    }
    EXPECT_EQ(view.m_dFreqMax, 8000.0);
    // Only the accepted OK redraws the view: 4 + 1 = 5. The refused one adds a message instead.
    EXPECT_EQ(view.GetInvalidateCount(), 5);
    EXPECT_EQ(messages.size(), 1u);

    // No template has this id. No handler is waiting to close a dialog, so the call has to return
    // by itself.
    CDialog unknown(999);
    EXPECT_EQ(unknown.DoModal(), -1);
}

} // namespace
