// The window's loads, on its background job: the file is read into a loaded signal's
// contents on the worker and shown once they are whole; a later load or a cancel drops
// an older one's result. The busy cursor shows at once, the progress dialog (not modal:
// the window answers keys and repaints meanwhile) once a load has taken half a second;
// Esc on the view or キャンセル stops it, and the old signal stays shown.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <string>

#include "view/LoadedSignal.h"

class BackgroundJob;
class CSonalyxView;
class QWidget;

class BackgroundLoad : public QObject {
public:
    // The delay before the progress shows.
    static constexpr std::chrono::milliseconds kProgressAfter{500};

    BackgroundLoad(std::function<CSonalyxView*()> view, BackgroundJob& job, QObject* parent);

    // Starts reading path, in place of the work that runs; false when no thread could be had.
    // A file refused for memory that the old signal's room would let in is read again
    // once the old signal is let go, and the status bar says so.
    bool Start(const std::string& path, bool reportCannotOpen) { return Start(path, reportCannotOpen, false); }
    bool IsLoading() const { return m_bLoading; }
    // Stops the running load; the signal shown stays.
    void Cancel();
    // While a load shows its progress: the dialog, else nullptr.
    QWidget* ProgressDialog() const;
    // What reads a file on the worker; LoadedSignal::Read unless another is set (a source
    // that takes its time, in the tests).
    using Reader = std::function<LoadedSignal::Contents(const std::string& path, LoadedSignal::ReadProgress* progress)>;
    void SetReader(Reader reader) { m_reader = std::move(reader); }

private:
    bool Start(const std::string& path, bool reportCannotOpen, bool afterRelease);

    std::function<CSonalyxView*()> m_view;
    BackgroundJob& m_job;
    Reader m_reader;
    bool m_bLoading = false;
};
