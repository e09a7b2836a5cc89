#include "explore/BackgroundLoad.h"

#include <memory>

#include "explore/BackgroundJob.h"
#include "res/ExploreTexts.h"
#include "view/SonalyxView.h"

BackgroundLoad::BackgroundLoad(std::function<CSonalyxView*()> view, BackgroundJob& job, QObject* parent)
    : QObject(parent), m_view(std::move(view)), m_job(job)
{
}

bool BackgroundLoad::Start(const std::string& path, bool reportCannotOpen)
{
    auto read = std::make_shared<LoadedSignal::Contents>();
    auto work = [read, path, reader = m_reader](BackgroundJob::Progress& progress) {
        try {
            *read = reader ? reader(path, &progress) : LoadedSignal::Read(path.c_str(), MemorySources{}, true, &progress);
        } catch (const std::exception&) {  // bad_alloc, or no thread for the decoder's helpers
            *read = LoadedSignal::Contents{};
            read->result = {WaveError::OutOfMemory, 0};
        }
    };
    auto done = [this, read, path, reportCannotOpen](bool late) {
        m_bLoading = false;
        CSonalyxView* view = m_view ? m_view() : nullptr;
        if (view == nullptr)
            return;
        view->FinishLoad(path.c_str(), std::move(*read), reportCannotOpen);
        // Shown at once, the command that asked repaints; later, this does.
        if (late)
            view->Changed();
    };
    BackgroundJob::Look look;
    look.title = texts::kLoadTitle;
    look.label = texts::kLoadProgress;
    look.modal = false;  // the window answers keys and repaints meanwhile
    look.progressAfter = kProgressAfter;
    m_job.Cancel();  // what runs is told first, and this load is the one that runs
    m_bLoading = true;
    if (!m_job.Start(std::move(work), std::move(done), [this] { m_bLoading = false; }, look)) {
        m_bLoading = false;
        return false;
    }
    return true;
}

void BackgroundLoad::Cancel()
{
    if (m_bLoading)
        m_job.Cancel();
}

QWidget* BackgroundLoad::ProgressDialog() const { return m_bLoading ? m_job.ProgressDialog() : nullptr; }
