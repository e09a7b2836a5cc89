#include "explore/BackgroundLoad.h"

#include <memory>

#include "docview/CFrameWnd.h"
#include "docview/CWinApp.h"
#include "explore/BackgroundJob.h"
#include "res/ExploreTexts.h"
#include "view/SonalyxView.h"

BackgroundLoad::BackgroundLoad(std::function<CSonalyxView*()> view, BackgroundJob& job, QObject* parent)
    : QObject(parent), m_view(std::move(view)), m_job(job)
{
}

bool BackgroundLoad::Start(const std::string& path, bool reportCannotOpen, bool afterRelease)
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
    auto done = [this, read, path, reportCannotOpen, afterRelease](bool late) {
        m_bLoading = false;
        CSonalyxView* view = m_view ? m_view() : nullptr;
        if (view == nullptr)
            return;
        const WaveLoadResult& result = read->result;
        if (!afterRelease && result.error == WaveError::NotEnoughMemory && view->m_bLoaded &&
            result.value <= result.availableBytes + view->Signal().HeldBytes()) {
            // The new record and the old one cannot both fit, the new one alone can.
            view->ReleaseSignal();
            view->Changed();
            if (Start(path, reportCannotOpen, true))
                return;
        }
        const bool accepted = static_cast<bool>(result);
        view->FinishLoad(path.c_str(), std::move(*read), reportCannotOpen);
        if (afterRelease && accepted)
            if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr)
                app->m_pMainWnd->SetMessageText(CString(texts::kReleasedForLoad));
        // Shown at once, the command that asked repaints; later, this does.
        if (late || afterRelease)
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
