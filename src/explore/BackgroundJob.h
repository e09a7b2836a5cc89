// The window's one way to run long work off the UI thread, one piece at a time: a worker
// runs it with a progress and a stop, and its end comes back to the UI thread, where the
// caller takes its result (a value the work wrote) unless a cancel or a later start came
// first. Work that ends within a moment is taken at once, as it always was; longer work
// shows the busy cursor, then a progress dialog with a cancel (window-modal for an
// average, which keeps the window as it is meanwhile; not for a load, beside which the
// window answers keys and repaints).
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "analysis/WelchAverage.h"

class QProgressDialog;
class QTimer;
class QWidget;

class BackgroundJob : public QObject {
public:
    using Progress = analysis::AverageProgress;
    struct Look {
        const char* title = "";  // UTF-8, the progress dialog's
        const char* label = "";
        bool modal = false;
        std::chrono::milliseconds progressAfter{0};  // how long it runs before its progress shows
        // No busy cursor, no wait and no progress: work beside which the window goes on as
        // if it were not there (the overview's pictures), its end always late.
        bool quiet = false;
    };
    // The wait for work that needs no progress.
    static constexpr std::chrono::milliseconds kQuick{100};

    BackgroundJob(QWidget* dialogParent, QObject* parent);
    // Stops the work and tells no one.
    ~BackgroundJob() override;

    // Runs work on a worker thread, in place of work that runs (which is cancelled). When
    // it returns, done runs on the UI thread: before Start returns when that is within
    // kQuick (late false), else later (late true). A cancel runs cancelled instead, at once.
    // False when no thread could be had (nothing runs).
    bool Start(std::function<void(Progress&)> work, std::function<void(bool late)> done, std::function<void()> cancelled,
               const Look& look);
    bool IsRunning() const { return m_run != nullptr; }
    void Cancel();
    // While the work shows its progress: the dialog, else nullptr.
    QWidget* ProgressDialog() const;

private:
    struct Run;
    void Finish(std::uint64_t number, bool late);
    void Poll();
    // Joins the worker, takes the progress and the busy cursor away.
    void End();

    QPointer<QWidget> m_pDialogParent;
    std::unique_ptr<Run> m_run;
    std::uint64_t m_nStarted = 0;
    QTimer* m_pPoll = nullptr;
    QPointer<QProgressDialog> m_pProgress;
};
