/*
 * Turns wheel, mouse and key events of the plot's widget into changes of the view's axes and
 * cursors. An event filter sees them before the widget does; returning true keeps an event from
 * it, returning false passes it on. A press chooses a gesture (rectangle, pan or click) by setting
 * a flag, the moves carry on the first two, and the release ends it. Each zoom is worked out by
 * PlotZoom from the settings shown at that moment and handed to SetPlotAxes, so no axes are stored
 * here.
 */
#include "explore/PlotNavigator.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "plot/CursorMarks.h"
#include "plot/PlotZoom.h"
#include "plot/SpectrumPlot.h"
#include "view/SonalyxView.h"

namespace {

constexpr int kWheelNotch = 120;
constexpr int kMinBand = 3;  // a smaller rectangle is a click

} // namespace

// A child of the widget, so it lives no longer than what it filters.
PlotNavigator::PlotNavigator(QWidget& widget, std::function<CSonalyxView*()> source)
    : QObject(&widget), m_pWidget(&widget), m_source(std::move(source))
{
    widget.installEventFilter(this);
}

QPointF PlotNavigator::InPlot(const QPoint& pos)
{
    return QPointF(pos.x() - CSonalyxView::kPlotLeft, pos.y() - CSonalyxView::kPlotTop);
}

// Both edges count as inside, so that the last frequency and the lowest level can be reached.
bool PlotNavigator::OverPlot(const QPoint& pos)
{
    const QPointF p = InPlot(pos);
    return p.x() >= 0 && p.x() <= SpectrumPlot::kWidth && p.y() >= 0 && p.y() <= SpectrumPlot::kHeight;
}

bool PlotNavigator::eventFilter(QObject* watched, QEvent* event)
{
    // Only these are looked at: the others (those of a window being torn down, the view
    // perhaps gone already) pass untouched, before the view is asked for.
    switch (event->type()) {
    case QEvent::Wheel:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        break;
    default:
        return false;
    }
    // Asked for anew at each event, since the view may have gone since the last one.
    m_pView = m_source ? m_source() : nullptr;
    if (watched != m_pWidget || m_pView == nullptr || !m_pView->m_bLoaded)
        return false;
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const Qt::KeyboardModifiers mods = wheel->modifiers();
        // Compared for equality, so Ctrl and Shift together are neither and the wheel passes on.
        const bool freq = mods == Qt::ControlModifier;
        const bool level = mods == Qt::ShiftModifier;
        const QPoint pos = wheel->position().toPoint();
        if ((!freq && !level) || !OverPlot(pos))
            return false;
        // Qt turns a vertical wheel with Shift into a horizontal one on some platforms.
        const int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
        // Each axis saves up its own part notches; a shared remainder would let a half turn with
        // Ctrl count towards the level.
        int& remainder = freq ? m_nFreqWheel : m_nLevelWheel;
        remainder += delta;
        const int notches = remainder / kWheelNotch;
        remainder -= notches * kWheelNotch;
        if (notches != 0) {
            // The exponent's sign gives the direction, so one notch back undoes one notch forward,
            // apart from what the axes' limits hold back.
            const double factor = std::pow(kNotchFactor, notches);
            const QPointF at = InPlot(pos);
            const PlotSettings shown = m_pView->GetPlotSettings();
            m_pView->SetPlotAxes(freq ? PlotZoom::ZoomFrequency(shown, at.x(), factor) : PlotZoom::ZoomLevel(shown, at.y(), factor));
        }
        // Taken even when no full notch has come together, or the widget would act on the pieces
        // in between.
        wheel->accept();
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        if (!OverPlot(pos))
            return false;
        if (mouse->button() == Qt::LeftButton && mouse->modifiers() == Qt::ShiftModifier) {
            m_bBanding = true;
            m_bandFrom = pos;
            if (m_pBand == nullptr)
                m_pBand = new QRubberBand(QRubberBand::Rectangle, m_pWidget);
            m_pBand->setGeometry(QRect(pos, QSize()));
            m_pBand->show();
            return true;
        }
        if (mouse->button() == Qt::MiddleButton) {
            m_bPanning = true;
            m_panFrom = pos;
            return true;
        }
        // Only noted here, and the press still goes on to the widget. The cursor waits for the
        // release, when it is known whether the mouse stayed in place.
        if (mouse->button() == Qt::LeftButton &&
            (mouse->modifiers() == Qt::NoModifier || mouse->modifiers() == Qt::ControlModifier)) {
            m_bClicking = true;
            m_bSnapping = mouse->modifiers() == Qt::ControlModifier;
            m_clickAt = pos;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        // No check of the plot's bounds: a gesture begun inside goes on when the pointer leaves
        // it.
        if (m_bBanding) {
            m_pBand->setGeometry(QRect(m_bandFrom, pos).normalized());
            return true;
        }
        if (m_bPanning) {
            const QPoint d = pos - m_panFrom;
            if (d.isNull())
                return true;
            // Each step pans the axes as they now are, so the starting point has to move along;
            // otherwise the earlier distance would be added again at every move.
            m_panFrom = pos;
            m_pView->SetPlotAxes(PlotZoom::Pan(m_pView->GetPlotSettings(), d.x(), d.y()));
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_bBanding && mouse->button() == Qt::LeftButton) {
            m_bBanding = false;
            m_pBand->hide();
            const QPoint to = mouse->position().toPoint();
            const QPointF a = InPlot(m_bandFrom);
            const QPointF b = InPlot(to);
            // One long side is enough: 40 x 1 zooms, 2 x 2 does not. The corners are then clamped,
            // as the release may lie outside the plot.
            if (std::abs(to.x() - m_bandFrom.x()) >= kMinBand || std::abs(to.y() - m_bandFrom.y()) >= kMinBand) {
                const auto clampX = [](double x) { return std::clamp(x, 0.0, static_cast<double>(SpectrumPlot::kWidth)); };
                const auto clampY = [](double y) { return std::clamp(y, 0.0, static_cast<double>(SpectrumPlot::kHeight)); };
                m_pView->SetPlotAxes(PlotZoom::ZoomToRect(m_pView->GetPlotSettings(), clampX(a.x()), clampY(a.y()), clampX(b.x()),
                                                          clampY(b.y())));
            }
            return true;
        }
        if (m_bPanning && mouse->button() == Qt::MiddleButton) {
            m_bPanning = false;
            return true;
        }
        if (m_bClicking && mouse->button() == Qt::LeftButton) {
            m_bClicking = false;
            const QPoint pos = mouse->position().toPoint();
            // The two distances are added: a move of (1, 1) is still a click, one of (2, 1) is
            // not.
            if ((pos - m_clickAt).manhattanLength() < kMinBand && OverPlot(pos)) {
                // A, then B, then A again: each click moves the cursor set longest ago.
                const PlotSettings plotted =
                    m_pView->ShowsLongAnalysis() ? m_pView->GetPlotSettings().OneSided() : m_pView->GetPlotSettings();
                double hz = PlotHzOfX(plotted, InPlot(pos).x());
                // With Ctrl the cursor goes to the nearest of the tones the readout finds.
                if (m_bSnapping && !m_pView->ShowsLongAnalysis()) {
                    const std::vector<ToneEstimate> tones = m_pView->EstimateTones(CSonalyxView::kMaxPeakMarks);
                    std::optional<double> nearest;
                    // The strict comparison keeps the first of two tones equally near; with no
                    // tones at all the cursor stays at the clicked frequency.
                    for (const ToneEstimate& tone : tones)
                        if (!nearest || std::fabs(tone.frequencyHz - hz) < std::fabs(*nearest - hz))
                            nearest = tone.frequencyHz;
                    hz = nearest.value_or(hz);
                }
                m_pView->SetCursor(m_nNextCursor, hz);
                m_nNextCursor = m_nNextCursor == CSonalyxView::kCursorA ? CSonalyxView::kCursorB : CSonalyxView::kCursorA;
            }
        }
        return false;
    }
    // Qt sends this in place of the second press, so m_bClicking stays unset and the second
    // release moves no cursor.
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !OverPlot(mouse->position().toPoint()))
            return false;
        m_pView->SetPlotAxes(PlotZoom::Unzoomed(m_pView->GetPlotAxes()));
        return true;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Escape is taken only while a cursor is set, and otherwise passes on to whatever else
        // uses it. Afterwards the next click sets A again.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
            (m_pView->CursorHz(CSonalyxView::kCursorA) || m_pView->CursorHz(CSonalyxView::kCursorB))) {
            m_pView->SetCursor(CSonalyxView::kCursorA, std::nullopt);
            m_pView->SetCursor(CSonalyxView::kCursorB, std::nullopt);
            m_nNextCursor = CSonalyxView::kCursorA;
            return true;
        }
        if (key->key() != Qt::Key_Backspace || key->modifiers() != Qt::NoModifier)
            return false;
        m_pView->SetPlotAxes(PlotZoom::Unzoomed(m_pView->GetPlotAxes()));
        return true;
    }
    default:
        return false;
    }
}
