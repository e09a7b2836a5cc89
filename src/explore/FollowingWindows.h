// The windows the context menu opens that follow the view: the comparison of the window
// kinds, their figures and the measurement. Each is made when first asked for and kept; the view's keys
// reach the explorer through them.
#pragma once

#include <functional>

#include <QObject>
#include <QPointer>

class CSonalyxView;
class ComparisonWindow;
class DialogPlacement;
class FiguresWindow;
class MeasurementWindow;
class QtMainWindow;
class QWidget;

class FollowingWindows : public QObject {
public:
    // The windows are children of window; keys is the filter that hears their keys.
    FollowingWindows(std::function<CSonalyxView*()> view, QWidget* window, QObject* keys);

    void ShowComparison();
    void ShowFigures();
    // Beside window's plot, where placement puts the explorer's windows.
    void ShowMeasurement(QtMainWindow& window, const DialogPlacement* placement);
    // nullptr until first shown.
    ComparisonWindow* Comparison() const;
    FiguresWindow* Figures() const;
    MeasurementWindow* Measurement() const;
    // Whether watched is one of them.
    bool IsOneOf(const QObject* watched) const;
    // Those on screen show the view's change.
    void Follow();

private:
    std::function<CSonalyxView*()> m_view;
    QPointer<QWidget> m_pWindow;
    QObject* m_pKeys;
    QPointer<ComparisonWindow> m_pComparison;
    QPointer<FiguresWindow> m_pFigures;
    QPointer<MeasurementWindow> m_pMeasurement;
};
