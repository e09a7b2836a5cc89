// The six windows' spectra of the main view's frame in one plot, as sonalyx-cli
// compare draws them. It keeps no signal of its own: every paint takes the main
// view's signal and settings as they are then, so it follows every change.
#pragma once

#include <functional>

#include <QWidget>

#include "view/SpectrumComparisonView.h"

class CSonalyxView;

class ComparisonWindow : public QWidget {
public:
    // The picture's size: the header, the plot and the legend's three rows.
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 370;

    // source gives the main view at paint time, or nullptr once it is gone.
    ComparisonWindow(std::function<CSonalyxView*()> source, QWidget* parent);

    // The comparison as the last paint drew it (tests, benchmarks).
    const CSpectrumComparisonView& Comparison() const { return m_comparison; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<CSonalyxView*()> m_source;
    CSpectrumComparisonView m_comparison;
};
