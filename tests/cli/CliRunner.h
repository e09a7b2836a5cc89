// Runs the built sonalyx-cli as a user would and collects what it printed.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace test {

// Statuses 126 and 127 can also come from the child before the program runs: 126 when its standard
// streams could not be opened, 127 when exec failed. For a timeout, err reads "timed out" and out
// may hold partial output.
struct CliResult {
    int exitCode = -1;  // -1 when killed by a signal or timed out
    std::string out;
    std::string err;
};

// How the process is started: what its stdout is, a file-size limit, extra environment.
struct CliEnvironment {
    std::string stdoutPath;                                 // empty: collected into CliResult::out
    rlim_t fileSizeLimit = RLIM_INFINITY;                   // RLIMIT_FSIZE in bytes
    std::vector<std::pair<std::string, std::string>> vars;  // set in the child's environment
    std::chrono::seconds deadline{60};                      // killed past it, as a time-out
};

namespace detail {

// A file that cannot be opened reads as an empty string.
inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// mkstemp creates the file, which reserves the name; the descriptor is closed because the child
// opens the path again itself.
inline std::string TempName()
{
    char name[] = "/tmp/sonalyx-cli-run-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0)
        ::close(fd);
    return name;
}

} // namespace detail

// Runs program (found on PATH unless it has a slash) with args, the bytes of each argument
// as the shell would pass them.
inline CliResult RunProgramBytes(std::string program, const std::vector<std::string>& args,
                                 const CliEnvironment& env = {})
{
    const std::string outPath = env.stdoutPath.empty() ? detail::TempName() : env.stdoutPath;
    const std::string errPath = detail::TempName();
    std::vector<std::string> envStrings;
    // A variable set here takes the place of the inherited one (getenv finds the first).
    const auto setHere = [&env](const std::string& entry) {
        for (const auto& var : env.vars)
            if (entry.compare(0, var.first.size() + 1, var.first + "=") == 0)
                return true;
        return false;
    };
    for (char** e = environ; *e != nullptr; ++e)
        if (!setHere(*e))
            envStrings.emplace_back(*e);
    for (const auto& [name, value] : env.vars)
        envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = args;
    std::vector<char*> argv{program.data()};
    for (std::string& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    CliResult r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0)
            ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (env.fileSizeLimit != RLIM_INFINITY) {
            const rlimit limit{env.fileSizeLimit, env.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + env.deadline;
    pid_t done = 0;
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (done == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        r.err = "timed out";
    } else {
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = detail::ReadWhole(errPath);
    }
    if (env.stdoutPath.empty()) {
        r.out = detail::ReadWhole(outPath);
        ::unlink(outPath.c_str());
    }
    ::unlink(errPath.c_str());
    return r;
}

// Takes raw bytes, so a test can pass arguments that are not valid UTF-8, which a QString could
// not carry unchanged.
inline CliResult RunCliBytes(const std::vector<std::string>& args, const CliEnvironment& env = {})
{
    return RunProgramBytes(SONALYX_CLI_PATH, args, env);
}

// Arguments reach the program as UTF-8, the encoding toStdString produces.
inline CliResult RunProgram(const QString& program, const QStringList& args, const CliEnvironment& env = {})
{
    std::vector<std::string> bytes;
    for (const QString& arg : args)
        bytes.push_back(arg.toStdString());
    return RunProgramBytes(program.toStdString(), bytes, env);
}

inline CliResult RunCli(const QStringList& args, const CliEnvironment& env = {})
{
    return RunProgram(QString::fromUtf8(SONALYX_CLI_PATH), args, env);
}

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// The CPUs of this process's own affinity mask, as taskset names them.
inline std::vector<int> OwnCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                cpus.push_back(c);
    return cpus;
}

// A final newline adds no empty line: "a\nb\n" gives two entries, as does "a\nb".
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace test
