// sonalyx-cli batch: the products of many files, one row each, on every core.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "analysis/OnCores.h"
#include "cli/BatchReport.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/PictureCommands.h"
#include "decode/DecoderLink.h"
#include "export/AllOrNothingWriter.h"
#include "memory/MemoryBudget.h"
#include "memory/MemoryShare.h"
#include "res/MessageTable.h"

namespace cli {

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStopSignal(int)
{
    g_stop = 1;
}

// While it lives, SIGINT and SIGTERM ask the batch to stop after the files in hand.
class StopOnSignal {
public:
    StopOnSignal()
    {
        g_stop = 0;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        for (int i = 0; i < 2; ++i) {
            sigaction(kSignals[i], nullptr, &m_old[i]);
            if (m_old[i].sa_handler != SIG_IGN)  // nohup stays nohup
                sigaction(kSignals[i], &action, nullptr);
        }
    }
    ~StopOnSignal()
    {
        for (int i = 0; i < 2; ++i)
            sigaction(kSignals[i], &m_old[i], nullptr);
    }
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

private:
    static constexpr int kSignals[2] = {SIGINT, SIGTERM};
    struct sigaction m_old[2] {};
};

// The files named: a folder's regular files (hidden ones left out, and the reports, so
// that a report kept in the folder is not read as a sound), all depths with recursive;
// any other name as given. Sorted by their bytes, each once.
QStringList CollectFiles(const QStringList& names, bool recursive, const QStringList& reports)
{
    QStringList files;
    for (const QString& name : names) {
        struct stat st {};
        if (::stat(FileNameBytes(name).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            QDirIterator it(name, QDir::Files | QDir::NoDotAndDotDot,
                            recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
            while (it.hasNext()) {
                const QString file = it.next();
                if (std::none_of(reports.begin(), reports.end(), [&](const QString& report) {
                        return exporting::IsSameFile(FileNameBytes(file), FileNameBytes(report));
                    }))
                    files << file;
            }
        } else {
            files << name;
        }
    }
    std::sort(files.begin(), files.end(),
              [](const QString& a, const QString& b) { return FileNameBytes(a) < FileNameBytes(b); });
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

struct ResumedRow {
    std::string json;  // of a JSON lines report
    BatchCells cells;  // of a CSV report
    double size = -1;
    QString mtime;
    bool error = false;
};

// The rows of an earlier report by path; nothing when it cannot be read (a missing
// report is an empty one).
std::optional<std::map<QString, ResumedRow>> ReadResume(const QString& path, bool csv)
{
    std::map<QString, ResumedRow> rows;
    QFile file(QString::fromLocal8Bit(FileNameBytes(path)));
    if (!file.exists())
        return rows;
    if (!file.open(QIODevice::ReadOnly)) {
        PrintFileError(path, file.errorString());
        return std::nullopt;
    }
    const QByteArray text = file.readAll();
    if (csv) {
        const std::optional<std::vector<BatchCells>> table = BatchRowsOfCsv(text.toStdString());
        if (!table) {
            PrintFileError(path, "is not a batch report in CSV");
            return std::nullopt;
        }
        for (const BatchCells& cells : *table) {
            ResumedRow row;
            row.cells = cells;
            for (const auto& [key, value] : cells) {
                if (key == "size")
                    row.size = ParseFiniteNumber(QString::fromStdString(value)).value_or(-1);
                else if (key == "mtime")
                    row.mtime = QString::fromStdString(value);
                else if (key == "error")
                    row.error = true;
            }
            rows[QString::fromStdString(cells.front().second)] = std::move(row);
        }
        return rows;
    }
    for (const QByteArray& line : text.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (!o.contains("path")) {
            PrintFileError(path, "is not a batch report in JSON lines");
            return std::nullopt;
        }
        rows[o["path"].toString()] = {line.toStdString(), {}, o.value("size").toDouble(-1), o.value("mtime").toString(),
                                      o.contains("error")};
    }
    return rows;
}

std::string FileStamp(const QString& path, double& size)
{
    // The row's own stat: the same size and mtime text as the row would hold.
    const BatchRow row = MakeBatchRow(path, BatchPlan{}, true);
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(row.json)).object();
    size = o.value("size").toDouble(-2);
    return o.value("mtime").toString().toStdString();
}

std::string Duration(double seconds)
{
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

void ShowProgress(std::size_t done, std::size_t total, std::size_t startDone, double elapsedS)
{
    const double rate = elapsedS > 0 ? static_cast<double>(done - startDone) / elapsedS : 0.0;
    constexpr std::size_t kWidth = 30;
    const std::size_t filled = total ? kWidth * done / total : kWidth;
    std::string bar = "[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "]";
    const std::string left = rate > 0 ? Duration(static_cast<double>(total - done) / rate) + " left" : "";
    std::fprintf(stderr, "\r%s %zu/%zu files  %.1f files/s  %s   ", bar.c_str(), done, total, rate, left.c_str());
    std::fflush(stderr);
}

// What a job holds beside its file's samples: its thread's stack and allocator arena,
// the analysis's buffers.
constexpr std::int64_t kJobBytes = std::int64_t{96} << 20;

// The memory the jobs share: the room the tightest limit leaves now, less each job's own;
// fewer jobs where theirs would take more than half of it. Null where nothing limits.
std::unique_ptr<MemoryShare> ShareMemory(int& jobs)
{
    DecoderLink::LoadNow();
    const MemoryCheck tightest = MemoryBudget::Check(std::numeric_limits<std::int64_t>::max() / 4,
                                                     MemoryBudget::Measure(MemorySources{}));
    if (tightest.fits())
        return nullptr;
    const std::int64_t room = tightest.availableBytes;
    jobs = static_cast<int>(std::clamp<std::int64_t>(room / 2 / kJobBytes, 1, jobs));
    return std::make_unique<MemoryShare>(std::max(room - jobs * kJobBytes, room / 2), tightest.limit);
}

} // namespace

int RunBatch(const QStringList& rawArgs)
{
    QStringList args = rawArgs;
    for (const CommandOption& option : BatchProductOptions())
        if (option.values == 2) {
            bool incomplete = false;
            args = JoinTwoValues(args, "--" + option.name, incomplete);
            if (incomplete) {
                PrintError("batch: --" + option.name + " takes two values");
                return kUsageError;
            }
        }
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "The products of many sound files, one JSON object (or CSV row) a file, on every core. Each product is what "
        "its command gives in JSON for the file and the options given: the options of info, peaks, measure, spectrum "
        "(average is the whole file's spectrum), spectrogram and render are taken and go to those commands.");
    parser.addPositionalArgument("PATH", "sound files, or folders of them", "PATH...");
    parser.addOption({"do", "The products of each file, of info, peaks, measure, average, spectrogram "
                            "(default info,peaks,measure,average).", "LIST", "info,peaks,measure,average"});
    parser.addOption({{"o", "output"}, "The report REPORT, .jsonl (a JSON object a line) or .csv.", "REPORT"});
    parser.addOption({"jobs", "Files analysed at once, one core each (default: the cores the process may use).", "N"});
    parser.addOption({"recursive", "Folders with all their subfolders."});
    parser.addOption({"resume", "Keeps the rows of the report REPORT (.jsonl or .csv, as -o) for the files of the "
                                "same size and time; -o defaults to it.", "REPORT"});
    parser.addOption({"pictures", "Writes render's PNG of each file (and with spectrogram its PNG) into DIR.", "DIR"});
    // The products' options, listed in their commands' help.
    for (const CommandOption& option : BatchProductOptions()) {
        QCommandLineOption o(option.name, "", option.values == 0 ? QString() : QString("VALUE"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(o);
    }
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;

    const QStringList names = parser.positionalArguments();
    if (names.isEmpty()) {
        PrintError("batch: give one PATH or more");
        return kUsageError;
    }
    const QString out = parser.isSet("output") ? parser.value("output") : parser.value("resume");
    if (out.isEmpty()) {
        PrintError("batch: give the report with -o REPORT");
        return kUsageError;
    }
    // A device or FIFO (/dev/stdout) takes JSON lines unless named .csv.
    struct stat outStat {};
    const bool device = ::stat(FileNameBytes(out).constData(), &outStat) == 0 && !S_ISREG(outStat.st_mode) && !S_ISDIR(outStat.st_mode);
    QString suffix = QFileInfo(out).suffix().toLower();
    if (device && suffix != "csv")
        suffix = "jsonl";
    if (suffix != "jsonl" && suffix != "csv") {
        PrintError("batch: REPORT must end in .jsonl or .csv (or be a device or FIFO), not '" + out + "'");
        return kUsageError;
    }
    if (parser.isSet("resume") && QFileInfo(parser.value("resume")).suffix().toLower() != suffix) {
        PrintError("batch: --resume reads a report of the kind -o writes (." + suffix + ")");
        return kUsageError;
    }
    // The cores the process may use (its affinity mask and CPU quota), not all the machine has.
    int jobs = analysis::WorkCores();
    if (parser.isSet("jobs")) {
        bool ok = false;
        jobs = parser.value("jobs").toInt(&ok);
        if (!ok || jobs < 1 || jobs > 1024) {
            PrintError("batch: --jobs takes an integer from 1 to 1024, not '" + parser.value("jobs") + "'");
            return kUsageError;
        }
    }
    std::vector<QStringList> options;
    for (const CommandOption& option : BatchProductOptions()) {
        if (!parser.isSet(option.name))
            continue;
        QStringList given{"--" + option.name};
        if (option.values == 1)
            given << parser.value(option.name);
        else if (option.values == 2)
            given << parser.value(option.name).split(' ');
        options.push_back(given);
    }
    const QString picturesDir = parser.value("pictures");
    std::string planError;
    const std::optional<BatchPlan> plan =
        MakeBatchPlan(parser.value("do").split(',', Qt::SkipEmptyParts), options, picturesDir, planError);
    if (!plan) {
        PrintError("batch: " + QString::fromStdString(planError));
        return kUsageError;
    }
    if (const std::optional<std::string> usage = BatchUsageError(*plan)) {
        PrintError(QString::fromStdString(*usage));
        return kUsageError;
    }
    if (!picturesDir.isEmpty() && !QDir().mkpath(QString::fromLocal8Bit(FileNameBytes(picturesDir)))) {
        PrintFileError(picturesDir, "the folder for the pictures cannot be made");
        return kFileError;
    }

    const QStringList files = CollectFiles(names, parser.isSet("recursive"), {out, parser.value("resume")});
    for (const QString& file : files)
        if (exporting::IsSameFile(FileNameBytes(file), FileNameBytes(out))) {
            PrintFileError(out, "is one of the input files; refusing to overwrite it");
            return kUsageError;
        }
    std::map<QString, ResumedRow> resumed;
    if (parser.isSet("resume")) {
        std::optional<std::map<QString, ResumedRow>> read = ReadResume(parser.value("resume"), suffix == "csv");
        if (!read)
            return kFileError;
        resumed = std::move(*read);
    }

    // The rows in the files' order; each written once, by the worker that took its file.
    const std::size_t total = static_cast<std::size_t>(files.size());
    std::vector<std::optional<std::string>> rows(total);
    std::vector<std::optional<BatchCells>> resumedCells(total);  // the rows kept from a CSV report
    std::vector<char> rowError(total, 0);
    std::size_t startDone = 0;
    for (std::size_t i = 0; i < total; ++i) {
        const auto it = resumed.find(files[static_cast<qsizetype>(i)]);
        if (it == resumed.end())
            continue;
        double size = 0;
        const std::string mtime = FileStamp(files[static_cast<qsizetype>(i)], size);
        if (size == it->second.size && mtime == it->second.mtime.toStdString()) {
            rows[i] = it->second.json;
            if (suffix == "csv")
                resumedCells[i] = std::move(it->second.cells);
            rowError[i] = it->second.error;
            ++startDone;
        }
    }

    // Pictures are painted on the workers; fonts and painting need the application first.
    std::shared_ptr<void> app;
    if (!picturesDir.isEmpty())
        app = HoldPictureApplication();

    // JSON lines go to the report's new file as the rows in front are done, so that at the
    // end there is little left to write; a CSV's columns are known only at the end.
    std::optional<exporting::AllOrNothingWriter> stream;
    if (suffix != "csv")
        stream.emplace(FileNameBytes(out));
    std::vector<std::atomic<bool>> ready(total);
    for (std::size_t i = 0; i < total; ++i)
        ready[i] = rows[i].has_value();
    std::size_t streamed = 0;
    const auto streamReady = [&] {
        for (; stream && streamed < total && ready[streamed].load(std::memory_order_acquire); ++streamed)
            stream->Append(QByteArray::fromStdString(*rows[streamed]) + '\n');
    };

    const bool showProgress = isatty(STDERR_FILENO) == 1;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{startDone};
    std::mutex lock;
    std::condition_variable changed;
    const std::unique_ptr<MemoryShare> memory = ShareMemory(jobs);
    int running = std::min<int>(jobs, static_cast<int>(std::max<std::size_t>(total, 1)));
    {
        const StopOnSignal stop;
        const auto work = [&] {
            // Each job is a thread at work for the budget of cores, its pools inside it none more.
            const analysis::ThreadBudget::Lease job(0);
            for (std::size_t i = next++; i < total && g_stop == 0; i = next++) {
                if (rows[i])
                    continue;
                BatchRow row;
                {
                    // The file's samples are held until its row is made.
                    const MemoryShare::Job share(memory.get());
                    row = MakeBatchRow(files[static_cast<qsizetype>(i)], *plan, true);
                }
                if (g_stop != 0)  // a file in hand when asked to stop may have been cut short
                    break;
                rowError[i] = row.error;
                rows[i] = std::move(row.json);
                ready[i].store(true, std::memory_order_release);
                ++done;
                changed.notify_all();
            }
            const std::lock_guard<std::mutex> hold(lock);
            --running;
            changed.notify_all();
        };
        std::vector<std::thread> pool;
        const int workers = running;
        for (int t = 0; t < workers; ++t)
            pool.emplace_back(work);
        const auto start = std::chrono::steady_clock::now();
        {
            // Ten drawings a second at most, and the last one when all are done.
            std::unique_lock<std::mutex> hold(lock);
            auto drawn = start - std::chrono::seconds(1);
            while (running > 0) {
                changed.wait_for(hold, std::chrono::milliseconds(200));
                hold.unlock();
                streamReady();
                hold.lock();
                const auto now = std::chrono::steady_clock::now();
                if (showProgress && (now - drawn >= std::chrono::milliseconds(100) || running == 0)) {
                    ShowProgress(done, total, startDone, std::chrono::duration<double>(now - start).count());
                    drawn = now;
                }
            }
        }
        for (std::thread& t : pool)
            t.join();
        if (showProgress)
            std::fputs("\n", stderr);
    }
    const bool interrupted = g_stop != 0;

    std::vector<BatchCells> keptCells;
    std::size_t kept = 0;
    bool anyError = false;
    for (std::size_t i = 0; i < total; ++i)
        if (rows[i]) {
            ++kept;
            anyError = anyError || rowError[i];
            if (suffix == "csv")
                keptCells.push_back(resumedCells[i] ? std::move(*resumedCells[i]) : BatchRowCells(*rows[i]));
            else if (i >= streamed)  // after a file a stop left without its row
                stream->Append(QByteArray::fromStdString(*rows[i]) + '\n');
        }
    const auto whole = [&] {
        if (suffix == "csv")
            return QByteArray::fromStdString(BatchCellsAsCsv(keptCells));
        QByteArray report;
        for (const std::optional<std::string>& row : rows)
            if (row)
                report += QByteArray::fromStdString(*row) + '\n';
        return report;
    };
    const exporting::FileWriteResult written =
        stream ? stream->Commit(whole) : exporting::WriteAllOrNothing(FileNameBytes(out), whole());
    if (!written) {
        PrintFileError(out, QString::fromLocal8Bit(WriteFailureReason(written.error, MessageLanguage::English).c_str()));
        return kFileError;
    }
    if (interrupted) {
        PrintError(QString("batch: stopped: %1 of %2 files in %3; --resume %3 goes on").arg(kept).arg(total).arg(out));
        return 128 + SIGINT;
    }
    return anyError ? kFileError : kOk;
}

} // namespace cli
