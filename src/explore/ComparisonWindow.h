// The six windows' spectra of the main view's frame in one plot, as sonalyx-cli
// compare draws them. It keeps no signal of its own: every paint copies the main
// view's frame and settings as they are then, and the explorer asks for a paint at
// every change of the view.
#pragma once

#include <functional>

#include <QWidget>

#include "plot/SpectrumComparison.h"

class CSonalyxView;

class ComparisonWindow : public QWidget {
public:
    // The picture's size: the header, the plot and the legend's three rows.
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 370;

    // source gives the main view at paint time, or nullptr once it is gone.
    ComparisonWindow(std::function<CSonalyxView*()> source, QWidget* parent);

    // What the last paint drew (tests, benchmarks).
    const ComparisonScene& Scene() const { return m_scene; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<CSonalyxView*()> m_source;
    SpectrumComparison m_comparison;
    ComparisonScene m_scene;
};
