// The window's loads, off the UI thread: a worker reads the file into a loaded signal's
// contents and hands them back as a value with the number of the load it was started
// for; a later load or a cancel drops an older one's result. The busy cursor shows at
// once, a progress dialog with a cancel (and Esc on the view) for loads that take longer
// than half a second; the window answers keys and repaints meanwhile, and the old signal
// stays shown until the new one is complete. A load that ends within a moment is shown
// at once, as it always was.
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "view/LoadedSignal.h"

class CSonalyxView;
class QProgressDialog;
class QTimer;
class QWidget;

class BackgroundLoad : public QObject {
public:
    // The wait for a load that needs no progress; the delay before the progress shows.
    static constexpr std::chrono::milliseconds kQuickLoad{100};
    static constexpr std::chrono::milliseconds kProgressAfter{500};

    BackgroundLoad(std::function<CSonalyxView*()> view, QWidget* dialogParent, QObject* parent);
    ~BackgroundLoad() override;

    // Starts reading path, in place of a load that runs; true (it always takes it).
    bool Start(const std::string& path, bool reportCannotOpen);
    bool IsLoading() const { return m_job != nullptr; }
    // Stops the running load; the signal shown stays.
    void Cancel();
    // While a load shows its progress: the dialog, else nullptr.
    QWidget* ProgressDialog() const;
    // What reads a file on the worker; LoadedSignal::Read unless another is set (a source
    // that takes its time, in the tests).
    using Reader = std::function<LoadedSignal::Contents(const std::string& path, LoadedSignal::ReadProgress* progress)>;
    void SetReader(Reader reader) { m_reader = std::move(reader); }

private:
    struct Job;
    // The worker is done: shows its result, unless a later load or a cancel came first;
    // late when Start had returned already (this then repaints).
    void Finish(std::uint64_t number, bool late);
    void Poll();
    void EndJob();

    std::function<CSonalyxView*()> m_view;
    Reader m_reader;
    QPointer<QWidget> m_pDialogParent;
    std::unique_ptr<Job> m_job;
    std::uint64_t m_nStarted = 0;
    QTimer* m_pPoll = nullptr;
    QPointer<QProgressDialog> m_pProgress;
    bool m_bBusyCursor = false;
};
