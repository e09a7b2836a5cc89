/*
 * Watches the whole application for windows being shown and moves the dialog whose template number
 * is IDD_DLG_FFTPOS clear of the plot. eventFilter picks the dialog out, Place gathers the plot's
 * rectangle, the screen's free area and the dialog's size, and PlaceBeside chooses the spot from
 * those three alone. Without a view or a usable screen area the dialog stays where it was opened.
 */
#include "explore/DialogPlacement.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QScreen>

#include "explore/ViewExplorer.h"
#include "qt/dialog/QtDialogHost.h"
#include "qt/docview/QtViewWidget.h"
#include "res/resource.h"
#include "view/SonalyxView.h"
#include "plot/SpectrumPlot.h"

namespace {

constexpr int kGap = 8;
// The plot's labels around its frame: the dB scale on the left, the caption above,
// the frequencies below and "[Hz]" on the right, in the view's logical units.
constexpr int kLabelsLeft = 55;
constexpr int kLabelsTop = 40;
constexpr int kLabelsRight = 90;
constexpr int kLabelsBottom = 30;

// The upper bound is raised to the lower one because std::clamp needs them in order. With x free
// from 0 to 1919, a frame 400 wide may start at 1520 at the latest; one 2000 wide would give -80,
// so it starts at 0 and hangs over on the right.
QPoint KeptInside(QPoint at, const QSize& frame, const QRect& available)
{
    at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() + 1 - frame.height())));
    return at;
}

long long Covered(const QRect& a, const QRect& b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
}

} // namespace

DialogPlacement::DialogPlacement(ViewExplorer& explorer) : QObject(&explorer), m_explorer(explorer)
{
    // Filtering on the application catches the dialog without its creator having to know of this
    // class.
    qApp->installEventFilter(this);
}

bool DialogPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog != nullptr && dialog->property(QtDialogHost::kTemplateProperty).toInt() == IDD_DLG_FFTPOS)
            Place(*dialog);
    }
    return QObject::eventFilter(watched, event);
}

QRect DialogPlacement::PlotOnScreen() const
{
    const QtViewWidget* widget = m_explorer.ViewWidget();
    if (widget == nullptr)
        return {};
    const QRect plot(CSonalyxView::kPlotLeft - kLabelsLeft, CSonalyxView::kPlotTop - kLabelsTop,
                     SpectrumPlot::kWidth + kLabelsLeft + kLabelsRight, SpectrumPlot::kHeight + kLabelsTop + kLabelsBottom);
    return QRect(widget->mapToGlobal(plot.topLeft()), plot.size());
}

QPoint DialogPlacement::PlaceBeside(const QRect& plot, const QSize& frame, const QRect& available)
{
    const QPoint candidates[] = {
        {plot.left(), plot.bottom() + 1 + kGap},         // below
        {plot.right() + 1 + kGap, plot.top()},           // right
        {plot.left(), plot.top() - kGap - frame.height()},  // above
        {plot.left() - kGap - frame.width(), plot.top()},   // left
    };
    // Below the plot is the fallback too: a later place replaces it only by covering strictly
    // less, so ties go to the earlier candidate.
    QPoint best = KeptInside(candidates[0], frame, available);
    long long least = Covered(QRect(best, frame), plot);
    for (const QPoint& candidate : candidates) {
        const QPoint at = KeptInside(candidate, frame, available);
        const long long covered = Covered(QRect(at, frame), plot);
        if (covered == 0)
            return at;
        if (covered < least) {
            least = covered;
            best = at;
        }
    }
    return best;
}

void DialogPlacement::Place(QDialog& dialog) const
{
    const QRect plot = PlotOnScreen();
    if (plot.isEmpty())
        return;
    // A plot that is not empty proves that the view widget exists.
    QScreen* screen = m_explorer.ViewWidget()->screen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    if (available.isEmpty())
        return;
    // The frame around the dialog is known only once a window manager has framed it.
    const QRect frame = dialog.frameGeometry();
    // Until it is framed the dialog may report a smaller frame than its own size, so the larger
    // measure counts in each direction.
    const QSize size = frame.size().expandedTo(dialog.size());
    const QPoint at = PlaceBeside(plot, size, available);
    dialog.move(at);
}
