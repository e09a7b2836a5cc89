/*
 * Builds a popup menu once and brings its ticks and greying up to date from the current view each
 * time it is shown. Toggles and commands go through the explorer, or straight to the view it
 * returns at the moment of the click. Nothing about the view is stored here, so the view stays the
 * one source of truth. The channel submenu is the exception to the fixed layout: its entries are
 * rebuilt on each showing, since their number depends on the loaded file and the chosen channel.
 */
#include "explore/ViewContextMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <algorithm>
#include <optional>
#include <string>

#include "analysis/ChannelName.h"
#include "explore/ViewExplorer.h"
#include "explore/ViewExport.h"
#include "res/ExploreTexts.h"
#include "res/LongAnalysisTexts.h"
#include "res/MeasurementTexts.h"
#include "view/SonalyxView.h"

// Runs inside the explorer's own constructor, so building may use only what the explorer has by
// then: View() needs just its window pointer, while its other helpers are created later.
ViewContextMenu::ViewContextMenu(ViewExplorer& explorer, QWidget* window) : QObject(&explorer), m_explorer(explorer)
{
    Build(window);
}

void ViewContextMenu::Build(QWidget* window)
{
    m_pMenu = new QMenu(window);
    m_pPeakMarksAction = m_pMenu->addAction(QString::fromUtf8(texts::kPeakMarksItem));
    m_pPeakMarksAction->setCheckable(true);
    // Connected to triggered, not toggled: setChecked() in Show() does not emit triggered, so
    // ticking an item to match the view never sends a command back to it.
    connect(m_pPeakMarksAction, &QAction::triggered, this, [this](bool on) { m_explorer.SetPeakMarks(on); });
    m_pHarmonicMarksAction = m_pMenu->addAction(QString::fromUtf8(texts::kHarmonicMarksItem));
    m_pHarmonicMarksAction->setCheckable(true);
    connect(m_pHarmonicMarksAction, &QAction::triggered, this, [this](bool on) { m_explorer.SetHarmonicMarks(on); });
    m_pChannelMenu = m_pMenu->addMenu(QString::fromUtf8(texts::kChannelMenu));
    // Gives the submenu its entries before the first Show(), for callers that reach it through
    // ChannelMenu().
    FillChannelMenu();
    m_pOverviewAction = m_pMenu->addAction(QString::fromUtf8(texts::kOverviewItem));
    m_pOverviewAction->setCheckable(true);
    connect(m_pOverviewAction, &QAction::triggered, this, [this](bool on) { m_explorer.SetOverview(on); });
    m_pLogFrequencyAction = m_pMenu->addAction(QString::fromUtf8(texts::kLogFrequencyItem));
    m_pLogFrequencyAction->setCheckable(true);
    connect(m_pLogFrequencyAction, &QAction::triggered, this, [this](bool on) { m_explorer.SetLogFrequency(on); });
    // The trace shown now kept under the live one, and their difference.
    m_pHoldAction = m_pMenu->addAction(QString::fromUtf8(texts::kHoldItem));
    m_pHoldAction->setCheckable(true);
    connect(m_pHoldAction, &QAction::triggered, this, [this](bool on) {
        // The view is fetched at the click, as it may have gone since the menu opened. Unticking
        // drops the held trace.
        if (CSonalyxView* view = m_explorer.View())
            on ? view->HoldTrace() : view->SetHeldTrace(std::nullopt);
    });
    m_pDifferenceAction = m_pMenu->addAction(QString::fromUtf8(texts::kDifferenceItem));
    m_pDifferenceAction->setCheckable(true);
    connect(m_pDifferenceAction, &QAction::triggered, this, [this](bool on) {
        if (CSonalyxView* view = m_explorer.View())
            view->SetOverlayDifference(on);
    });
    m_pMenu->addSeparator();
    m_pComparisonAction = m_pMenu->addAction(QString::fromUtf8(texts::kComparisonItem), this, [this] { m_explorer.ShowComparison(); });
    m_pFiguresAction = m_pMenu->addAction(QString::fromUtf8(texts::kFiguresItem), this, [this] { m_explorer.ShowFigures(); });
    m_pMeasurementAction = m_pMenu->addAction(QString::fromUtf8(measurement_texts::kMenuItem), this, [this] { m_explorer.ShowMeasurement(); });
    m_pAnalysisAction = m_pMenu->addAction(QString::fromUtf8(analysis_texts::kMenuItem), this, [this] { m_explorer.ShowAnalysisSettings(); });
    m_pMenu->addSeparator();
    m_pSavePictureAction = m_pMenu->addAction(QString::fromUtf8(texts::kSavePictureItem), this, [this] {
        if (CSonalyxView* view = m_explorer.View())
            ViewExport::SavePicture(*view);
    });
    m_pSaveCsvAction = m_pMenu->addAction(QString::fromUtf8(texts::kSaveCsvItem), this, [this] {
        if (CSonalyxView* view = m_explorer.View())
            ViewExport::SaveSpectrumCsv(*view);
    });
}

QAction* ViewContextMenu::Action(Item item) const
{
    switch (item) {
    case Item::PeakMarks: return m_pPeakMarksAction;
    case Item::HarmonicMarks: return m_pHarmonicMarksAction;
    // A submenu has no separate action member; this is the entry that opens it in the parent menu.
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

void ViewContextMenu::Show(const QPoint& globalPos, bool overviewWanted, bool analysisFree)
{
    const CSonalyxView* view = m_explorer.View();
    // Implies a non-null view, which the channel entries rely on too.
    const bool loaded = view != nullptr && view->m_bLoaded;
    m_pPeakMarksAction->setEnabled(loaded);
    // The view keeps a count of marks, not a flag: the explorer sets its maximum or 0, and any
    // count above 0 ticks the item.
    m_pPeakMarksAction->setChecked(view != nullptr && view->GetPeakMarks() > 0);
    m_pOverviewAction->setChecked(overviewWanted);
    m_pLogFrequencyAction->setChecked(view != nullptr && view->GetPlotAxes().logFrequency);
    m_pHoldAction->setEnabled(loaded);
    m_pHoldAction->setChecked(view != nullptr && view->GetHeldTrace().has_value());
    // Depends on a held trace rather than on a loaded signal, as there is nothing to subtract
    // without one.
    m_pDifferenceAction->setEnabled(view != nullptr && view->GetHeldTrace().has_value());
    m_pDifferenceAction->setChecked(view != nullptr && view->GetOverlayDifference());
    m_pHarmonicMarksAction->setEnabled(loaded);
    m_pHarmonicMarksAction->setChecked(view != nullptr && view->GetHarmonicMarks());
    m_pComparisonAction->setEnabled(loaded);
    m_pMeasurementAction->setEnabled(loaded);
    // The explorer passes false while its background job runs.
    m_pAnalysisAction->setEnabled(analysisFree);
    m_pSaveCsvAction->setEnabled(loaded);
    FillChannelMenu();
    // popup() returns at once; the chosen action fires later from the event loop.
    m_pMenu->popup(globalPos);
}

void ViewContextMenu::FillChannelMenu()
{
    // Deletes the old entries, so a QAction pointer taken from this submenu does not outlive the
    // next Show().
    m_pChannelMenu->clear();
    const CSonalyxView* view = m_explorer.View();
    const bool loaded = view != nullptr && view->m_bLoaded;
    const std::string chosen = view != nullptr ? ChannelToName(view->Channel()) : "left";
    // Exclusive by default, so at most one channel is ticked.
    auto* group = new QActionGroup(m_pChannelMenu);
    auto add = [&](const QString& text, const std::string& name) {
        QAction* action = m_pChannelMenu->addAction(text);
        action->setCheckable(true);
        action->setChecked(name == chosen);
        action->setData(QString::fromStdString(name));
        const std::optional<ChannelChoice> choice = ChannelFromName(name);
        // Without a signal every channel may be chosen ahead; with one, only those the file has.
        action->setEnabled(!loaded || (choice && view->HasChannel(*choice)));
        group->addAction(action);
        // The name is captured by value because the parameter is a reference that ends with this
        // call.
        connect(action, &QAction::triggered, this, [this, name] { m_explorer.SetChannel(QString::fromStdString(name)); });
    };
    add(QString::fromUtf8(texts::kLeftItem), "left");
    add(QString::fromUtf8(texts::kRightItem), "right");
    add(QString::fromUtf8(texts::kMidItem), "mid");
    add(QString::fromUtf8(texts::kSideItem), "side");
    // The channels beyond two of a multichannel file, and a numbered choice kept from before.
    int last = loaded ? view->m_nChannels : 0;
    // The index counts from zero, the entries from one. With index 4 kept and a two-channel file
    // loaded, last rises from 2 to 5, so 3, 4 and 5 are listed.
    if (view != nullptr && view->Channel().kind == ChannelChoice::Kind::Index)
        last = std::max(last, view->Channel().index + 1);
    // Starts at 3 because the first two channels are left and right above; a last below 3 adds
    // nothing.
    for (int n = 3; n <= last; ++n)
        add(QString::fromUtf8(texts::kNumberedChannelItem).arg(n), std::to_string(n));
}
