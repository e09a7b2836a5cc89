/*
 * Makes the comparison, figures and measurement windows when they are first asked for and keeps
 * them in step with the view. The pointers become null when Qt destroys a window, so the next
 * request makes a new one. The key filter is installed on the comparison and figures windows, the
 * same two that IsOneOf knows.
 */
#include "explore/FollowingWindows.h"

#include "explore/ComparisonWindow.h"
#include "explore/FiguresWindow.h"
#include "explore/MeasurementWindow.h"
#include "view/SonalyxView.h"

FollowingWindows::FollowingWindows(std::function<CSonalyxView*()> view, QWidget* window, QObject* keys)
    : QObject(keys), m_view(std::move(view)), m_pWindow(window), m_pKeys(keys)
{
}

ComparisonWindow* FollowingWindows::Comparison() const { return m_pComparison; }
FiguresWindow* FollowingWindows::Figures() const { return m_pFigures; }
MeasurementWindow* FollowingWindows::Measurement() const { return m_pMeasurement; }

bool FollowingWindows::IsOneOf(const QObject* watched) const
{
    // Without the null test, a null watched would match a window that has not been made yet.
    return watched != nullptr && (watched == m_pComparison.data() || watched == m_pFigures.data());
}

void FollowingWindows::ShowComparison()
{
    if (m_view() == nullptr || !m_view()->m_bLoaded)
        return;
    if (!m_pComparison) {
        m_pComparison = new ComparisonWindow(m_view, m_pWindow);
        m_pComparison->installEventFilter(m_pKeys);
    }
    m_pComparison->show();
    m_pComparison->raise();
    // The comparison reads the view when it paints, so a window that was already open needs this
    // to show the present frame.
    m_pComparison->update();
}

void FollowingWindows::ShowFigures()
{
    if (!m_pFigures) {
        m_pFigures = new FiguresWindow(m_pWindow);
        m_pFigures->installEventFilter(m_pKeys);
    }
    if (const CSonalyxView* view = m_view())
        m_pFigures->SetCurrentKind(view->EffectiveLongAnalysis().kind);
    m_pFigures->show();
    m_pFigures->raise();
}

void FollowingWindows::ShowMeasurement(QtMainWindow& window, const DialogPlacement* placement)
{
    m_pMeasurement = MeasurementWindow::Show(m_pMeasurement, window, placement);
}

void FollowingWindows::Follow()
{
    // Hidden windows are skipped, since each Show method brings its window up to date again.
    if (m_pComparison && m_pComparison->isVisible())
        m_pComparison->update();
    if (m_pFigures && m_pFigures->isVisible())
        m_pFigures->SetCurrentKind(m_view()->EffectiveLongAnalysis().kind);
    if (m_pMeasurement && m_pMeasurement->isVisible())
        m_pMeasurement->Follow();
}
