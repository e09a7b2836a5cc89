#include "explore/BackgroundLoad.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "res/ExploreTexts.h"
#include "res/LongAnalysisTexts.h"
#include "view/LoadedSignal.h"
#include "view/SonalyxView.h"

struct BackgroundLoad::Job {
    std::uint64_t number = 0;
    std::string path;
    bool reportCannotOpen = false;
    LoadedSignal::ReadProgress progress;
    std::chrono::steady_clock::time_point started;
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    LoadedSignal::Contents read;
    std::thread worker;
};

BackgroundLoad::BackgroundLoad(std::function<CSonalyxView*()> view, QWidget* dialogParent, QObject* parent)
    : QObject(parent), m_view(std::move(view)), m_pDialogParent(dialogParent)
{
    m_pPoll = new QTimer(this);
    m_pPoll->setInterval(50);
    connect(m_pPoll, &QTimer::timeout, this, [this] { Poll(); });
}

BackgroundLoad::~BackgroundLoad() { Cancel(); }

bool BackgroundLoad::Start(const std::string& path, bool reportCannotOpen)
{
    Cancel();
    auto job = std::make_unique<Job>();
    job->number = ++m_nStarted;
    job->path = path;
    job->reportCannotOpen = reportCannotOpen;
    job->started = std::chrono::steady_clock::now();
    Job* j = job.get();
    QPointer<BackgroundLoad> self(this);
    const std::uint64_t number = j->number;
    try {
        j->worker = std::thread([j, self, number, reader = m_reader] {
            LoadedSignal::Contents read;
            try {
                read = reader ? reader(j->path, &j->progress) : LoadedSignal::Read(j->path.c_str(), MemorySources{}, true, &j->progress);
            } catch (const std::exception&) {  // bad_alloc, or no thread for the decoder's helpers
                read = LoadedSignal::Contents{};
                read.result = {WaveError::OutOfMemory, 0};
            }
            {
                const std::lock_guard<std::mutex> lock(j->mutex);
                j->read = std::move(read);
                j->done = true;
            }
            j->doneChanged.notify_all();
            QMetaObject::invokeMethod(
                self.data(), [self, number] { if (self) self->Finish(number, true); }, Qt::QueuedConnection);
        });
    } catch (const std::exception&) {
        return false;  // no thread to be had: the view reads the file itself
    }
    m_job = std::move(job);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_bBusyCursor = true;
    // A small file is read before anyone could tell: shown at once, as a load always was.
    {
        std::unique_lock<std::mutex> lock(j->mutex);
        if (j->doneChanged.wait_for(lock, kQuickLoad, [j] { return j->done; })) {
            lock.unlock();
            Finish(number, false);
            return true;
        }
    }
    m_pPoll->start();
    return true;
}

void BackgroundLoad::Poll()
{
    if (!m_job)
        return;
    const auto elapsed = std::chrono::steady_clock::now() - m_job->started;
    if (!m_pProgress && elapsed >= kProgressAfter) {
        m_pProgress = new QProgressDialog(QString::fromUtf8(texts::kLoadProgress), QString::fromUtf8(analysis_texts::kCancel),
                                          0, 1000, m_pDialogParent);
        m_pProgress->setWindowTitle(QString::fromUtf8(texts::kLoadTitle));
        m_pProgress->setWindowModality(Qt::NonModal);  // the window answers keys and repaints meanwhile
        m_pProgress->setAutoClose(false);
        m_pProgress->setAutoReset(false);
        m_pProgress->setMinimumDuration(0);
        connect(m_pProgress, &QProgressDialog::canceled, this, [this] { Cancel(); });
        m_pProgress->show();
    }
    if (m_pProgress) {
        const std::int64_t total = m_job->progress.total.load();
        const std::int64_t done = m_job->progress.done.load();
        if (total > 0)
            m_pProgress->setValue(static_cast<int>(std::min<std::int64_t>(done, total) * 1000 / total));
    }
}

QWidget* BackgroundLoad::ProgressDialog() const { return m_pProgress; }

void BackgroundLoad::Cancel()
{
    if (!m_job)
        return;
    m_job->progress.cancel.store(true);
    EndJob();  // its Finish, already posted, finds no job of its number
}

void BackgroundLoad::EndJob()
{
    if (m_job->worker.joinable())
        m_job->worker.join();
    m_job.reset();
    m_pPoll->stop();
    if (m_pProgress) {
        m_pProgress->hide();
        m_pProgress->deleteLater();
        m_pProgress = nullptr;
    }
    if (m_bBusyCursor) {
        QApplication::restoreOverrideCursor();
        m_bBusyCursor = false;
    }
}

void BackgroundLoad::Finish(std::uint64_t number, bool late)
{
    if (!m_job || m_job->number != number)
        return;  // a later load, or a cancel, came first
    const std::string path = m_job->path;
    const bool report = m_job->reportCannotOpen;
    if (m_job->worker.joinable())
        m_job->worker.join();
    LoadedSignal::Contents read = std::move(m_job->read);
    EndJob();
    CSonalyxView* view = m_view ? m_view() : nullptr;
    if (view == nullptr)
        return;
    view->FinishLoad(path.c_str(), std::move(read), report);
    // Shown at once, the command that asked repaints; later, this does.
    if (late)
        view->Changed();
}
