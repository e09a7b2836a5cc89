// The averages of the analysis settings: the settings dialog, and the average its
// settings ask for made off the UI thread on the window's background job, behind a
// progress dialog with a cancel. An average cancelled or failed for a load is not
// started again by itself.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QObject>
#include <QPointer>

#include "analysis/LongAnalysis.h"
#include "analysis/WelchAverage.h"

class BackgroundJob;
class CSonalyxView;
class QWidget;

class AverageRunner : public QObject {
public:
    // Message boxes and the dialog open over window.
    AverageRunner(std::function<CSonalyxView*()> view, QWidget* window, BackgroundJob& job, QObject* parent);

    // The analysis settings dialog; on OK applies and stores its settings, and averages
    // the span they ask for.
    void ShowSettings();
    // As ViewExplorer::ApplyAnalysisSettings and RunAverage.
    bool Apply(const analysis::LongAnalysisSettings& settings, std::function<void(bool ok)> then = {});
    bool Run(std::function<void(bool ok)> then = {});
    bool IsAveraging() const { return m_bAveraging; }
    QWidget* ProgressDialog() const;
    // After a change of the view: a load of another file asks for its own average.
    void AskForMissing();

private:
    // Shows an average's result; false when there is none to show.
    bool Finish(const analysis::LongAnalysisSettings& settings, std::uint64_t load, analysis::AveragedSpectrum result);

    std::function<CSonalyxView*()> m_view;
    QPointer<QWidget> m_pWindow;
    BackgroundJob& m_job;
    bool m_bAveraging = false;
    // The load whose average was cancelled or failed: not started again by itself.
    std::optional<std::uint64_t> m_declinedLoad;
};
