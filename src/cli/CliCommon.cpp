/*
 * Turns the arguments of a sub-command into checked values, opens sound files, reads frames from
 * them and carries text to stdout and stderr. The Parse helpers for single values stay silent and
 * return nothing on bad text; the Read and OrReport functions print the reason themselves, so a
 * caller just returns its exit code. Two thread-local pointers change where work goes: t_capture
 * diverts output into strings, and t_keepOpen lets successive commands share an opened file.
 * Failed writes to stdout are remembered rather than reported at once, so FinishStdout has to run
 * after the last write.
 */
#include "cli/CliCommon.h"

#include <cmath>

#include <QLocale>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/Fft256.h"
#include "analysis/WindowTable.h"
#include "cli/ChannelOption.h"
#include "res/MessageTable.h"
#include "source/OpenSoundFile.h"
#include "plot/AxisMap.h"
#include "plot/NumberFormat.h"
#include "plot/WindowKind.h"

namespace cli {

namespace {

// The bytes of text for one line on stderr: the bytes of any file name or argument in it
// as given (see FileNameBytes), its control characters escaped (\n, \t, \xHH).
QByteArray OneLine(const QString& text)
{
    QByteArray line;
    // Works on bytes, not characters: the bytes of a multi-byte UTF-8 sequence are all 0x80 or
    // above and pass through unchanged. A control byte such as 0x07 becomes \x07, padded to two
    // digits.
    for (const char c : FileNameBytes(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            line += "\\n";
        else if (c == '\t')
            line += "\\t";
        else if (byte < 0x20 || byte == 0x7F)
            line += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
        else
            line += c;
    }
    return line;
}

} // namespace

namespace {

// One pointer per thread, so commands on different threads can be captured side by side. It does
// not own the capture; whoever sets it must reset it before the capture is destroyed.
thread_local CommandCapture* t_capture = nullptr;

} // namespace

void SetCommandCapture(CommandCapture* capture)
{
    t_capture = capture;
}

void PrintError(const QString& text)
{
    if (t_capture != nullptr) {
        t_capture->err += "sonalyx-cli: " + OneLine(text).toStdString() + "\n";
        return;
    }
    std::fprintf(stderr, "sonalyx-cli: %s\n", OneLine(text).constData());
}

void PrintFileError(const QString& path, const QString& reason)
{
    PrintError(path + ": " + reason);
}

// Decodes UTF-8 by hand because a byte that fits no valid sequence must survive as a lone
// surrogate instead of turning into a replacement character. For 0xC3 0xA9 the lead gives length 2
// and code 3, and the next byte makes it (3 << 6) | 0x29 = 0xE9.
QString DecodeArgument(const char* bytes)
{
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};  // shortest form of each length
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    QString text;
    while (*p != 0) {
        const unsigned char lead = *p;
        // Length 0 marks a byte that cannot start a sequence: a continuation byte (0x80..0xBF) or
        // 0xF8 and above.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
        bool valid = length > 0;
        // Stops at the first byte that is no continuation byte, so a sequence cut short by the
        // terminating NUL does not read past it.
        for (int i = 1; valid && i < length; ++i) {
            valid = (p[i] & 0xC0) == 0x80;  // a NUL ends this too
            code = (code << 6) | (p[i] & 0x3Fu);
        }
        // Overlong forms are refused, as 0xC0 0x80 would decode to 0 and lose its two bytes.
        // Encoded surrogates are refused too: 0xED 0xB2 0x80 would become U+DC80, the very mark
        // used for a stray byte 0x80, and FileNameBytes could not tell them apart.
        valid = valid && code >= kSmallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            // Only the lead byte is consumed; the bytes after it are tried again as leads. An
            // ASCII byte is valid by itself, so lead is at least 0x80 here and the mark falls in
            // U+DC80..U+DCFF.
            text += QChar(static_cast<char16_t>(0xDC00 + lead));
            ++p;
            continue;
        }
        text += QString::fromUcs4(&code, 1);
        p += length;
    }
    return text;
}

QByteArray FileNameBytes(const QString& name)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A proper pair has to be tested first and encoded as a whole. Its low half can lie in the
        // range of the byte marks: U+1F480 is D83D DC80, and taken singly its second half would be
        // written as a byte 0x80.
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            bytes += name.mid(i, 2).toUtf8();
            ++i;
        } else if (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF) {
            bytes += static_cast<char>(c.unicode() - 0xDC00);
        } else {
            bytes += QString(c).toUtf8();
        }
    }
    return bytes;
}

namespace {

bool IsNegativeNumber(const QString& text)
{
    // Matches "-1", "-.5" and "-2e3", but not "-", "-o" or "-inf".
    static const QRegularExpression re("^-(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?$");
    return re.match(text).hasMatch();
}

// Whether option (as written: "--pos", "-o") takes the next argument as its value.
bool TakesValue(QCommandLineParser& parser, const QString& command, const QString& option)
{
    // "--pos=5" already carries its value, so the next argument is not part of it.
    if (option.contains('='))
        return false;
    // Parses the option alone as a probe. A switch parses without error, an unknown option fails
    // and is listed as unknown, and an option that lacks its value fails without being listed. The
    // probe overwrites the parser's results, so the real parse must come after it.
    return !parser.parse({command, option}) && parser.unknownOptionNames().isEmpty();
}

// QCommandLineParser reads "-1" as an option; a negative number that is not an option's
// value moves behind "--", where it is a positional argument.
QStringList NegativeNumbersAsValues(QCommandLineParser& parser, const QStringList& args)
{
    if (args.isEmpty())
        return args;
    // {"window", "-1", "--pos", "20"} becomes {"window", "--pos", "20", "--", "-1"}. The command's
    // name stays in front, where the parser expects a program name and skips it.
    QStringList options{args.front()};
    QStringList positional;
    bool moved = false;
    bool valueNext = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // Tested before anything else, so the value of an option stays beside it even when it
        // looks like a negative number or is "--".
        if (valueNext) {
            options << arg;
            valueNext = false;
        } else if (arg == "--") {
            positional << args.mid(i + 1);
            moved = true;
            break;
        } else if (IsNegativeNumber(arg)) {
            positional << arg;
            moved = true;
        } else {
            options << arg;
            valueNext = arg.size() > 1 && arg.startsWith('-') && TakesValue(parser, args.front(), arg);
        }
    }
    if (!moved)
        return args;
    return options << "--" << positional;
}

void PrintHelp(const QCommandLineParser& parser, const QString& command)
{
    // Qt names the executable only once an application object exists; the usage line
    // names the program and the command.
    QString text = parser.helpText();
    // The rewrite applies when "[options]" stands in the first line, the usage line; otherwise
    // Qt's text is printed as it is.
    const qsizetype options = text.indexOf("[options]");
    if (options >= 0 && options < text.indexOf('\n'))
        text = "Usage: sonalyx-cli " + command + " " + text.mid(options);
    WriteStdout(text.toUtf8().toStdString());
}

} // namespace

bool IsOneFile(const QStringList& files, const char* command)
{
    if (files.size() == 1)
        return true;
    PrintError(QString("%1: give exactly one FILE").arg(command));
    return false;
}

// The command's own options must be added before this call, since the parse needs to know which of
// them take values. It uses parse() rather than process(), which would end the whole process on an
// error or on --help, and with it a batch or the Python module running the command.
std::optional<int> ParseCommandLine(QCommandLineParser& parser, const QStringList& args)
{
    const QString command = args.value(0);
    const QCommandLineOption help({"h", "help"}, "Show this help and exit.");
    parser.addOption(help);
    if (!parser.parse(NegativeNumbersAsValues(parser, args))) {
        PrintError(command + ": " + parser.errorText() + " (see sonalyx-cli " + command + " --help)");
        return kUsageError;
    }
    if (parser.isSet(help)) {
        PrintHelp(parser, command);
        return kOk;
    }
    return std::nullopt;
}

namespace {

int g_stdoutError = 0;  // the errno of the first failed WriteStdout

} // namespace

void WriteStdout(const std::string& text)
{
    if (t_capture != nullptr) {
        t_capture->out += text;
        return;
    }
    // Cleared so that an errno left by an earlier call is not taken for this write's; if the write
    // fails without setting one, EIO stands in. A later failure does not replace the first, which
    // is nearest to the cause.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && g_stdoutError == 0)
        g_stdoutError = errno != 0 ? errno : EIO;
}

int FinishStdout(int exitCode)
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    // The errno of an earlier failed write goes before that of the flush.
    const int error = g_stdoutError != 0 ? g_stdoutError : errno;
    // A flush can succeed after an earlier write was lost, so the stream's error flag is looked at
    // as well.
    if (flushed && std::ferror(stdout) == 0)
        return exitCode;
    PrintError(QString("standard output: ") + (error != 0 ? WriteFailureReason(error, MessageLanguage::English).c_str() : "write error"));
    // A command that already failed keeps its own code: kUsageError stays kUsageError.
    return exitCode == kOk ? kFileError : exitCode;
}

std::optional<int> ParseWindowKind(const QString& text)
{
    bool ok = false;
    const int kind = text.toInt(&ok);
    // An integer is passed on without a range check; names are tried in WindowKind first and among
    // the long-frame windows after that.
    if (ok)
        return kind;
    const std::string name = text.trimmed().toLower().toStdString();
    if (const std::optional<int> named = WindowKind::FromName(name))
        return named;
    return analysis::LongFrameKindFromName(name);
}

const char* WindowName(int kind)
{
    if (const char* name = analysis::LongFrameKindName(kind))
        return name;
    return WindowKind::Name(kind);
}

std::optional<int> ParsePercent(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt refuses fractions, so "12.5" gives nothing rather than 12.
    if (!ok || value < 0 || value > 100)
        return std::nullopt;
    return value;
}

namespace {

std::optional<double> ParseNumber(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

} // namespace

std::optional<double> ParseFiniteNumber(const QString& text)
{
    const std::optional<double> v = ParseNumber(text);
    // ParseNumber may return an infinity or a NaN, for which the conversion itself succeeds; they
    // are dropped here.
    return v && std::isfinite(*v) ? v : std::nullopt;
}

// With option "--band", {"--band", "20", "200"} becomes {"--band=20 200"}. An argument already
// written with "=" does not equal the option and is copied unchanged.
QStringList JoinTwoValues(const QStringList& args, const QString& option, bool& incomplete)
{
    QStringList out;
    incomplete = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == option) {
            // Both values must exist: with the option at index 3, the list needs at least 6 items.
            if (i + 2 >= args.size()) {
                incomplete = true;
                return args;
            }
            out << option + "=" + args.at(i + 1) + " " + args.at(i + 2);
            i += 2;
        } else {
            out << args.at(i);
        }
    }
    return out;
}

void AddRangeOptions(QCommandLineParser& parser)
{
    parser.addOption({"freq-max", "Frequency full scale in Hz (default: the sample rate).", "HZ"});
    parser.addOption({"db-max", "Spectrum range in dB (default 160).", "DB"});
    parser.addOption({"log-freq", "A logarithmic frequency axis (from 10 Hz unless --freq-min), up to half the rate."});
    parser.addOption({"freq-min", "The left edge of the frequency axis in Hz (default 0, or 10 on a log axis).", "HZ"});
    parser.addOption({"db-min", "The bottom edge of the level axis in dB; --db-max is then its top edge (default 0).", "DB"});
}

std::optional<RangeOptions> ReadRangeOptions(const QCommandLineParser& parser, const char* command)
{
    RangeOptions ranges;
    // An option that is not given leaves its field empty, so the caller can tell a default from a
    // chosen value.
    for (const char* name : {"freq-max", "db-max"}) {
        if (!parser.isSet(name))
            continue;
        const std::optional<double> value = ParseNumber(parser.value(name));
        if (!value) {
            PrintError(QString("%1: --%2 takes a number, not '%3'").arg(command, name, parser.value(name)));
            return std::nullopt;
        }
        // A range that is no number, none, or below zero draws nothing; beside --db-min
        // --db-max is the top edge, any finite level above that bottom (CheckAxes).
        const bool edge = QString(name) == "db-max" && parser.isSet("db-min");
        // "--db-max -20" alone is refused as a range below zero; together with "--db-min -120" it
        // is a top edge and is accepted.
        if (!std::isfinite(*value) || (!edge && !(*value > 0.0))) {
            PrintError(QString("%1: --%2 takes a %3 number, not '%4'")
                           .arg(command, name, edge ? "finite" : "positive", parser.value(name)));
            return std::nullopt;
        }
        (QString(name) == "freq-max" ? ranges.freqMaxHz : ranges.dbMax) = value;
    }
    // Read before --freq-min, whose lower limit depends on it: a linear axis may start at 0, a
    // logarithmic one may not, since 0 has no logarithm.
    ranges.logFrequency = parser.isSet("log-freq");
    if (parser.isSet("freq-min")) {
        const std::optional<double> value = ParseFiniteNumber(parser.value("freq-min"));
        if (!value || *value < 0 || (ranges.logFrequency && *value == 0)) {
            PrintError(QString("%1: --freq-min takes a frequency %2 Hz, not '%3'")
                           .arg(command, ranges.logFrequency ? "above 0" : "of 0 or more", parser.value("freq-min")));
            return std::nullopt;
        }
        ranges.freqMinHz = value;
    }
    if (parser.isSet("db-min")) {
        const std::optional<double> value = ParseFiniteNumber(parser.value("db-min"));
        if (!value || (ranges.dbMax && !std::isfinite(*ranges.dbMax))) {
            PrintError(QString("%1: --db-min takes a number of dB, not '%2'").arg(command, parser.value("db-min")));
            return std::nullopt;
        }
        ranges.dbMinDb = value;
    }
    return ranges;
}

void AddWindowOption(QCommandLineParser& parser)
{
    // The default "0" goes through the same parsing as a given value, so ReadWindowOption needs no
    // case for a missing option.
    parser.addOption({"window", "Window KIND (0..5 or a name; default rectangle).", "KIND", "0"});
}

void AddPosOption(QCommandLineParser& parser)
{
    parser.addOption({"pos", "Frame position, PERCENT 0..100 (default 20).", "PERCENT", "20"});
}

std::optional<int> ReadWindowOption(const QCommandLineParser& parser, const char* command)
{
    const std::optional<int> kind = ParseWindowKind(parser.value("window"));
    if (!kind)
        PrintError(QString("%1: unknown window kind '%2'").arg(command, parser.value("window")));
    return kind;
}

std::optional<int> ReadPosOption(const QCommandLineParser& parser, const char* command)
{
    const std::optional<int> pos = ParsePercent(parser.value("pos"));
    if (!pos)
        PrintError(QString("%1: PERCENT must be an integer from 0 to 100, not '%2'").arg(command, parser.value("pos")));
    return pos;
}

std::optional<FrameOptions> ReadFrameOptions(const QCommandLineParser& parser, const char* command)
{
    // The window is checked first and ends the call when bad, so one message is printed even if
    // --pos is wrong too.
    const std::optional<int> kind = ReadWindowOption(parser, command);
    if (!kind)
        return std::nullopt;
    const std::optional<int> pos = ReadPosOption(parser, command);
    if (!pos)
        return std::nullopt;
    return FrameOptions{*kind, *pos};
}

bool ReportLoad(const QString& path, const WaveLoadResult& result)
{
    if (!result) {
        PrintFileError(path, QString::fromStdString(LoadReasonText(result, MessageLanguage::English)));
        return false;
    }
    // The warnings are independent: an accepted file can print none or several, one line for each,
    // and is still accepted.
    if (const std::string warning = LoadWarningText(nullptr, result, MessageLanguage::English); !warning.empty())
        PrintFileError(path, QString::fromStdString(warning));
    if (const std::string warning = NonFiniteText(nullptr, result, MessageLanguage::English); !warning.empty())
        PrintFileError(path, QString::fromStdString(warning));
    if (const std::string warning = UndecodedTagText(nullptr, result, MessageLanguage::English); !warning.empty())
        PrintFileError(path, QString::fromStdString(warning));
    if (const std::string warning = BeyondRangeText(nullptr, result, MessageLanguage::English); !warning.empty())
        PrintFileError(path, QString::fromStdString(warning));
    return true;
}

void PrintReadFailure(const QString& path, int osError)
{
    // A result made up to look like a refused load, so that a read failing later is worded by the
    // same code as one failing during the load.
    WaveLoadResult failed;
    failed.error = WaveError::ReadError;
    failed.osError = osError;
    ReportLoad(path, failed);
}

// The one file a KeepFilesOpen holds. The load's result is stored with it so that its refusal or
// warnings can be printed again for the next command.
struct KeepFilesOpen::Opened {
    QString path;
    WaveLoadResult result;
    std::shared_ptr<const SoundFileSource> source;  // null when refused
};

namespace {

thread_local KeepFilesOpen* t_keepOpen = nullptr;

// A PCM WAVE read in place, any other file as it decodes.
std::unique_ptr<SoundFileSource> OpenSource(const QString& path, WaveLoadResult& result)
{
    OpenedSoundFile opened = OpenSoundFile(FileNameBytes(path).constData());
    // Taken before opened is moved into the source.
    result = opened.result;
    return SoundFileSource::Adopt(std::move(opened));
}

} // namespace

// Instances nest: the newer one takes over and its destructor brings back the one before. They
// must therefore end in reverse order, on the thread that made them.
KeepFilesOpen::KeepFilesOpen() : m_previous(t_keepOpen)
{
    t_keepOpen = this;
}

KeepFilesOpen::~KeepFilesOpen()
{
    t_keepOpen = m_previous;
}

std::unique_ptr<SoundFileSource> OpenOrReport(const QString& path, const ChannelChoice& channel)
{
    WaveLoadResult result;
    std::unique_ptr<SoundFileSource> source;
    if (t_keepOpen == nullptr) {
        source = OpenSource(path, result);
    } else {
        std::unique_ptr<KeepFilesOpen::Opened>& kept = t_keepOpen->m_opened;
        // There is one slot, so another path replaces the file held so far, and paths are compared
        // as written. A refused file fills the slot too, with a null source, and is not tried
        // again for the same path.
        if (!kept || kept->path != path) {
            kept = std::make_unique<KeepFilesOpen::Opened>();
            kept->path = path;
            kept->source = OpenSource(path, kept->result);
        }
        result = kept->result;
        if (kept->source)
            source = SoundFileSource::Share(kept->source);
    }
    if (!ReportLoad(path, result))
        return nullptr;
    const int channels = source->Facts().channels;
    // An index counts from 0 and must lie below the channel count: with 1 channel, index 0 passes
    // and 1 does not. The other kinds need at least two channels.
    const bool has = channel.kind == ChannelChoice::Kind::Index ? channel.index >= 0 && channel.index < channels : channels >= 2;
    if (!has) {
        PrintMissingChannel(path, channel, channels);
        return nullptr;
    }
    return source;
}

std::optional<analysis::Frame> ReadFrameOrReport(const QString& path, const SignalSource& source, int pos,
                                                 const ChannelChoice& channel)
{
    // The position in percent is turned into a first sample for a frame of kFft256Length, the same
    // length that is then read.
    const std::int64_t start = analysis::FrameStart(source.Facts().frames, pos, analysis::kFft256Length);
    return ReadFrameAtOrReport(path, source, start, analysis::kFft256Length, channel);
}

std::optional<analysis::Frame> ReadFrameAtOrReport(const QString& path, const SignalSource& source, std::int64_t start,
                                                   int length, const ChannelChoice& channel)
{
    analysis::FrameRead read = analysis::ReadFrame(source, channel, start, length);
    if (read.error != SourceError::None) {
        // The read reports just that it failed; the system's error code comes from the source.
        PrintReadFailure(path, source.OsError());
        return std::nullopt;
    }
    return std::move(read.frame);
}

} // namespace cli
