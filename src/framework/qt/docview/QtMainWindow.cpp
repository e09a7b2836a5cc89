/*
 * Turns menu choices, shortcuts and close requests into calls on the frame, and mirrors the
 * frame's status bar in Qt labels. Menu items and shortcuts meet in RunCommand, which asks the
 * frame whether the command is enabled before sending it. SyncControlBars rebuilds the panes when
 * their IDs change, and UpdateKeyIndicators then fills in the key states, also after key,
 * activation and show events. Once Detach has cleared m_pFrame, commands do nothing and a close is
 * simply accepted.
 */
#include "qt/docview/QtMainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>

#include "docview/CFrameWnd.h"
#include "bars/CStatusBar.h"
#include "base/AfxRes.h"
#include "base/AfxResources.h"
#include "base/CPlatform.h"
#include "qt/docview/QtResourceIcon.h"
#include "qt/docview/QtViewWidget.h"

namespace {

// The client area the fixed drawing needs: the header, the plot and its labels.
constexpr int kInitialWidth = 720;
constexpr int kInitialHeight = 480;

// Gives 0 for no action and for one without data, such as a separator; aboutToShow passes the same
// 0 to OnMenuSelect when no item is chosen yet.
UINT CommandOf(const QAction* action) { return action != nullptr ? action->data().toUInt() : 0; }

} // namespace

QtMainWindow::QtMainWindow(CFrameWnd& frame, UINT nIDResource) : m_pFrame(&frame)
{
    setWindowIcon(QtResourceIcon(nIDResource));
    if (const MenuResource* menu = AfxGetResources().FindMenu(nIDResource))
        BuildMenus(*menu);
    BuildShortcuts(nIDResource);
    resize(kInitialWidth, kInitialHeight);
    // Lock keys pressed in any of the program's windows update the indicator panes.
    qApp->installEventFilter(this);
}

// qApp is null once the application object is gone, and there is no filter left to remove then.
// Detach also releases the view from its widget, which Qt deletes later as a child of this window.
QtMainWindow::~QtMainWindow()
{
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
    Detach();
}

void QtMainWindow::Detach()
{
    m_pFrame = nullptr;
    if (m_pViewWidget != nullptr)
        m_pViewWidget->Detach();
}

// The widget is a child of this window and Qt deletes it; m_pViewWidget only refers to it.
QtViewWidget* QtMainWindow::CreateViewWidget(CView& view)
{
    m_pViewWidget = new QtViewWidget(view, this);
    setCentralWidget(m_pViewWidget);
    m_pViewWidget->setFocus();
    return m_pViewWidget;
}

// ---- Menus and keys ----

void QtMainWindow::BuildMenus(const MenuResource& menu)
{
    for (const MenuPopupResource& popup : menu.popups) {
        QMenu* qmenu = menuBar()->addMenu(QString::fromUtf8(popup.text));
        for (const MenuItemResource& item : popup.items) {
            if (item.IsSeparator()) {
                qmenu->addSeparator();
                continue;
            }
            // The text keeps its "\t": QMenu puts what follows into the shortcut column.
            QAction* action = qmenu->addAction(QString::fromUtf8(item.text));
            action->setData(item.nID);
            // Captured by value, since the lambda outlives the loop and its item.
            const UINT nID = item.nID;
            connect(action, &QAction::triggered, this, [this, nID] { RunCommand(nID); });
            m_actions.push_back(action);
        }
        // States are worked out only as a menu opens, so between openings an item can show an
        // outdated state; RunCommand therefore asks the frame again.
        connect(qmenu, &QMenu::aboutToShow, this, [this] {
            UpdateCommandStates();
            if (m_pFrame != nullptr)
                m_pFrame->OnMenuSelect(0);
        });
        connect(qmenu, &QMenu::hovered, this, [this](QAction* action) {
            if (m_pFrame != nullptr)
                m_pFrame->OnMenuSelect(CommandOf(action));
        });
        connect(qmenu, &QMenu::aboutToHide, this, [this] {
            if (m_pFrame != nullptr)
                m_pFrame->OnExitMenuLoop();
        });
    }
}

// A letter with control, say 0x43 for C and kAccelControl, goes through the default case and
// becomes 0x43 | Qt::CTRL, which is Ctrl+C. The named keys need the switch because Qt numbers them
// differently from the virtual-key codes.
QKeySequence QtMainWindow::KeySequenceOf(const AcceleratorResource& accel)
{
    int key;
    switch (accel.key) {
    case AccelKey::Back:
        key = Qt::Key_Backspace;
        break;
    case AccelKey::Insert:
        key = Qt::Key_Insert;
        break;
    case AccelKey::Delete:
        key = Qt::Key_Delete;
        break;
    case AccelKey::F6:
        key = Qt::Key_F6;
        break;
    default:
        // Letters: their virtual-key codes are the upper-case characters, as Qt's keys are.
        key = static_cast<int>(accel.key);
        break;
    }
    int modifiers = 0;
    if (accel.modifiers & kAccelShift)
        modifiers |= Qt::SHIFT;
    if (accel.modifiers & kAccelControl)
        modifiers |= Qt::CTRL;
    if (accel.modifiers & kAccelAlt)
        modifiers |= Qt::ALT;
    return QKeySequence(key | modifiers);
}

void QtMainWindow::BuildShortcuts(UINT nIDResource)
{
    for (const AcceleratorResource& accel : AfxGetResources().FindAccelerators(nIDResource)) {
        // Shortcuts are separate from the menu actions, so a key works even for a command with no
        // menu item, and greying an item does not stop its key; the test in RunCommand does.
        auto* shortcut = new QShortcut(KeySequenceOf(accel), this);
        shortcut->setContext(Qt::WindowShortcut);
        const UINT nCmd = accel.nCmd;
        connect(shortcut, &QShortcut::activated, this, [this, nCmd] { RunCommand(nCmd); });
    }
}

void QtMainWindow::RunCommand(UINT nID)
{
    if (m_pFrame == nullptr || !m_pFrame->IsCommandEnabled(nID))
        return;
    // The frame may be gone when this returns (the exit command): touch nothing after it.
    m_pFrame->OnCmdMsg(nID);
}

void QtMainWindow::UpdateCommandStates()
{
    // Qt flips the mark of a checkable item when it is clicked. Setting it anew from the frame
    // before the next opening makes the frame's answer win.
    for (QAction* action : m_actions) {
        const UINT nID = CommandOf(action);
        const bool enabled = m_pFrame != nullptr && m_pFrame->IsCommandEnabled(nID);
        const bool checked = m_pFrame != nullptr && m_pFrame->IsCommandChecked(nID);
        action->setEnabled(enabled);
        // Only a marked item is checkable, so an unmarked one shows no empty box.
        action->setCheckable(checked);
        action->setChecked(checked);
    }
}

QAction* QtMainWindow::MenuAction(UINT nID) const
{
    for (QAction* action : m_actions)
        if (CommandOf(action) == nID)
            return action;
    return nullptr;
}

// ---- Status bar ----

void QtMainWindow::BuildStatusBar()
{
    if (m_pStatusBar == nullptr) {
        m_pStatusBar = new QStatusBar(this);
        setStatusBar(m_pStatusBar);
    }
    // removeWidget only takes a label off the bar, so it is deleted here. The three vectors share
    // one index per pane and must be cleared and filled together.
    for (QLabel* pane : m_panes) {
        m_pStatusBar->removeWidget(pane);
        delete pane;
    }
    m_panes.clear();
    m_paneIDs.clear();
    m_paneTexts.clear();
}

void QtMainWindow::SyncControlBars()
{
    auto* frameBar = m_pFrame != nullptr ? dynamic_cast<CStatusBar*>(m_pFrame->GetControlBar(AFX_IDW_STATUS_BAR)) : nullptr;
    if (frameBar == nullptr) {
        // QMainWindow::statusBar() would create a bar; only one the frame had is hidden.
        if (m_pStatusBar != nullptr)
            m_pStatusBar->hide();
        return;
    }

    std::vector<UINT> ids;
    for (const CStatusBar::Pane& pane : frameBar->GetPanes())
        ids.push_back(pane.nID);
    // The labels are kept while the IDs and their order stay the same, so a plain text or
    // visibility change does not rebuild the bar.
    if (m_pStatusBar == nullptr || ids != m_paneIDs) {
        BuildStatusBar();
        QStatusBar* bar = m_pStatusBar;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            auto* label = new QLabel(bar);
            label->setTextFormat(Qt::PlainText);
            const QString text = QString::fromUtf8(frameBar->GetPanes()[i].text.GetString());
            if (i == 0) {
                // The message pane takes the rest of the width and never widens the window.
                label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                bar->addWidget(label, 1);
            } else {
                label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                label->setAlignment(Qt::AlignCenter);
                // The width is fixed from the full indicator text plus 12 pixels, so a text 30
                // pixels wide gives a pane of 42. The pane keeps that width while its key is off
                // and its label empty.
                const int width = QFontMetrics(label->font()).horizontalAdvance(text) + 12;
                label->setFixedWidth(width);
                bar->addPermanentWidget(label);
            }
            m_panes.push_back(label);
            m_paneTexts.push_back(text);
        }
        m_paneIDs = ids;
    }
    // Set on every call, since the message changes without any change of IDs.
    if (!m_panes.empty())
        m_panes[0]->setText(QString::fromUtf8(frameBar->GetPaneText(0).GetString()));
    m_pStatusBar->setVisible(frameBar->IsVisible());
    UpdateKeyIndicators();
}

void QtMainWindow::UpdateKeyIndicators()
{
    // Starts at 1 because pane 0 holds the message. A pane whose ID has no key state gets no value
    // from the platform and stays empty, as if its key were off.
    for (std::size_t i = 1; i < m_panes.size(); ++i) {
        const std::optional<bool> on = AfxGetPlatform().GetIndicatorState(m_paneIDs[i]);
        const QString text = on.value_or(false) ? m_paneTexts[i] : QString();
        // One key press can pass the event filter several times on its way through the widgets;
        // the comparison avoids setting the same text again.
        if (m_panes[i]->text() != text)
            m_panes[i]->setText(text);
    }
}

QLabel* QtMainWindow::Pane(UINT nIndicatorID) const
{
    for (std::size_t i = 0; i < m_paneIDs.size(); ++i)
        if (m_paneIDs[i] == nIndicatorID)
            return m_panes[i];
    return nullptr;
}

// ---- Events ----

void QtMainWindow::closeEvent(QCloseEvent* event)
{
    if (m_pFrame == nullptr) {
        event->accept();
        return;
    }
    // The frame decides: closing its document destroys it, and its host hides this window.
    event->ignore();
    // The frame may destroy itself in this call and its host then detaches this window, so the
    // event is settled beforehand and nothing follows.
    m_pFrame->OnClose();
}

void QtMainWindow::changeEvent(QEvent* event)
{
    // Lock keys may have changed while another program had the keyboard, and no key event of that
    // arrives here.
    if (event->type() == QEvent::ActivationChange)
        UpdateKeyIndicators();
    QMainWindow::changeEvent(event);
}

void QtMainWindow::showEvent(QShowEvent* event)
{
    UpdateKeyIndicators();
    QMainWindow::showEvent(event);
}

bool QtMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        UpdateKeyIndicators();
    // The base class returns false, so the event goes on to its receiver; the filter only watches.
    return QMainWindow::eventFilter(watched, event);
}
