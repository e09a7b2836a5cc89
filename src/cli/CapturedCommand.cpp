/*
 * Runs a sub-command's function inside this process, collects what it prints in strings, and reads
 * facts back out of that text. RunCaptured does the running; CommandOptions puts a --help call
 * through it and parses the listing. StderrLines and ReasonOf then cut captured error text into
 * lines and strip the prefixes that PrintError and PrintFileError put there.
 */
#include "cli/CapturedCommand.h"

#include "cli/PictureCommands.h"

#include <QRegularExpression>

#include "analysis/OnCores.h"
#include "cli/CliCommon.h"

namespace cli {

CapturedRun RunCaptured(CommandFunction run, const QStringList& args, bool oneCore)
{
    // A picture command of sonalyx-cli runs in its module, and is captured there.
    if (const char* name = PictureCommandName(run))
        return RunPictureCaptured(name, args, oneCore);
    CommandCapture capture;
    // Declared after capture, so it is destroyed first: the thread stops pointing at capture
    // before capture dies, also when run throws something other than bad_alloc.
    struct Restore {
        bool oneCore;
        ~Restore()
        {
            SetCommandCapture(nullptr);
            analysis::t_onOneCore = oneCore;
        }
    } restore{analysis::t_onOneCore};
    SetCommandCapture(&capture);
    analysis::t_onOneCore = oneCore;
    CapturedRun result;
    try {
        result.exitCode = run(args);
    } catch (const std::bad_alloc&) {
        // The capture is still set here, so this line lands in capture.err and reaches the caller
        // in result.err.
        PrintError("not enough memory");
        result.exitCode = kFileError;
    }
    result.out = std::move(capture.out);
    result.err = std::move(capture.err);
    return result;
}

std::vector<CommandOption> CommandOptions(CommandFunction run, const QString& command)
{
    // The help lists each option once: "  -o, --output <OUT>  ..." or "  --band <LO HI>  ...".
    const CapturedRun help = RunCaptured(run, {command, "--help"}, true);
    static const QRegularExpression re("^\\s+(?:-\\w, )?--([\\w-]+)(?: <([^>]+)>)?", QRegularExpression::MultilineOption);
    std::vector<CommandOption> options;
    for (QRegularExpressionMatchIterator it = re.globalMatch(QString::fromStdString(help.out)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString value = m.captured(2);
        // "<OUT>" has no space and counts as 1, "<LO HI>" as 2; without angle brackets the second
        // group is empty and the count is 0.
        options.push_back({m.captured(1), value.isEmpty() ? 0 : value.contains(' ') ? 2 : 1});
    }
    return options;
}

std::vector<std::string> StderrLines(const std::string& err)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The newline ends a line rather than separating two: "a\nb\n" gives "a" and "b" with no empty
    // third, and a last line without a newline is still kept.
    while (start < err.size()) {
        const std::size_t end = err.find('\n', start);
        lines.push_back(err.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::string ReasonOf(const std::string& line, const QString& path)
{
    static const std::string kProgram = "sonalyx-cli: ";
    std::string reason = line.compare(0, kProgram.size(), kProgram) == 0 ? line.substr(kProgram.size()) : line;
    // PrintError wrote the path through FileNameBytes, so the prefix is built from the same bytes
    // to match it.
    const std::string file = FileNameBytes(path).toStdString() + ": ";
    if (reason.compare(0, file.size(), file) == 0)
        reason.erase(0, file.size());
    return reason;
}

} // namespace cli
