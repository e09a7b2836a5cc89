/*
 * Runs one piece of work at a time on a worker thread and brings its end back to the UI thread.
 * Start makes a numbered Run and, unless the work is quiet, waits up to kQuick for it; longer work
 * ends through a queued call to Finish while the timer's Poll shows the progress. Finish and
 * Cancel both take their callback out of the Run, call End and only then run the callback. End
 * joins the worker before it frees the Run, because the worker holds a plain pointer into it.
 */
#include "explore/BackgroundJob.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "res/LongAnalysisTexts.h"

struct BackgroundJob::Run {
    // Tells the running work from an earlier one whose Finish is still in the event queue.
    std::uint64_t number = 0;
    Look look;
    std::function<void(bool)> done;
    std::function<void()> cancelled;
    Progress progress;
    std::chrono::steady_clock::time_point started;
    std::mutex mutex;
    std::condition_variable doneChanged;
    // Written by the worker under mutex; Start's wait reads it under the same lock, so it cannot
    // miss the notification.
    bool workDone = false;
    std::thread worker;
};

BackgroundJob::BackgroundJob(QWidget* dialogParent, QObject* parent) : QObject(parent), m_pDialogParent(dialogParent)
{
    m_pPoll = new QTimer(this);
    m_pPoll->setInterval(50);
    connect(m_pPoll, &QTimer::timeout, this, [this] { Poll(); });
}

// Stopped without a word: what the callers would be told of may be half torn down by now.
BackgroundJob::~BackgroundJob()
{
    if (!m_run)
        return;
    m_run->progress.cancel.store(true);
    End();
}

bool BackgroundJob::Start(std::function<void(Progress&)> work, std::function<void(bool late)> done,
                          std::function<void()> cancelled, const Look& look)
{
    Cancel();
    auto run = std::make_unique<Run>();
    run->number = ++m_nStarted;
    run->look = look;
    run->done = std::move(done);
    run->cancelled = std::move(cancelled);
    run->started = std::chrono::steady_clock::now();
    Run* r = run.get();
    QPointer<BackgroundJob> self(this);
    const std::uint64_t number = r->number;
    try {
        // work must catch its own exceptions, since one that leaves a thread's function ends the
        // program.
        r->worker = std::thread([r, self, number, work = std::move(work)] {
            work(r->progress);
            {
                const std::lock_guard<std::mutex> lock(r->mutex);
                r->workDone = true;
            }
            r->doneChanged.notify_all();
            // Carries the number and not the Run, which may be freed before the event is handled.
            // After a quick end, this call finds no run and does nothing.
            QMetaObject::invokeMethod(
                self.data(), [self, number] { if (self) self->Finish(number, true); }, Qt::QueuedConnection);
        });
    } catch (const std::exception&) {
        return false;
    }
    // Kept only once the thread exists, so IsRunning stays false after a failed start.
    m_run = std::move(run);
    if (look.quiet)
        return true;
    // Pushed once for each run that is not quiet; End pops it once, so the two must stay paired.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    {
        std::unique_lock<std::mutex> lock(r->mutex);
        if (r->doneChanged.wait_for(lock, kQuick, [r] { return r->workDone; })) {
            // Unlocked first, because Finish frees the Run together with this mutex.
            lock.unlock();
            Finish(number, false);
            return true;
        }
    }
    m_pPoll->start();
    return true;
}

void BackgroundJob::Poll()
{
    if (!m_run)
        return;
    if (!m_pProgress && std::chrono::steady_clock::now() - m_run->started >= m_run->look.progressAfter) {
        m_pProgress = new QProgressDialog(QString::fromUtf8(m_run->look.label), QString::fromUtf8(analysis_texts::kCancel), 0,
                                          1000, m_pDialogParent);
        m_pProgress->setWindowTitle(QString::fromUtf8(m_run->look.title));
        m_pProgress->setWindowModality(m_run->look.modal ? Qt::WindowModal : Qt::NonModal);
        m_pProgress->setAutoClose(false);
        m_pProgress->setAutoReset(false);
        m_pProgress->setMinimumDuration(0);
        connect(m_pProgress, &QProgressDialog::canceled, this, [this] { Cancel(); });
        m_pProgress->show();
    }
    if (m_pProgress && m_pProgress->wasCanceled()) {  // reset by its own cancel, or by Esc in it
        Cancel();
        return;
    }
    if (m_pProgress) {
        const std::int64_t total = m_run->progress.total.load();
        const std::int64_t done = m_run->progress.done.load();
        // Stays at zero until the work has set a total. 3 done of 4 gives 750 of the 1000 steps,
        // and min holds the bar at 1000 when done runs past total.
        if (total > 0)
            m_pProgress->setValue(static_cast<int>(std::min(done, total) * 1000 / total));
    }
}

QWidget* BackgroundJob::ProgressDialog() const { return m_pProgress; }

void BackgroundJob::Cancel()
{
    if (!m_run)
        return;
    // Only a request: End then blocks the UI thread until the worker returns, so long work should
    // look at the flag often.
    m_run->progress.cancel.store(true);
    std::function<void()> cancelled = std::move(m_run->cancelled);
    End();  // its Finish, already posted, finds no run of its number
    if (cancelled)
        cancelled();
}

void BackgroundJob::End()
{
    if (m_run->worker.joinable())
        m_run->worker.join();
    // Read before the Run that holds it is freed.
    const bool quiet = m_run->look.quiet;
    m_run.reset();
    m_pPoll->stop();
    if (m_pProgress) {
        m_pProgress->hide();
        // Not deleted at once, as Cancel may be running inside this dialog's own canceled signal.
        m_pProgress->deleteLater();
        m_pProgress = nullptr;
    }
    if (!quiet)
        QApplication::restoreOverrideCursor();
}

void BackgroundJob::Finish(std::uint64_t number, bool late)
{
    if (!m_run || m_run->number != number)
        return;  // a later start, or a cancel, came first
    std::function<void(bool)> done = std::move(m_run->done);
    // The job is idle before done runs, so done may call Start again, as BackgroundLoad does when
    // it reads a file a second time.
    End();
    if (done)
        done(late);
}
