// Running a sub-command in-process, its output kept instead of written: batch and the
// Python module compute every product through the very command that prints it.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace cli {

using CommandFunction = int (*)(const QStringList&);

struct CapturedRun {
    int exitCode = 0;
    std::string out;  // what the command wrote to stdout
    std::string err;  // its lines for stderr, each "sonalyx-cli: ...\n"
};

// Runs run(args) (its name first) on this thread with its output captured; the
// thread's analysis runs on this one core when oneCore is set.
CapturedRun RunCaptured(CommandFunction run, const QStringList& args, bool oneCore);

// An option of a command as its --help lists it: its long name and how many values it
// takes (0 a switch, 1, or 2 for "LO HI").
struct CommandOption {
    QString name;
    int values = 0;
};
std::vector<CommandOption> CommandOptions(CommandFunction run, const QString& command);

// The reason in a command's last stderr line, without the program's name and without
// "path: " where it names the file; the earlier lines are its warnings, likewise.
std::string ReasonOf(const std::string& line, const QString& path);
std::vector<std::string> StderrLines(const std::string& err);

} // namespace cli
