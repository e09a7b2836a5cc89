#include "explore/ViewExplorer.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <QMessageBox>
#include <atomic>
#include <memory>
#include <thread>
#include <algorithm>
#include <limits>
#include <string>

#include "analysis/ChannelName.h"
#include "docview/CFrameWnd.h"
#include "docview/CSettingsStore.h"
#include "docview/CWinApp.h"
#include "explore/AnalysisSettingsDialog.h"
#include "explore/AttachViewExplorer.h"
#include "explore/BackgroundJob.h"
#include "explore/BackgroundLoad.h"
#include "explore/ComparisonWindow.h"
#include "explore/DialogPlacement.h"
#include "explore/FiguresWindow.h"
#include "explore/MeasurementWindow.h"
#include "explore/OverviewDockSizer.h"
#include "export/PictureExport.h"
#include "explore/OverviewPane.h"
#include "explore/PlotNavigator.h"
#include "explore/ViewExport.h"
#include "qt/docview/QtFrameHost.h"
#include "qt/docview/QtMainWindow.h"
#include "qt/docview/QtViewWidget.h"
#include "res/ExploreTexts.h"
#include "res/LongAnalysisTexts.h"
#include "res/MeasurementTexts.h"
#include "view/LongAnalysisStore.h"
#include "view/SonalyxView.h"
#include "plot/WindowKind.h"

namespace {

// The one local file a drag carries; empty for several files, none, or remote ones.
constexpr const char* kSettingsSection = "Settings";
constexpr const char* kChannelEntry = "Channel";
constexpr const char* kLogFrequencyEntry = "LogFrequency";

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
    BuildContextMenu();
    new DialogPlacement(*this);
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
               (watched == m_pComparison.data() || watched == m_pFigures.data())) {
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
    m_nWheelRemainder -= notches * kWheelNotch;
    if (notches != 0)
        View()->StepFftPos(-notches);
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
        if (CSonalyxView* view = View())
            view->LoadWaveNamed(name.constData());
    });
    return true;
}

// ---- Context menu ----

void ViewExplorer::BuildContextMenu()
{
    m_pMenu = new QMenu(m_pWindow);
    m_pPeakMarksAction = m_pMenu->addAction(QString::fromUtf8(texts::kPeakMarksItem));
    m_pPeakMarksAction->setCheckable(true);
    connect(m_pPeakMarksAction, &QAction::triggered, this, [this](bool on) { SetPeakMarks(on); });
    m_pHarmonicMarksAction = m_pMenu->addAction(QString::fromUtf8(texts::kHarmonicMarksItem));
    m_pHarmonicMarksAction->setCheckable(true);
    connect(m_pHarmonicMarksAction, &QAction::triggered, this, [this](bool on) { SetHarmonicMarks(on); });
    m_pChannelMenu = m_pMenu->addMenu(QString::fromUtf8(texts::kChannelMenu));
    FillChannelMenu();
    m_pOverviewAction = m_pMenu->addAction(QString::fromUtf8(texts::kOverviewItem));
    m_pOverviewAction->setCheckable(true);
    connect(m_pOverviewAction, &QAction::triggered, this, [this](bool on) { SetOverview(on); });
    m_pLogFrequencyAction = m_pMenu->addAction(QString::fromUtf8(texts::kLogFrequencyItem));
    m_pLogFrequencyAction->setCheckable(true);
    connect(m_pLogFrequencyAction, &QAction::triggered, this, [this](bool on) { SetLogFrequency(on); });
    // The trace shown now kept under the live one, and their difference.
    m_pHoldAction = m_pMenu->addAction(QString::fromUtf8(texts::kHoldItem));
    m_pHoldAction->setCheckable(true);
    connect(m_pHoldAction, &QAction::triggered, this, [this](bool on) {
        if (CSonalyxView* view = View())
            on ? view->HoldTrace() : view->SetHeldTrace(std::nullopt);
    });
    m_pDifferenceAction = m_pMenu->addAction(QString::fromUtf8(texts::kDifferenceItem));
    m_pDifferenceAction->setCheckable(true);
    connect(m_pDifferenceAction, &QAction::triggered, this, [this](bool on) {
        if (CSonalyxView* view = View())
            view->SetOverlayDifference(on);
    });
    m_pMenu->addSeparator();
    m_pComparisonAction = m_pMenu->addAction(QString::fromUtf8(texts::kComparisonItem), this, [this] { ShowComparison(); });
    m_pFiguresAction = m_pMenu->addAction(QString::fromUtf8(texts::kFiguresItem), this, [this] { ShowFigures(); });
    m_pMeasurementAction = m_pMenu->addAction(QString::fromUtf8(measurement_texts::kMenuItem), this, [this] { ShowMeasurement(); });
    m_pAnalysisAction = m_pMenu->addAction(QString::fromUtf8(analysis_texts::kMenuItem), this, [this] { ShowAnalysisSettings(); });
    m_pMenu->addSeparator();
    m_pSavePictureAction = m_pMenu->addAction(QString::fromUtf8(texts::kSavePictureItem), this, [this] {
        if (CSonalyxView* view = View())
            ViewExport::SavePicture(*view);
    });
    m_pSaveCsvAction = m_pMenu->addAction(QString::fromUtf8(texts::kSaveCsvItem), this, [this] {
        if (CSonalyxView* view = View())
            ViewExport::SaveSpectrumCsv(*view);
    });
}

QAction* ViewExplorer::Action(Item item) const
{
    switch (item) {
    case Item::PeakMarks: return m_pPeakMarksAction;
    case Item::HarmonicMarks: return m_pHarmonicMarksAction;
    case Item::Channel: return m_pChannelMenu->menuAction();
    case Item::Overview: return m_pOverviewAction;
    case Item::LogFrequency: return m_pLogFrequencyAction;
    case Item::Hold: return m_pHoldAction;
    case Item::Difference: return m_pDifferenceAction;
    case Item::Comparison: return m_pComparisonAction;
    case Item::Figures: return m_pFiguresAction;
    case Item::AnalysisSettings: return m_pAnalysisAction;
    case Item::SavePicture: return m_pSavePictureAction;
    case Item::SaveCsv: return m_pSaveCsvAction;
    case Item::Measurement: return m_pMeasurementAction;
    }
    return nullptr;
}

ComparisonWindow* ViewExplorer::Comparison() const { return m_pComparison; }
FiguresWindow* ViewExplorer::Figures() const { return m_pFigures; }
MeasurementWindow* ViewExplorer::Measurement() const { return m_pMeasurement; }

void ViewExplorer::ShowContextMenu(const QPoint& globalPos)
{
    const CSonalyxView* view = View();
    const bool loaded = view != nullptr && view->m_bLoaded;
    m_pPeakMarksAction->setEnabled(loaded);
    m_pPeakMarksAction->setChecked(view != nullptr && view->GetPeakMarks() > 0);
    m_pOverviewAction->setChecked(m_pOverviewDock && (m_pOverviewDock->isVisible() ||
                                                      (m_pOverviewSizer != nullptr && m_pOverviewSizer->GivenWay())));
    m_pLogFrequencyAction->setChecked(view != nullptr && view->GetPlotAxes().logFrequency);
    m_pHoldAction->setEnabled(loaded);
    m_pHoldAction->setChecked(view != nullptr && view->GetHeldTrace().has_value());
    m_pDifferenceAction->setEnabled(view != nullptr && view->GetHeldTrace().has_value());
    m_pDifferenceAction->setChecked(view != nullptr && view->GetOverlayDifference());
    m_pHarmonicMarksAction->setEnabled(loaded);
    m_pHarmonicMarksAction->setChecked(view != nullptr && view->GetHarmonicMarks());
    m_pComparisonAction->setEnabled(loaded);
    m_pMeasurementAction->setEnabled(loaded);
    m_pAnalysisAction->setEnabled(!m_pJob->IsRunning());
    m_pSaveCsvAction->setEnabled(loaded);
    FillChannelMenu();
    m_pMenu->popup(globalPos);
}

void ViewExplorer::SetPeakMarks(bool on)
{
    CSonalyxView* view = View();
    if (view == nullptr)
        return;
    view->SetPeakMarks(on ? CSonalyxView::kMaxPeakMarks : 0);
}

void ViewExplorer::FillChannelMenu()
{
    m_pChannelMenu->clear();
    const CSonalyxView* view = View();
    const bool loaded = view != nullptr && view->m_bLoaded;
    const std::string chosen = view != nullptr ? ChannelToName(view->Channel()) : "left";
    auto* group = new QActionGroup(m_pChannelMenu);
    auto add = [&](const QString& text, const std::string& name) {
        QAction* action = m_pChannelMenu->addAction(text);
        action->setCheckable(true);
        action->setChecked(name == chosen);
        action->setData(QString::fromStdString(name));
        const std::optional<ChannelChoice> choice = ChannelFromName(name);
        action->setEnabled(!loaded || (choice && view->HasChannel(*choice)));
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, name] { SetChannel(QString::fromStdString(name)); });
    };
    add(QString::fromUtf8(texts::kLeftItem), "left");
    add(QString::fromUtf8(texts::kRightItem), "right");
    add(QString::fromUtf8(texts::kMidItem), "mid");
    add(QString::fromUtf8(texts::kSideItem), "side");
    // The channels beyond two of a multichannel file, and a numbered choice kept from before.
    int last = loaded ? view->m_nChannels : 0;
    if (view != nullptr && view->Channel().kind == ChannelChoice::Kind::Index)
        last = std::max(last, view->Channel().index + 1);
    for (int n = 3; n <= last; ++n)
        add(QString::fromUtf8(texts::kNumberedChannelItem).arg(n), std::to_string(n));
}

void ViewExplorer::SetChannel(const QString& name)
{
    CSonalyxView* view = View();
    const std::optional<ChannelChoice> choice = ChannelFromName(name.toStdString());
    if (view == nullptr || !choice)
        return;
    (void)view->SetChannel(*choice);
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

void ViewExplorer::ShowComparison()
{
    if (View() == nullptr || !View()->m_bLoaded)
        return;
    if (!m_pComparison) {
        m_pComparison = new ComparisonWindow([this] { return View(); }, m_pWindow);
        m_pComparison->installEventFilter(this);
    }
    m_pComparison->show();
    m_pComparison->raise();
    m_pComparison->update();
}

void ViewExplorer::ShowFigures()
{
    if (!m_pFigures) {
        m_pFigures = new FiguresWindow(m_pWindow);
        m_pFigures->installEventFilter(this);
    }
    if (const CSonalyxView* view = View())
        m_pFigures->SetCurrentKind(view->EffectiveLongAnalysis().kind);
    m_pFigures->show();
    m_pFigures->raise();
}

void ViewExplorer::ShowMeasurement()
{
    if (m_pWindow)
        m_pMeasurement = MeasurementWindow::Show(m_pMeasurement, *m_pWindow, findChild<DialogPlacement*>());
}

OverviewPane* ViewExplorer::Overview() const { return m_pOverview; }

void ViewExplorer::SetOverview(bool on)
{
    if (CWinApp* app = AfxGetApp())
        app->GetSettingsStore().WriteString(kOverviewSection, kOverviewEntry, on ? "1" : "0");
    if (!m_pWindow)
        return;
    const bool shown = m_pOverviewDock && m_pOverviewDock->isVisible();
    if (!on && m_pOverviewSizer != nullptr)
        m_pOverviewSizer->SetWanted(false);  // put away for want of room, and now not wanted
    if (on == shown)
        return;
    if (!m_pOverviewDock) {
        m_pOverviewDock = new QDockWidget(QString::fromUtf8(texts::kOverviewTitle), m_pWindow);
        m_pOverviewDock->setObjectName(QStringLiteral("OverviewDock"));
        m_pOverviewDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
        // The pane may outlive the explorer while the window is torn down: it asks the window.
        m_pOverview = new OverviewPane(
            [window = m_pWindow] {
                QtViewWidget* widget = window ? window->ViewWidget() : nullptr;
                return widget != nullptr ? dynamic_cast<CSonalyxView*>(widget->View()) : nullptr;
            },
            m_pOverviewDock);
        m_pOverviewDock->setWidget(m_pOverview);
        m_pWindow->addDockWidget(Qt::RightDockWidgetArea, m_pOverviewDock);
        m_pOverviewDock->hide();
        if (QtViewWidget* widget = ViewWidget())
            m_pOverviewSizer = new OverviewDockSizer(*m_pWindow, *m_pOverviewDock, *widget, exporting::kViewScreenSize.width());
    }
    if (m_pOverviewSizer != nullptr)
        m_pOverviewSizer->SetWanted(on);
    // The window grows by the pane and shrinks back, so the view keeps its size.
    QtViewWidget* widget = ViewWidget();
    const QSize view = widget != nullptr ? widget->size() : QSize();
    if (on)
        m_nWidthWithoutOverview = m_pWindow->width();
    m_pOverviewDock->setVisible(on);
    if (on) {
        m_pWindow->resize(m_pWindow->width() + OverviewPane::kWidth, m_pWindow->height());
        if (QLayout* layout = m_pWindow->layout(); layout != nullptr && widget != nullptr) {
            layout->activate();
            m_pWindow->resize(m_pWindow->width() + view.width() - widget->width(), m_pWindow->height());
            layout->activate();
        }
        m_pOverview->Follow();
    } else {
        m_pWindow->resize(m_nWidthWithoutOverview, m_pWindow->height());
    }
}

void ViewExplorer::ShowAnalysisSettings()
{
    CSonalyxView* view = View();
    if (view == nullptr)
        return;
    const analysis::LongAnalysisSettings before = view->GetLongAnalysis();
    AnalysisSettingsDialog dialog(before, m_pWindow);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const analysis::LongAnalysisSettings settings = dialog.Settings();
    m_declinedLoad.reset();  // asked for again
    // An average that is cancelled or fails leaves the screen and the settings as they
    // were: no plot claims an average it does not hold.
    (void)ApplyAnalysisSettings(settings, [this, before, settings](bool ok) {
        if (!ok) {
            if (CSonalyxView* shown = View())
                shown->SetLongAnalysis(before);
            return;
        }
        if (AfxGetApp() != nullptr)
            SaveLongAnalysis(AfxGetApp()->GetSettingsStore(), settings);
    });
}

bool ViewExplorer::ApplyAnalysisSettings(const analysis::LongAnalysisSettings& settings, std::function<void(bool ok)> then)
{
    CSonalyxView* view = View();
    if (view == nullptr)
        return false;
    view->SetLongAnalysis(settings);
    if (view->ShowsLongAnalysis() && view->EffectiveLongAnalysis().IsAverage() &&
        !view->HasAverageOf(view->EffectiveLongAnalysis()))
        return RunAverage(std::move(then));
    if (then)
        then(true);
    return true;
}

bool ViewExplorer::RunAverage(std::function<void(bool ok)> then)
{
    CSonalyxView* view = View();
    auto tell = [then](bool ok) {
        if (then)
            then(ok);
    };
    if (view == nullptr || m_bAveraging || !view->m_bLoaded) {
        tell(false);
        return false;
    }
    const analysis::LongAnalysisSettings settings = view->EffectiveLongAnalysis();
    // The worker reads the record through its own copy of the source, and keeps the samples it reads.
    const CSonalyxView::AnalysedRecord record = view->AnalysedRecordSource();
    // A file beyond the record is read in place, from the source the loaded signal keeps
    // (record.keep holds it for the worker).
    const SignalSource* inPlace = view->ShowsSourceInPlace() ? &view->ShownSource() : nullptr;
    const analysis::AverageRequest request = view->LongAverageRequest();
    const std::uint64_t load = view->LoadNumber();
    auto result = std::make_shared<analysis::AveragedSpectrum>();
    auto outcome = std::make_shared<std::optional<bool>>();
    auto work = [record, inPlace, request, result](BackgroundJob::Progress& progress) {
        try {
            *result = analysis::AverageSpectrum(inPlace != nullptr ? *inPlace : record.source, request, &progress);
        } catch (const std::exception&) {
            result->error = analysis::AverageError::OutOfMemory;
        }
    };
    auto done = [this, settings, load, result, outcome, tell](bool) {
        m_bAveraging = false;
        *outcome = FinishAverage(settings, load, std::move(*result));
        tell(**outcome);
    };
    auto cancelled = [this, outcome, tell] {
        m_bAveraging = false;
        m_declinedLoad = View() != nullptr ? std::optional<std::uint64_t>(View()->LoadNumber()) : std::nullopt;
        *outcome = false;
        tell(false);
    };
    BackgroundJob::Look look;
    look.title = analysis_texts::kDialogTitle;
    look.label = analysis_texts::kProgress;
    look.modal = true;  // the window stays as it is until the average is there
    m_bAveraging = true;
    m_pJob->Cancel();
    if (!m_pJob->Start(std::move(work), std::move(done), std::move(cancelled), look)) {  // no thread: as short of memory
        m_bAveraging = false;
        m_declinedLoad = view->LoadNumber();
        QMessageBox::warning(m_pWindow, QString::fromUtf8(analysis_texts::kDialogTitle),
                             QString::fromUtf8(analysis_texts::kOutOfMemory));
        tell(false);
        return false;
    }
    return outcome->value_or(true);  // still running: true until it says otherwise
}

QWidget* ViewExplorer::AverageProgressDialog() const { return m_bAveraging ? m_pJob->ProgressDialog() : nullptr; }

bool ViewExplorer::FinishAverage(const analysis::LongAnalysisSettings& settings, std::uint64_t load,
                                 analysis::AveragedSpectrum result)
{
    if (result.error != analysis::AverageError::None)
        m_declinedLoad = View() != nullptr ? std::optional<std::uint64_t>(View()->LoadNumber()) : std::nullopt;
    switch (result.error) {
    case analysis::AverageError::None:
        // The average of a signal another load has replaced meanwhile is dropped.
        if (CSonalyxView* shown = View(); shown != nullptr && shown->LoadNumber() == load)
            shown->AdoptAverage(settings, std::move(result));
        return true;
    case analysis::AverageError::Cancelled:
        return false;
    case analysis::AverageError::OutOfMemory:
        QMessageBox::warning(m_pWindow, QString::fromUtf8(analysis_texts::kDialogTitle),
                             QString::fromUtf8(analysis_texts::kOutOfMemory));
        return false;
    default:
        QMessageBox::warning(m_pWindow, QString::fromUtf8(analysis_texts::kDialogTitle),
                             QString::fromUtf8(analysis_texts::kReadError));
        return false;
    }
}

void ViewExplorer::ViewChanged()
{
    // Once this paint is done, the open reading is read again where the pointer stays.
    if (m_bHovering && !m_bRefreshQueued) {
        m_bRefreshQueued = true;
        QTimer::singleShot(0, this, [this] { RefreshToolTip(); });
    }
    if (m_pOverview && m_pOverviewDock && m_pOverviewDock->isVisible())
        m_pOverview->Follow();
    // A load of another file asks for its own average; the paint shows the plot meanwhile.
    if (CSonalyxView* view = View(); view != nullptr && !m_bAveraging && m_declinedLoad != view->LoadNumber() &&
                                     view->ShowsLongAnalysis() &&
                                     view->EffectiveLongAnalysis().IsAverage() &&
                                     !view->HasAverageOf(view->EffectiveLongAnalysis()))
        QTimer::singleShot(0, this, [this] { ApplyAnalysisSettings(View() != nullptr ? View()->GetLongAnalysis() : analysis::LongAnalysisSettings{}); });
    if (m_pComparison && m_pComparison->isVisible())
        m_pComparison->update();
    if (m_pFigures && m_pFigures->isVisible())
        m_pFigures->SetCurrentKind(View()->EffectiveLongAnalysis().kind);
    if (m_pMeasurement && m_pMeasurement->isVisible())
        m_pMeasurement->Follow();
}
