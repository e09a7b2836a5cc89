/*
 * Puts analysis settings into the view and, when they ask for an average the view does not hold
 * yet, has it computed on the window's shared background job. ShowSettings and AskForMissing both
 * go through Apply, which calls Run only when an average is missing; the end of the work comes
 * back on the UI thread, where Finish hands the spectrum to the view. m_bAveraging is set from
 * just before the start until the end, the cancel or a failed start. m_declinedLoad keeps a
 * cancelled or failed average from being started again for the same load.
 */
#include "explore/AverageRunner.h"

#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <exception>
#include <memory>

#include "docview/CWinApp.h"
#include "explore/AnalysisSettingsDialog.h"
#include "explore/BackgroundJob.h"
#include "res/LongAnalysisTexts.h"
#include "view/LongAnalysisStore.h"
#include "view/SonalyxView.h"

AverageRunner::AverageRunner(std::function<CSonalyxView*()> view, QWidget* window, BackgroundJob& job, QObject* parent)
    : QObject(parent), m_view(std::move(view)), m_pWindow(window), m_job(job)
{
}

void AverageRunner::ShowSettings()
{
    CSonalyxView* view = m_view();
    if (view == nullptr)
        return;
    // Copied before the dialog opens, so that the callback below can put the view back after an
    // average that was cancelled or failed.
    const analysis::LongAnalysisSettings before = view->GetLongAnalysis();
    AnalysisSettingsDialog dialog(before, m_pWindow);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const analysis::LongAnalysisSettings settings = dialog.Settings();
    m_declinedLoad.reset();  // asked for again
    // An average that is cancelled or fails leaves the screen and the settings as they
    // were: no plot claims an average it does not hold.
    (void)Apply(settings, [this, before, settings](bool ok) {
        if (!ok) {
            // The view is asked for again, as the average may end long after this method returned
            // and the view may be gone by then.
            if (CSonalyxView* shown = m_view())
                shown->SetLongAnalysis(before);
            return;
        }
        // Stored only once the outcome is known. Settings that need no new average get here too,
        // because Apply then reports true at once.
        if (AfxGetApp() != nullptr)
            SaveLongAnalysis(AfxGetApp()->GetSettingsStore(), settings);
    });
}

bool AverageRunner::Apply(const analysis::LongAnalysisSettings& settings, std::function<void(bool ok)> then)
{
    CSonalyxView* view = m_view();
    if (view == nullptr)
        return false;
    // The view takes the settings first, since the checks below ask it what it now shows and which
    // average it holds.
    view->SetLongAnalysis(settings);
    if (view->ShowsLongAnalysis() && view->EffectiveLongAnalysis().IsAverage() &&
        !view->HasAverageOf(view->EffectiveLongAnalysis()))
        return Run(std::move(then));
    if (then)
        then(true);
    return true;
}

bool AverageRunner::Run(std::function<void(bool ok)> then)
{
    CSonalyxView* view = m_view();
    // Holds its own copy of then, so that the done and cancelled callbacks can each carry one and
    // a failed start can still report after both were moved away.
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
    // Compared again in Finish: an average begun for load 4 is not adopted once the view has moved
    // on to load 5.
    const std::uint64_t load = view->LoadNumber();
    auto result = std::make_shared<analysis::AveragedSpectrum>();
    // Set when done or cancelled runs. Work that ends within the job's quick wait fills it before
    // Start returns, so Run can return the real result; still empty means the work goes on.
    auto outcome = std::make_shared<std::optional<bool>>();
    auto work = [record, inPlace, request, result](BackgroundJob::Progress& progress) {
        // Nothing may be thrown out of the worker's thread, as that would end the program; the
        // exception becomes an error that Finish reports.
        try {
            *result = analysis::AverageSpectrum(inPlace != nullptr ? *inPlace : record.source, request, &progress);
        } catch (const std::exception&) {
            result->error = analysis::AverageError::OutOfMemory;
        }
    };
    auto done = [this, settings, load, result, outcome, tell](bool) {
        m_bAveraging = false;
        *outcome = Finish(settings, load, std::move(*result));
        tell(**outcome);
    };
    auto cancelled = [this, outcome, tell] {
        m_bAveraging = false;
        m_declinedLoad = m_view() != nullptr ? std::optional<std::uint64_t>(m_view()->LoadNumber()) : std::nullopt;
        *outcome = false;
        tell(false);
    };
    BackgroundJob::Look look;
    look.title = analysis_texts::kDialogTitle;
    look.label = analysis_texts::kProgress;
    look.modal = true;  // the window stays as it is until the average is there
    // Set before Start, because quick work runs done inside Start and clears the flag there; set
    // afterwards, it would stay true for good.
    m_bAveraging = true;
    m_job.Cancel();
    if (!m_job.Start(std::move(work), std::move(done), std::move(cancelled), look)) {  // no thread: as short of memory
        // A failed start runs neither callback, so this branch does their part: it clears the
        // flag, declines the load and tells the caller.
        m_bAveraging = false;
        m_declinedLoad = view->LoadNumber();
        QMessageBox::warning(m_pWindow, QString::fromUtf8(analysis_texts::kDialogTitle),
                             QString::fromUtf8(analysis_texts::kOutOfMemory));
        tell(false);
        return false;
    }
    return outcome->value_or(true);  // still running: true until it says otherwise
}

// The job also runs the window's loads, so its dialog is given out only while the work is an
// average.
QWidget* AverageRunner::ProgressDialog() const { return m_bAveraging ? m_job.ProgressDialog() : nullptr; }

bool AverageRunner::Finish(const analysis::LongAnalysisSettings& settings, std::uint64_t load,
                           analysis::AveragedSpectrum result)
{
    // Noted before a message box opens: the box runs its own event loop, and m_bAveraging is
    // already false, so AskForMissing could otherwise start the same average again behind it.
    if (result.error != analysis::AverageError::None)
        m_declinedLoad = m_view() != nullptr ? std::optional<std::uint64_t>(m_view()->LoadNumber()) : std::nullopt;
    switch (result.error) {
    case analysis::AverageError::None:
        // The average of a signal another load has replaced meanwhile is dropped.
        if (CSonalyxView* shown = m_view(); shown != nullptr && shown->LoadNumber() == load)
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

// After a cancel at load 7 this does nothing while the view stays at load 7, and asks again at
// load 8. The zero timer starts the work from the event loop rather than inside the caller's
// handling of the change, and is dropped if this object goes first.
void AverageRunner::AskForMissing()
{
    // The paint shows the plot meanwhile.
    if (CSonalyxView* view = m_view(); view != nullptr && !m_bAveraging && m_declinedLoad != view->LoadNumber() &&
                                       view->ShowsLongAnalysis() &&
                                       view->EffectiveLongAnalysis().IsAverage() &&
                                       !view->HasAverageOf(view->EffectiveLongAnalysis()))
        QTimer::singleShot(0, this, [this] { Apply(m_view() != nullptr ? m_view()->GetLongAnalysis() : analysis::LongAnalysisSettings{}); });
}
