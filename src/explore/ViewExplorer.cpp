#include "explore/ViewExplorer.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <string>

#include "analysis/ChannelName.h"
#include "docview/CFrameWnd.h"
#include "docview/CSettingsStore.h"
#include "docview/CWinApp.h"
#include "explore/AttachViewExplorer.h"
#include "explore/AverageRunner.h"
#include "explore/BackgroundJob.h"
#include "explore/BackgroundLoad.h"
#include "explore/DialogPlacement.h"
#include "explore/FollowingWindows.h"
#include "explore/OverviewDock.h"
#include "explore/PlotNavigator.h"
#include "qt/docview/QtFrameHost.h"
#include "qt/docview/QtMainWindow.h"
#include "qt/docview/QtViewWidget.h"
#include "res/ExploreTexts.h"
#include "view/LongAnalysisStore.h"
#include "view/SonalyxView.h"
#include "plot/WindowKind.h"

namespace {

// The one local file a drag carries; empty for several files, none, or remote ones.
constexpr const char* kSettingsSection = "Settings";
constexpr const char* kChannelEntry = "Channel";
constexpr const char* kLogFrequencyEntry = "LogFrequency";

// The drag and drop handlers both take the empty string as a refusal.
QString DroppedFile(const QMimeData* mime)
{
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1)
        return {};
    const QUrl url = mime->urls().constFirst();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

// The file's name and the analysed frame's place, as the hovered reading shows them.
std::string FramePlaceOf(const CSonalyxView& view)
{
    FramePlace place;
    const std::string& path = view.m_strLoadedPath;
    place.fileName = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    place.percent = view.m_nFftPos;
    const analysis::LongAnalysisSettings settings = view.EffectiveLongAnalysis();
    // Of the signal shown: a file read in place may hold more frames than the record counts.
    SignalFacts facts = view.RecordSource().Facts();
    facts.frames = view.SignalFrames();
    place.startSample = settings.IsPlain() ? analysis::FrameStart(facts.frames, view.m_nFftPos, CSonalyxView::kFftLength)
                                           : std::max<std::int64_t>(0, analysis::AnalysedSamples(settings, facts, view.m_nFftPos).start);
    place.sampleRateHz = view.m_nSampleRate;
    place.winType = view.m_nWinType;
    // A long frame or an average says its kind and length, an average its span instead of a place.
    if (!settings.IsPlain())
        place.windowName = CSonalyxView::LongKindCaption(settings.kind) + std::string("  N=") + std::to_string(settings.length);
    place.average = CSonalyxView::LongAverageCaption(settings);
    place.channel = view.GetPlotSettings().channelCaption;
    return FramePlaceText(place);
}

} // namespace

// May be called again for the same frame: a window that already has an explorer keeps it. The
// window owns the new object as its parent, and the view's widget has to exist by then because the
// constructor hooks into it.
void AttachViewExplorer(CFrameWnd& frame)
{
    QtMainWindow* window = QtFrameHost::WindowOf(&frame);
    if (window != nullptr && window->ViewWidget() != nullptr && ViewExplorer::Of(window) == nullptr)
        new ViewExplorer(*window);
}

ViewExplorer::ViewExplorer(QtMainWindow& window) : QObject(&window), m_pWindow(&window)
{
    window.setAcceptDrops(true);
    window.installEventFilter(this);
    m_pWatchedWindow = &window;
    if (QtViewWidget* widget = ViewWidget()) {
        widget->setMouseTracking(true);
        widget->installEventFilter(this);
        m_pWatchedView = widget;
    }
    m_pMenu = new ViewContextMenu(*this, m_pWindow);
    m_pFollowing = new FollowingWindows([this] { return View(); }, m_pWindow, this);
    m_pOverviewDock = new OverviewDock(window, this);
    m_pPlacement = new DialogPlacement(*this);
    // Installed after the explorer's filter, it sees the view's events first.
    if (QtViewWidget* widget = ViewWidget(); widget != nullptr && View() != nullptr)
        new PlotNavigator(*widget, [self = QPointer<ViewExplorer>(this)] { return self ? self->View() : nullptr; });
    if (CWinApp* app = AfxGetApp(); app != nullptr &&
        app->GetSettingsStore().GetString(kOverviewSection, kOverviewEntry, "0") == CString("1"))
        SetOverview(true);
    // The channel chosen in an earlier session.
    if (CWinApp* app = AfxGetApp(); app != nullptr && View() != nullptr) {
        const CString saved = app->GetSettingsStore().GetString(kSettingsSection, kChannelEntry, "left");
        if (const std::optional<ChannelChoice> choice = ChannelFromName(saved.GetString())) {
            (void)View()->SetChannel(*choice);
            View()->NoteMissingChannel();  // a file loaded at start-up that lacks it
        }
    }
    // The windows that follow the view hear of every change it makes.
    if (CSonalyxView* view = View())
        view->SetChangeListener([self = QPointer<ViewExplorer>(this)] {
            if (self)
                self->ViewChanged();
        });
    // Loads of the load command, a drop and --load are read off the UI thread.
    m_pJob = new BackgroundJob(m_pWindow, this);
    m_pLoad = new BackgroundLoad([self = QPointer<ViewExplorer>(this)] { return self ? self->View() : nullptr; }, *m_pJob, this);
    m_pAverager = new AverageRunner([this] { return View(); }, m_pWindow, *m_pJob, this);
    if (CSonalyxView* view = View())
        view->m_fnStartLoad = [load = QPointer<BackgroundLoad>(m_pLoad)](const char* path, bool reportCannotOpen) {
            return load && load->Start(path, reportCannotOpen);
        };
    // The frequency axis chosen in an earlier session.
    if (CWinApp* app = AfxGetApp(); app != nullptr && View() != nullptr &&
                                    app->GetSettingsStore().GetString(kSettingsSection, kLogFrequencyEntry, "0") == CString("1"))
        SetLogFrequency(true);
    // The settings the dialog stored last time; none stored leaves the plain frame.
    if (CSonalyxView* view = View(); view != nullptr && AfxGetApp() != nullptr)
        view->SetLongAnalysis(LoadLongAnalysis(AfxGetApp()->GetSettingsStore()));
}

// The view's listener holds only a guarded pointer: it goes quiet with the explorer, and
// the main window it would be reached through may already be half torn down here.
ViewExplorer::~ViewExplorer() = default;

// Searching the direct children is enough, because the constructor makes the window the explorer's
// parent.
ViewExplorer* ViewExplorer::Of(const QtMainWindow* window)
{
    if (window == nullptr)
        return nullptr;
    for (QObject* child : window->children())
        if (auto* explorer = dynamic_cast<ViewExplorer*>(child))
            return explorer;
    return nullptr;
}

QtViewWidget* ViewExplorer::ViewWidget() const { return m_pWindow ? m_pWindow->ViewWidget() : nullptr; }

// Looked up at each call instead of being stored, so the answer is nullptr once the window or its
// widget is gone, or when the widget shows another kind of view. Code that runs later, from a
// timer or a menu, has to ask again.
CSonalyxView* ViewExplorer::View() const
{
    QtViewWidget* widget = ViewWidget();
    return widget != nullptr ? dynamic_cast<CSonalyxView*>(widget->View()) : nullptr;
}

bool ViewExplorer::eventFilter(QObject* watched, QEvent* event)
{
    // Only these reach the windows below: the others (those of a window being torn
    // down among them) pass untouched, before any window is looked at.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::ToolTip:
    case QEvent::ContextMenu:
    case QEvent::MouseMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Leave:
        break;
    default:
        return false;
    }
    if (View() == nullptr)
        return false;
    if (watched == m_pWatchedView) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (HandleKey(static_cast<QKeyEvent*>(event)))
                return true;
            break;
        case QEvent::Wheel:
            if (HandleWheel(static_cast<QWheelEvent*>(event)))
                return true;
            break;
        case QEvent::ToolTip: {
            auto* help = static_cast<QHelpEvent*>(event);
            return HandleToolTip(help->pos(), help->globalPos());
        }
        case QEvent::ContextMenu:
            ShowContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        case QEvent::MouseMove:
            // An open reading follows the pointer from bin to bin, and comes back after
            // a key took it away.
            if (QToolTip::isVisible() || m_bHovering) {
                auto* move = static_cast<QMouseEvent*>(event);
                HandleToolTip(move->position().toPoint(), move->globalPosition().toPoint());
            }
            break;
        case QEvent::Leave:
            m_bHovering = false;
            break;
        default:
            break;
        }
    } else if (event->type() == QEvent::KeyPress && watched != nullptr &&
               m_pFollowing->IsOneOf(watched)) {
        // The windows that follow the view take its keys for it.
        if (HandleKey(static_cast<QKeyEvent*>(event)))
            return true;
    } else if (watched == m_pWatchedWindow) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)
            return HandleDragEnter(event);
        if (event->type() == QEvent::Drop)
            return HandleDrop(event);
    }
    return QObject::eventFilter(watched, event);
}

bool ViewExplorer::HandleKey(QKeyEvent* event)
{
    // With Ctrl, Alt or Meta a key belongs to the accelerators and the menus.
    if ((event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) != Qt::NoModifier)
        return false;
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        ShowContextMenuOnView();
        return true;
    }
    CSonalyxView* view = View();
    const int key = event->key();
    if (key == Qt::Key_Escape && m_pLoad->IsLoading()) {
        m_pLoad->Cancel();
        return true;
    }
    const int digit = key - static_cast<int>(Qt::Key_0);
    if (digit >= 0 && digit < static_cast<int>(WindowKind::kCount)) {
        view->SetWindowKind(digit);
        return true;
    }
    switch (key) {
    case Qt::Key_Left: view->StepFftPos(-1); return true;
    case Qt::Key_Right: view->StepFftPos(+1); return true;
    case Qt::Key_PageUp: view->StepFftPos(-kPageStep); return true;
    case Qt::Key_PageDown: view->StepFftPos(+kPageStep); return true;
    case Qt::Key_Home: view->SetFftPos(CSonalyxView::kMinFftPos); return true;
    case Qt::Key_End: view->SetFftPos(CSonalyxView::kMaxFftPos); return true;
    case Qt::Key_Up: view->StepWindowKind(-1); return true;
    case Qt::Key_Down: view->StepWindowKind(+1); return true;
    default: return false;
    }
}

bool ViewExplorer::HandleWheel(QWheelEvent* event)
{
    // Turned towards the user the wheel moves on through the file, as the slider's
    // down keys do; away from the user it moves back.
    m_nWheelRemainder += event->angleDelta().y();
    const int notches = m_nWheelRemainder / kWheelNotch;
    // What is left of an unfinished notch waits for the next event, so two half turns make one
    // step. The division rounds towards zero, which treats both directions alike.
    m_nWheelRemainder -= notches * kWheelNotch;
    if (notches != 0)
        View()->StepFftPos(-notches);
    // Accepted even when no full notch has come together, so that part of a turn does not scroll
    // something else.
    event->accept();
    return true;
}

bool ViewExplorer::HandleToolTip(const QPoint& pos, const QPoint& globalPos)
{
    const std::optional<BinReading> reading = View()->BinAt(pos.x(), pos.y());
    if (!reading) {
        m_bHovering = false;
        QToolTip::hideText();
        return true;
    }
    m_hoverPos = pos;
    m_bHovering = true;
    std::string text = BinReadingText(reading->bin, reading->frequencyHz, reading->levelDb) + "\n" + FramePlaceOf(*View());
    if (const std::vector<CursorMark> cursors = View()->CursorReadings(); !cursors.empty())
        text += "\n" + CursorSummary(cursors);
    QToolTip::showText(globalPos, QString::fromStdString(text), ViewWidget());
    return true;
}

void ViewExplorer::RefreshToolTip()
{
    // Cleared before the early return, otherwise a refresh that finds nothing to do would block
    // the later ones.
    m_bRefreshQueued = false;
    QtViewWidget* widget = ViewWidget();
    // Qt takes a reading away at any key; while the pointer stays it comes back.
    if (!m_bHovering || widget == nullptr || View() == nullptr)
        return;
    HandleToolTip(m_hoverPos, widget->mapToGlobal(m_hoverPos));
}

void ViewExplorer::ShowContextMenuOnView()
{
    if (QtViewWidget* widget = ViewWidget())
        ShowContextMenu(widget->mapToGlobal(QPoint(CSonalyxView::kPlotLeft, CSonalyxView::kPlotTop)));
}

bool ViewExplorer::HandleDragEnter(QEvent* event)
{
    // Always a copy: a file manager that is told Move deletes the dropped file.
    auto* drag = static_cast<QDragMoveEvent*>(event);
    // A source that does not offer copying is turned away, even if it would allow a move. The
    // event counts as handled either way: ignoring it is the answer that shows the refusal to the
    // dragging program.
    if (DroppedFile(drag->mimeData()).isEmpty() || !(drag->possibleActions() & Qt::CopyAction)) {
        drag->ignore();
        return true;
    }
    drag->setDropAction(Qt::CopyAction);
    drag->accept();
    return true;
}

bool ViewExplorer::HandleDrop(QEvent* event)
{
    auto* drop = static_cast<QDropEvent*>(event);
    // The path is taken out now because the event's data lasts no longer than the drop, while the
    // file is loaded afterwards.
    const QString file = DroppedFile(drop->mimeData());
    if (file.isEmpty() || !(drop->possibleActions() & Qt::CopyAction)) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // Loaded once the drop has returned: a refusal's message box must not hold the
    // dragging program inside its drag.
    QTimer::singleShot(0, this, [this, name = QFile::encodeName(file)] {
        // The view is looked up again, as it may have gone between the drop and this call.
        if (CSonalyxView* view = View())
            view->LoadWaveNamed(name.constData());
    });
    return true;
}

// ---- Context menu ----

QAction* ViewExplorer::Action(Item item) const { return m_pMenu->Action(item); }

ComparisonWindow* ViewExplorer::Comparison() const { return m_pFollowing->Comparison(); }
FiguresWindow* ViewExplorer::Figures() const { return m_pFollowing->Figures(); }
MeasurementWindow* ViewExplorer::Measurement() const { return m_pFollowing->Measurement(); }

void ViewExplorer::ShowContextMenu(const QPoint& globalPos)
{
    m_pMenu->Show(globalPos, m_pOverviewDock->Wanted(), !m_pJob->IsRunning());
}

void ViewExplorer::SetPeakMarks(bool on)
{
    CSonalyxView* view = View();
    if (view == nullptr)
        return;
    // The menu offers only on and off, so on means the largest number of marks. ShowContextMenu in
    // turn counts any number above zero as on.
    view->SetPeakMarks(on ? CSonalyxView::kMaxPeakMarks : 0);
}

void ViewExplorer::SetChannel(const QString& name)
{
    CSonalyxView* view = View();
    // A name that is not understood changes neither the view nor the stored setting.
    const std::optional<ChannelChoice> choice = ChannelFromName(name.toStdString());
    if (view == nullptr || !choice)
        return;
    (void)view->SetChannel(*choice);
    // Stored under the name and not as a number, the form the constructor reads back through
    // ChannelFromName.
    if (CWinApp* app = AfxGetApp())
        app->GetSettingsStore().WriteString(kSettingsSection, kChannelEntry, name.toStdString().c_str());
    view->Changed();  // the overview and the other windows follow the channel too
}

void ViewExplorer::SetLogFrequency(bool on)
{
    if (CWinApp* app = AfxGetApp())
        app->GetSettingsStore().WriteString(kSettingsSection, kLogFrequencyEntry, on ? "1" : "0");
    CSonalyxView* view = View();
    if (view == nullptr)
        return;
    PlotAxes axes = view->GetPlotAxes();
    axes.logFrequency = on;
    view->SetPlotAxes(axes);
}

void ViewExplorer::SetHarmonicMarks(bool on)
{
    if (CSonalyxView* view = View())
        view->SetHarmonicMarks(on);
}

void ViewExplorer::ShowComparison() { m_pFollowing->ShowComparison(); }
void ViewExplorer::ShowFigures() { m_pFollowing->ShowFigures(); }

void ViewExplorer::ShowMeasurement()
{
    if (m_pWindow)
        m_pFollowing->ShowMeasurement(*m_pWindow, m_pPlacement);
}

OverviewPane* ViewExplorer::Overview() const { return m_pOverviewDock->Pane(); }

void ViewExplorer::SetOverview(bool on)
{
    if (CWinApp* app = AfxGetApp())
        app->GetSettingsStore().WriteString(kOverviewSection, kOverviewEntry, on ? "1" : "0");
    m_pOverviewDock->SetShown(on);
}

void ViewExplorer::SetOverviewFloating(bool on)
{
    m_pOverviewDock->SetFloating(on);
    if (on && !m_pOverviewDock->Wanted())
        SetOverview(true);
}

void ViewExplorer::ShowAnalysisSettings() { m_pAverager->ShowSettings(); }

bool ViewExplorer::ApplyAnalysisSettings(const analysis::LongAnalysisSettings& settings, std::function<void(bool ok)> then)
{
    return m_pAverager->Apply(settings, std::move(then));
}

bool ViewExplorer::RunAverage(std::function<void(bool ok)> then) { return m_pAverager->Run(std::move(then)); }
bool ViewExplorer::IsAveraging() const { return m_pAverager != nullptr && m_pAverager->IsAveraging(); }
QWidget* ViewExplorer::AverageProgressDialog() const { return m_pAverager->ProgressDialog(); }

void ViewExplorer::ViewChanged()
{
    // Once this paint is done, the open reading is read again where the pointer stays.
    if (m_bHovering && !m_bRefreshQueued) {
        m_bRefreshQueued = true;
        QTimer::singleShot(0, this, [this] { RefreshToolTip(); });
    }
    m_pOverviewDock->Follow();
    // A load of another file asks for its own average.
    if (m_pAverager != nullptr)
        m_pAverager->AskForMissing();
    m_pFollowing->Follow();
}
