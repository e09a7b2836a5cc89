// Keeps the frame-position dialog off the view's plot: the view follows its thumb, so
// the dialog opens beside the plot (below, right, above or left of it, inside the
// screen) instead of centred over it. Every other dialog opens where it always did.
#pragma once

#include <QObject>
#include <QRect>

class QDialog;
class QScreen;
class ViewExplorer;

class DialogPlacement : public QObject {
public:
    // Lives as a child of explorer and watches the application's windows being shown.
    explicit DialogPlacement(ViewExplorer& explorer);

    // The view's plot with its labels, in global coordinates; empty without a view.
    QRect PlotOnScreen() const;
    // Where a frame of size goes: the first place beside plot that is inside available
    // and does not meet plot, else the one that covers least of it.
    static QPoint PlaceBeside(const QRect& plot, const QSize& frame, const QRect& available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place(QDialog& dialog) const;

    ViewExplorer& m_explorer;
};
