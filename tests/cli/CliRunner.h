// Runs the built sonalyx-cli as a user would and collects what it printed.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <sstream>
#include <string>
#include <vector>

namespace test {

struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs program (sonalyx-cli, or prlimit or setpriv running it) with args.
inline CliResult RunProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.closeWriteChannel();
    CliResult r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = "timed out";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

inline CliResult RunCli(const QStringList& args) { return RunProgram(QString::fromUtf8(SONALYX_CLI_PATH), args); }

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace test
