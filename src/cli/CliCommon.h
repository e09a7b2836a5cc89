// What the sub-commands of sonalyx-cli share: argument parsing, loading, exit codes.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "analysis/Frame.h"
#include "source/SoundFileSource.h"

namespace cli {

enum ExitCode { kOk = 0, kFileError = 1, kUsageError = 2 };

// One line on stderr, prefixed with the program's name: the bytes of a name quoted in
// text as given, control characters escaped (\n, \t, \xHH), so that it stays one line.
void PrintError(const QString& text);
// "sonalyx-cli: FILE: reason", as PrintError.
void PrintFileError(const QString& path, const QString& reason);

// An argument's bytes as text. Bytes that are not UTF-8 are kept as the lone surrogates
// U+DC80..U+DCFF, so that FileNameBytes gives back exactly the bytes of the argument.
QString DecodeArgument(const char* bytes);
QByteArray FileNameBytes(const QString& name);

// Adds --help, then parses args (the sub-command's own, its name first). A negative
// number is a value, not an option ("window -1"). Returns the exit code when the
// command is done (its help printed, or a usage error reported), nothing otherwise.
std::optional<int> ParseCommandLine(QCommandLineParser& parser, const QStringList& args);
// Whether files are exactly one; else says "COMMAND: give exactly one FILE".
bool IsOneFile(const QStringList& files, const char* command);

// Writes an output larger than stdout's buffer; a failure's errno is kept for FinishStdout.
void WriteStdout(const std::string& text);

// What a command run for a batch or the Python module would have written to stdout and
// stderr; while a thread has one set, WriteStdout, PrintError and --help write there.
struct CommandCapture {
    std::string out;
    std::string err;
};
// nullptr sends the thread's output to the streams again.
void SetCommandCapture(CommandCapture* capture);

std::unique_ptr<SoundFileSource> OpenOrReport(const QString& path, const ChannelChoice& channel);

// While one lives, OpenOrReport on this thread opens each file once: the commands of a
// batch row share the opened (a decoded file: the decoded) samples and its load's result.
class KeepFilesOpen {
public:
    KeepFilesOpen();
    ~KeepFilesOpen();
    KeepFilesOpen(const KeepFilesOpen&) = delete;
    KeepFilesOpen& operator=(const KeepFilesOpen&) = delete;

    struct Opened;

private:
    friend std::unique_ptr<SoundFileSource> OpenOrReport(const QString& path, const ChannelChoice& channel);
    std::unique_ptr<Opened> m_opened;
    KeepFilesOpen* m_previous;
};

// Flushes stdout; when anything written to it was lost says so and turns success into
// kFileError. Every command's exit goes through it.
int FinishStdout(int exitCode);

// A finite number in the C locale's notation; nothing for text that is not one.
std::optional<double> ParseFiniteNumber(const QString& text);
// "--NAME A B" as "--NAME=A B", since QCommandLineParser takes one value an option;
// incomplete (and the list unusable) when fewer than two values follow the option.
QStringList JoinTwoValues(const QStringList& args, const QString& option, bool& incomplete);

// KIND: 0..9 (any other integer acts as the rectangle) or a window's name.
std::optional<int> ParseWindowKind(const QString& text);
// The name of a kind as KIND spells it ("hanning"); kinds outside 1..9 are "rectangle".
const char* WindowName(int kind);
// PERCENT: an integer 0..100.
std::optional<int> ParsePercent(const QString& text);

// --freq-max HZ and --db-max DB: the axis ranges, applied after a load has reset them;
// --log-freq and --freq-min HZ: a log frequency axis, the axis's left edge.
struct RangeOptions {
    std::optional<double> freqMaxHz;
    std::optional<double> dbMax;
    bool logFrequency = false;
    std::optional<double> freqMinHz;
    // --db-min DB: the bottom edge in dB; with it --db-max is the top edge, not the range.
    std::optional<double> dbMinDb;
};
void AddRangeOptions(QCommandLineParser& parser);
// On a value that is not a number prints why, prefixed with the command's name.
std::optional<RangeOptions> ReadRangeOptions(const QCommandLineParser& parser, const char* command);

// The --window and --pos options of the sub-commands that analyse a frame.
void AddWindowOption(QCommandLineParser& parser);
void AddPosOption(QCommandLineParser& parser);
// Their values; on a bad value prints why, prefixed with the command's name, and returns nullopt.
std::optional<int> ReadWindowOption(const QCommandLineParser& parser, const char* command);
std::optional<int> ReadPosOption(const QCommandLineParser& parser, const char* command);

// Both, for the sub-commands that analyse one frame under one window.
struct FrameOptions {
    int kind = 0;
    int pos = 20;
};
std::optional<FrameOptions> ReadFrameOptions(const QCommandLineParser& parser, const char* command);

// Says what a load of path gave: the reason of a refusal, or the warning of an accepted
// load. True when the file was accepted.
bool ReportLoad(const QString& path, const WaveLoadResult& result);
// "FILE: read error: ..." for a source's failed read, by its OsError(); a file cut or
// rewritten underneath says so.
void PrintReadFailure(const QString& path, int osError);
// Opens FILE to be read as a load reads it (a PCM WAVE in place, any other sound file
// decoded), saying what a load would say of it; null when refused, or when the file has
// no such channel as channel names.
std::unique_ptr<SoundFileSource> OpenOrReport(const QString& path, const ChannelChoice& channel = {});
// The channel's frame at pos percent, as the window analyses it; on a failed read prints
// "FILE: reason" and returns nothing.
std::optional<analysis::Frame> ReadFrameOrReport(const QString& path, const SignalSource& source, int pos,
                                                 const ChannelChoice& channel = {});
// The same for length samples from start.
std::optional<analysis::Frame> ReadFrameAtOrReport(const QString& path, const SignalSource& source, std::int64_t start,
                                                   int length, const ChannelChoice& channel = {});

} // namespace cli
