/*
 * Turns a dialog template into live Qt widgets and carries values and commands between them and
 * the dialog object. The constructor builds the whole widget tree; Exec or Open then attaches the
 * host as the dialog's site, lets OnInitDialog run and shows the window. Button clicks, Enter, Esc
 * and the close box end up in OnCmdMsg, and slider moves in OnControlChanged. The window is closed
 * by EndModal, which records the result that Exec returns. The accessors look controls up by
 * number in maps filled during the build.
 */
#include "qt/dialog/QtDialogHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QSlider>

#include <functional>

#include "dialog/CDialog.h"
#include "qt/docview/QtResourceIcon.h"

namespace {

// A slider with the keys of the common-controls trackbar: Left, Up and Page Up lower
// the position, Right, Down and Page Down raise it (Qt's raises it with Up and Page Up).
class TrackbarSlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Up: triggerAction(SliderSingleStepSub); break;
        case Qt::Key_Down: triggerAction(SliderSingleStepAdd); break;
        case Qt::Key_PageUp: triggerAction(SliderPageStepSub); break;
        case Qt::Key_PageDown: triggerAction(SliderPageStepAdd); break;
        default: QSlider::keyPressEvent(event); return;
        }
        // Accepted here, so the key does not travel on to the dialog.
        event->accept();
    }
};

// Esc, the close box and Enter without a default button come here as reject and
// accept; the dialog object decides, as it does for its buttons.
class TemplateDialog : public QDialog {
public:
    TemplateDialog(QWidget* parent, std::function<void(int)> command)
        : QDialog(parent), m_command(std::move(command))
    {
    }
    // Neither override calls QDialog's own version, so the window stays open until EndModal calls
    // done().
    void accept() override { m_command(IDOK); }
    void reject() override { m_command(IDCANCEL); }

private:
    std::function<void(int)> m_command;
};

// Adding half the divisor rounds a non-negative product to the nearest integer: 7 * 6 / 4 is (42 +
// 2) / 4 = 11. The product is formed in 64 bits so that it cannot overflow an int.
int MulDiv(int a, int b, int c) { return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c); }

bool IsFocusable(DialogControlKind kind)
{
    return kind != DialogControlKind::StaticText && kind != DialogControlKind::StaticIcon;
}

} // namespace

// With baseX 6 and baseY 12, a control of 50 by 14 units becomes 75 by 21 pixels. Position and
// size are rounded separately.
QRect QtDialogHost::DialogUnits::ToPixels(int x, int y, int cx, int cy) const
{
    return QRect(MulDiv(x, baseX, 4), MulDiv(y, baseY, 8), MulDiv(cx, baseX, 4), MulDiv(cy, baseY, 8));
}

QFont QtDialogHost::ResolveFont(const char* familyName, int points)
{
    const QStringList families = QFontDatabase::families();
    QFont font;
    if (familyName != nullptr && families.contains(QString::fromUtf8(familyName)))
        font = QFont(QString::fromUtf8(familyName));
    else if (families.contains(QStringLiteral("IPAPGothic")))
        font = QFont(QStringLiteral("IPAPGothic"));
    else
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // QFont needs a positive point size, so a template with zero or less gets 9.
    font.setPointSize(points > 0 ? points : 9);
    return font;
}

QtDialogHost::DialogUnits QtDialogHost::UnitsOf(const QFont& font)
{
    // The average width of the Latin letters, as dialog base units are defined.
    const QFontMetrics fm(font);
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogUnits units;
    // 52 letters were measured, so letters / 26 is twice the average width, and (that + 1) / 2
    // rounds it: 338 pixels give 13, then 7. The lower bound of 1 keeps controls from collapsing
    // to nothing.
    units.baseX = std::max(1, (letters / 26 + 1) / 2);
    units.baseY = std::max(1, fm.height());
    return units;
}

QtDialogHost::QtDialogHost(CDialog& dlg, const DialogTemplateResource& tmpl, QWidget* parent)
    : m_dlg(dlg), m_tmpl(tmpl)
{
    m_pDialog = new TemplateDialog(parent, [this](int id) { m_dlg.OnCmdMsg(static_cast<UINT>(id)); });
    Build();
}

QtDialogHost::~QtDialogHost()
{
    // The site is withdrawn only if it is still this host; another one attached since is left
    // alone.
    if (m_dlg.GetSite() == this)
        m_dlg.AttachSite(nullptr);
    // A parent widget may have deleted the dialog already. The QPointer is then null and the
    // delete does nothing; otherwise the controls go with their dialog.
    delete m_pDialog.data();
}

void QtDialogHost::Build()
{
    QDialog* dialog = m_pDialog;
    // The order matters: the units are measured from the font, and the frame and control
    // rectangles are computed from the units.
    m_font = ResolveFont(m_tmpl.fontName, m_tmpl.fontPoints);
    m_units = UnitsOf(m_font);
    dialog->setFont(m_font);
    dialog->setWindowTitle(QString::fromUtf8(m_tmpl.caption));
    dialog->setProperty(kTemplateProperty, static_cast<int>(m_tmpl.nID));
    // A modal frame with caption and close box: fixed size, no help or size grip.
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    dialog->setSizeGripEnabled(false);
    const QRect frame = m_units.ToPixels(m_tmpl.x, m_tmpl.y, m_tmpl.cx, m_tmpl.cy);
    // Only the size of the template's rectangle is used; its position is not applied.
    dialog->setFixedSize(frame.size());

    QButtonGroup* group = nullptr;
    int groupFirst = 0;
    QWidget* previousFocusable = nullptr;
    for (const DialogControlResource& c : m_tmpl.controls) {
        QWidget* w = CreateControl(c, dialog);
        w->setGeometry(m_units.ToPixels(c.x, c.y, c.cx, c.cy));
        // A control with a negative number gets no name and no entry in m_byId, but it still takes
        // its place in m_controls.
        w->setObjectName(c.nID >= 0 ? QString::number(c.nID) : QString());
        m_controls.push_back(w);
        if (c.nID >= 0 && !m_byId.count(c.nID))
            m_byId[c.nID] = w;

        // A control that starts a group ends the radio group before it.
        if (c.flags & kCtlGroup)
            group = nullptr;
        // The first radio button after a group start opens a button group filed under its own
        // number, and later ones join it. Buttons 10, 11 and 12 with the group flag on 10 alone
        // are reached through 10, as indexes 0 to 2. Other controls in between do not end the
        // group unless they carry the flag.
        if (c.kind == DialogControlKind::AutoRadioButton) {
            if (group == nullptr) {
                group = new QButtonGroup(dialog);
                group->setExclusive(true);
                groupFirst = c.nID;
                m_radioGroups[groupFirst] = group;
            }
            group->addButton(static_cast<QAbstractButton*>(w));
        }

        if (IsFocusable(c.kind)) {
            // Links each focusable control to the one before it; labels and icons are passed over.
            if (previousFocusable != nullptr)
                QWidget::setTabOrder(previousFocusable, w);
            previousFocusable = w;
        }
    }
}

// Makes the widget for one template entry. Build places it and registers it afterwards.
QWidget* QtDialogHost::CreateControl(const DialogControlResource& c, QWidget* parent)
{
    const QString text = QString::fromUtf8(c.text);
    switch (c.kind) {
    case DialogControlKind::DefPushButton:
    case DialogControlKind::PushButton: {
        auto* button = new QPushButton(text, parent);
        button->setDefault(c.kind == DialogControlKind::DefPushButton);
        button->setFocusPolicy(Qt::StrongFocus);
        // The number is copied because the lambda outlives the reference c.
        const int id = c.nID;
        QObject::connect(button, &QPushButton::clicked, button,
                         [this, id] { m_dlg.OnCmdMsg(static_cast<UINT>(id)); });
        return button;
    }
    case DialogControlKind::AutoRadioButton: {
        // No signal is connected: the choice is read on demand through GetRadioIndex.
        auto* radio = new QRadioButton(text, parent);
        radio->setFocusPolicy(Qt::StrongFocus);
        return radio;
    }
    case DialogControlKind::Edit: {
        auto* edit = new QLineEdit(text, parent);
        edit->setFrame((c.flags & kCtlBorder) != 0);
        edit->setFocusPolicy(Qt::StrongFocus);
        return edit;
    }
    case DialogControlKind::StaticText: {
        auto* label = new QLabel(text, parent);
        // Keeps text that looks like markup from being rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case DialogControlKind::StaticIcon: {
        // An icon control shows the icon at its own 32-pixel size from the control's corner.
        auto* label = new QLabel(parent);
        label->setPixmap(QtResourceIcon(c.nImage).pixmap(32, 32));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case DialogControlKind::Trackbar: {
        auto* slider = new TrackbarSlider(Qt::Horizontal, parent);
        // The common control's defaults: range 0..100, line size 1, page size a fifth of the range.
        slider->setRange(0, 100);
        slider->setSingleStep(1);
        slider->setPageStep(20);
        slider->setTickPosition((c.flags & kCtlNoTicks) ? QSlider::NoTicks : QSlider::TicksBothSides);
        slider->setFocusPolicy(Qt::StrongFocus);
        const int nID = c.nID;
        // Also fires when SetSliderPos changes the value, not just when the user moves the slider,
        // so OnControlChanged must expect calls caused by the program itself.
        QObject::connect(slider, &QSlider::valueChanged, slider, [this, nID] { m_dlg.OnControlChanged(nID); });
        return slider;
    }
    }
    // A kind the switch does not handle still yields a widget, which keeps m_controls in step with
    // the template's indexes, as Start needs.
    return new QWidget(parent);
}

void QtDialogHost::Start()
{
    // Clears the result of an earlier run. The site is attached before OnInitDialog so that the
    // dialog can reach its controls, or even end itself, from there.
    m_result.reset();
    m_dlg.AttachSite(this);
    // A true return asks for the default focus; on false, the focus stays wherever OnInitDialog
    // put it.
    if (m_dlg.OnInitDialog()) {
        for (std::size_t i = 0; i < m_tmpl.controls.size(); ++i) {
            if (m_tmpl.controls[i].flags & kCtlTabStop) {
                m_controls[i]->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
}

int QtDialogHost::Exec()
{
    Start();
    // If OnInitDialog has already called EndModal, the result is set. Its done() came before the
    // loop existed and could not stop it, so the loop must not be entered.
    if (!m_result && m_pDialog)
        m_pDialog->exec();
    m_dlg.AttachSite(nullptr);
    // A loop that ended without EndModal, for example because the window was destroyed, counts as
    // a cancel.
    return m_result.value_or(IDCANCEL);
}

void QtDialogHost::Open()
{
    // The site stays attached after this returns; the destructor detaches it.
    Start();
    if (!m_result && m_pDialog)
        m_pDialog->show();
}

QWidget* QtDialogHost::Control(int nID) const
{
    const auto it = m_byId.find(nID);
    return it != m_byId.end() ? it->second : nullptr;
}

int QtDialogHost::GetRadioIndex(int nFirstID) const
{
    const auto it = m_radioGroups.find(nFirstID);
    if (it == m_radioGroups.end())
        return -1;
    // The buttons are in the order Build added them, so the index follows the template. -1 stands
    // for both an unknown group and a group with nothing checked.
    const QList<QAbstractButton*> buttons = it->second->buttons();
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return i;
    return -1;
}

void QtDialogHost::SetRadioIndex(int nFirstID, int index)
{
    const auto it = m_radioGroups.find(nFirstID);
    if (it == m_radioGroups.end())
        return;
    QButtonGroup* group = it->second;
    // An exclusive group refuses to uncheck its checked button.
    group->setExclusive(false);
    const QList<QAbstractButton*> buttons = group->buttons();
    // An index outside the group, such as -1, leaves every button unchecked.
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setChecked(i == index);
    group->setExclusive(true);
}

std::string QtDialogHost::GetControlText(int nID) const
{
    QWidget* w = Control(nID);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text().toStdString();
    // Covers push and radio buttons alike. Other controls, such as a trackbar, and unknown numbers
    // give an empty string.
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text().toStdString();
    return {};
}

void QtDialogHost::SetControlText(int nID, const std::string& text)
{
    QWidget* w = Control(nID);
    const QString value = QString::fromStdString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(value);
        // setText leaves the cursor at the end; moving it back shows the start of a long text.
        edit->setCursorPosition(0);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(value);
    }
}

int QtDialogHost::GetSliderPos(int nID) const
{
    auto* slider = qobject_cast<QSlider*>(Control(nID));
    // 0 is also a valid position, so it does not tell a missing slider from one at 0.
    return slider != nullptr ? slider->value() : 0;
}

void QtDialogHost::SetSliderPos(int nID, int pos)
{
    if (auto* slider = qobject_cast<QSlider*>(Control(nID)))
        slider->setValue(pos);
}

void QtDialogHost::SetControlFocus(int nID)
{
    QWidget* w = Control(nID);
    if (w == nullptr)
        return;
    w->setFocus(Qt::OtherFocusReason);
    // With the old text selected, typing replaces it.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->selectAll();
}

void QtDialogHost::EndModal(int nResult)
{
    // Stored before done(), which makes exec() return to the code that reads it. done() does not
    // pass through the accept and reject overrides, so no new command is sent.
    m_result = nResult;
    if (m_pDialog)
        m_pDialog->done(nResult);
}
