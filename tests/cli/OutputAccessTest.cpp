// Outputs the user may not write, outputs that cannot be replaced but may be written, and
// a write interrupted by a signal, all through the real sonalyx-cli process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliRunner.h"
#include "support/DirectoryEntries.h"
#include "support/WaveBuilder.h"

// POSIX leaves the declaration of environ to the program; StartHoldingTemporary copies it for its
// child.
extern char** environ;

namespace {

using Args = std::vector<std::string>;

std::vector<std::string> Entries(const std::string& dir) { return test::DirectoryEntries(dir); }

// Follows links. If stat fails the result stays zeroed, so a vanished file shows up as inode 0 in
// the comparisons.
struct stat StatOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

bool IsPicture(const std::string& path)
{
    // The format is given, so the file's name plays no part. A file that does not load gives an
    // image of size 0 x 0 and so counts as no picture, as does the placeholder text "old".
    return QImage(QString::fromStdString(path), "PNG").size() == QSize(640, 300);
}

// The user the process runs as: as root, nobody (root's permissions would hide what a
// user meets); otherwise the test's own user.
class OrdinaryUser {
public:
    // Run as root, this needs both the account nobody and setpriv. If either is missing, m_ok
    // stays false and the ids stay 0, which is root, so Available has to be asked before anything
    // else is used.
    OrdinaryUser()
    {
        if (::geteuid() != 0) {
            m_uid = ::geteuid();
            m_gid = ::getegid();
            m_ok = true;
            return;
        }
        // getpwnam returns storage that a later call may overwrite, so the ids are copied out at
        // once.
        const passwd* nobody = ::getpwnam("nobody");
        m_ok = nobody != nullptr && ::access("/usr/bin/setpriv", X_OK) == 0;
        if (m_ok) {
            m_uid = nobody->pw_uid;
            m_gid = nobody->pw_gid;
        }
    }
    bool Available() const { return m_ok; }
    bool IsOther() const { return ::geteuid() == 0; }  // files of another user can be made
    uid_t Uid() const { return m_uid; }
    gid_t Gid() const { return m_gid; }

    test::CliResult Run(const Args& args, const test::CliEnvironment& env = {}) const
    {
        if (!IsOther())
            return test::RunCliBytes(args, env);
        // The groups are dropped along with the user: a supplementary group kept from root could
        // still grant access that the tests expect to be refused. setpriv executes the command in
        // its own place, so the exit code is that of sonalyx-cli.
        Args wrapped{"--reuid=" + std::to_string(m_uid), "--regid=" + std::to_string(m_gid), "--clear-groups",
                     SONALYX_CLI_PATH};
        wrapped.insert(wrapped.end(), args.begin(), args.end());
        return test::RunProgramBytes("/usr/bin/setpriv", wrapped, env);
    }

    // A file or directory of this user.
    void Own(const std::string& path) const
    {
        // Without root the test's own files already belong to this user, and there is nothing to
        // change.
        if (IsOther()) {
            // A failed ASSERT returns from Own only; the test that called it goes on, marked as
            // failed.
            ASSERT_EQ(::chown(path.c_str(), m_uid, m_gid), 0) << path;
        }
    }

private:
    bool m_ok = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};

class OutputAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!user.Available())
            GTEST_SKIP() << "running as root without setpriv or a user nobody: no ordinary user to test as";
        // A trial run, because an existing account says nothing of whether it can reach the
        // binary. A skip here also keeps the test body from running.
        if (user.Run({"--version"}).exitCode != 0)
            GTEST_SKIP() << "the user nobody cannot run the built sonalyx-cli (a folder on its path is closed to others)";
        // The user nobody has to pass through this directory to reach the wave and the outputs.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        test::WriteFileBytes(Wave(), test::ToneWave16(8000, 1, 8000, {{1000.0, 12000.0}}));
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the modes are open again when dir is
        // cleaned up. Without write permission on a directory, an ordinary user could not delete
        // what is in it.
        for (const std::string& d : protectedDirs)
            ::chmod(d.c_str(), 0755);  // so that the fixture can remove it
    }

    std::string File(const std::string& name) const { return dir.file(name); }
    std::string Wave() const { return dir.file("tone.wav"); }
    // A directory for the outputs, of mode, owned by the user unless otherUsers.
    std::string MakeDir(const std::string& name, mode_t mode, bool ownedByUser)
    {
        const std::string path = File(name);
        EXPECT_EQ(::mkdir(path.c_str(), 0755), 0);
        if (ownedByUser)
            user.Own(path);
        // mkdir's mode is cut by the umask, 0777 to 0755 under a umask of 022; chmod sets the
        // exact mode, the sticky bit included.
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        protectedDirs.push_back(path);
        return path;
    }
    // Takes a full path, where MakeDir takes a name. The directory must still be writable when
    // this is called, so a restrictive mode is set on it afterwards.
    std::string MakeFile(const std::string& path, mode_t mode, bool ownedByUser)
    {
        test::WriteFileBytes(path, {'o', 'l', 'd'});
        if (ownedByUser)
            user.Own(path);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }

    OrdinaryUser user;
    test::TempDir dir;
    std::vector<std::string> protectedDirs;
};

TEST_F(OutputAccess, AnOutTheUserMayNotWriteIsRefusedAndLeftAsItIs)
{
    // Open to everyone, so a rename over the output would succeed. The refusal therefore has to
    // come from the file's own permissions, not from the directory's.
    const std::string open = MakeDir("open", 0777, true);
    struct Row {
        const char* name;
        mode_t mode;
        bool ownedByUser;
    };
    const Row rows[] = {
        {"mine-read-only.png", 0444, true},
        {"theirs.png", 0644, false},  // another user's file in a directory the user may write
    };
    for (const Row& row : rows) {
        // Only root can make a file that belongs to someone else; otherwise the row is left out.
        if (!row.ownedByUser && !user.IsOther())
            continue;
        const std::string out = MakeFile(open + "/" + row.name, row.mode, row.ownedByUser);
        const struct stat before = StatOf(out);
        const test::CliResult r = user.Run({"render", Wave(), "-o", out});
        EXPECT_EQ(r.exitCode, 1) << row.name << ": " << r.err;
        EXPECT_EQ(r.err, "sonalyx-cli: " + out + ": Permission denied\n") << row.name;
        EXPECT_EQ(test::ReadFileBytes(out), (test::Bytes{'o', 'l', 'd'})) << row.name;
        // The same inode shows that the file was not swapped for a new one with equal content.
        EXPECT_EQ(StatOf(out).st_ino, before.st_ino) << row.name;
        EXPECT_EQ(StatOf(out).st_mode, before.st_mode) << row.name;
        ::unlink(out.c_str());
    }
    // Each output was unlinked after its row, so anything found here is a temporary left behind.
    EXPECT_EQ(Entries(open), std::vector<std::string>{});
}

TEST_F(OutputAccess, AnOutThatCannotBeReplacedButMayBeWrittenIsWrittenInPlace)
{
    struct Row {
        const char* what;
        mode_t dirMode;
        bool dirOwnedByUser;
        bool fileOwnedByUser;
        mode_t fileMode;
    };
    // Two ways to block the replacement. A directory of mode 0555 takes no new entry and no
    // rename; a sticky one takes new files but lets only the owner of the file or of the directory
    // rename over an entry. In both the file's own mode allows writing.
    const Row rows[] = {
        {"read-only", 0555, true, true, 0644},
        {"sticky", 01777, false, false, 0666},  // another user's world-writable file
    };
    for (const Row& row : rows) {
        if (!row.fileOwnedByUser && !user.IsOther())
            continue;
        // Starts as 0755 so that the file can be created inside; the row's mode follows once it is
        // there.
        const std::string sub = MakeDir(row.what, 0755, row.dirOwnedByUser);
        const std::string out = MakeFile(sub + "/plot.png", row.fileMode, row.fileOwnedByUser);
        // A second name for the same inode, kept outside sub so that it does not show in its
        // listing. A replaced output would leave this name with the old content, while one written
        // in place shows the picture under both.
        ASSERT_EQ(::link(out.c_str(), File(std::string(row.what) + "-other-link.png").c_str()), 0);
        ASSERT_EQ(::chmod(sub.c_str(), row.dirMode), 0);
        // Taken after the link was made, so the link count to be kept is 2.
        const struct stat before = StatOf(out);

        const test::CliResult r = user.Run({"render", Wave(), "-o", out});
        EXPECT_EQ(r.exitCode, 0) << row.what << ": " << r.err;
        EXPECT_EQ(r.err, "") << row.what;
        EXPECT_TRUE(IsPicture(out)) << row.what;
        const struct stat after = StatOf(out);
        EXPECT_EQ(after.st_ino, before.st_ino) << row.what;
        EXPECT_EQ(after.st_uid, before.st_uid) << row.what;
        EXPECT_EQ(after.st_nlink, 2u) << row.what;
        EXPECT_TRUE(IsPicture(File(std::string(row.what) + "-other-link.png"))) << row.what;
        EXPECT_EQ(Entries(sub), std::vector<std::string>{"plot.png"}) << row.what;

        // In place a failed write is told too (here the file-size limit).
        test::CliEnvironment limited;
        // The picture is larger than 2048 bytes, so the write stops partway. What the file then
        // holds is not checked, only that the failure is reported and no temporary remains.
        limited.fileSizeLimit = 2048;
        const test::CliResult cut = user.Run({"render", Wave(), "-o", out, "--pos", "90"}, limited);
        EXPECT_EQ(cut.exitCode, 1) << row.what << ": " << cut.err;
        EXPECT_EQ(cut.err, "sonalyx-cli: " + out + ": File too large\n") << row.what;
        EXPECT_EQ(Entries(sub), std::vector<std::string>{"plot.png"}) << row.what;
    }
}

TEST_F(OutputAccess, AFileMountedOverTheOutIsWrittenInPlace)
{
    // This test runs the program as root itself and does not use the ordinary user.
    if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0)
        GTEST_SKIP() << "a bind mount needs root and unshare";
    const std::string source = MakeFile(File("source.png"), 0644, false);
    const std::string out = MakeFile(File("mounted.png"), 0644, false);
    // In a mount namespace of its own, so that nothing stays mounted after the run.
    const std::string script = "mount --bind \"$1\" \"$2\" || exit 77; exec \"$3\" render \"$4\" -o \"$2\"";
    const test::CliResult r =
        test::RunProgramBytes("/usr/bin/unshare", {"-m", "/bin/sh", "-c", script, "sh", source, out, SONALYX_CLI_PATH, Wave()});
    if (r.exitCode == 77)
        GTEST_SKIP() << "bind mounts are not allowed here: " << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The write went through the mount into the source; a rename cannot replace a mount point.
    EXPECT_TRUE(IsPicture(source));
    EXPECT_EQ(test::ReadFileBytes(out), (test::Bytes{'o', 'l', 'd'}));  // what was mounted over
}

// Starts sonalyx-cli with args, holding its complete temporary before the rename;
// signals start as they do for a command typed at a shell, ignoreHangUp as under nohup.
pid_t StartHoldingTemporary(const Args& args, int holdMs, bool ignoreHangUp)
{
    // The strings and pointer arrays are built before the fork, since the child should do no more
    // than simple system calls until it executes the program.
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e)
        envStrings.emplace_back(*e);
    envStrings.push_back("SONALYX_TEST_HOLD_TEMPORARY_MS=" + std::to_string(holdMs));
    // These pointers lead into envStrings, which must not grow from here on: a reallocation would
    // leave them dangling.
    std::vector<char*> envp;
    for (std::string& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string program = SONALYX_CLI_PATH;
    std::vector<std::string> argStrings = args;
    std::vector<char*> argv{program.data()};
    for (std::string& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // An ignored signal stays ignored across execve, so a test run started under nohup would
        // otherwise hand that on to the child.
        for (const int s : {SIGINT, SIGTERM, SIGHUP})
            ::signal(s, SIG_DFL);
        if (ignoreHangUp)
            ::signal(SIGHUP, SIG_IGN);
        // The mask of blocked signals is inherited too; a blocked signal would stay pending and
        // never end the process.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // In the parent this is the child's id, or -1 if the fork failed. The caller has to wait for
    // the child.
    return pid;
}

bool HasTemporary(const std::string& dir)
{
    // Looks for a name ending in ".tmp" with at least one character before it.
    for (const std::string& name : Entries(dir))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
            return true;
    return false;
}

TEST(InterruptedWrite, ASignalBetweenTheTemporaryAndTheRenameLeavesNoTemporary)
{
    test::TempDir dir;
    const std::string wave = dir.file("tone.wav");
    test::WriteFileBytes(wave, test::ToneWave16(8000, 1, 8000, {{1000.0, 12000.0}}));
    struct Row {
        int signal;
        const char* command;
        const char* out;
        bool existing;
    };
    const Row rows[] = {
        {SIGINT, "render", "plot.png", true},
        {SIGTERM, "compare", "plot.pdf", true},
        {SIGHUP, "render", "plot.svg", false},
    };
    for (const Row& row : rows) {
        const std::string out = dir.file(row.out);
        const test::Bytes old{'o', 'l', 'd'};
        if (row.existing)
            test::WriteFileBytes(out, old);
        // The hold of 30 s outlasts the 20 s allowed for the temporary to appear, so the signal
        // arrives while the rename is still pending.
        const pid_t pid = StartHoldingTemporary({row.command, wave, "-o", out}, 30000, false);
        ASSERT_GT(pid, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!HasTemporary(dir.path()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // An EXPECT, so that the kill and the wait below still happen and no child is left
        // running.
        EXPECT_TRUE(HasTemporary(dir.path())) << row.out << ": the write never reached its temporary";
        ::kill(pid, row.signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The process must die of the signal itself. Cleaning up and then exiting with a code
        // would not pass, as the parent could not tell that it was interrupted.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal) << row.out << ": status " << status;
        std::vector<std::string> expected{"tone.wav"};
        if (row.existing) {
            expected.push_back(row.out);
            EXPECT_EQ(test::ReadFileBytes(out), old) << row.out;
        }
        // "plot.png" was appended after "tone.wav" but sorts before it, and the listing is
        // compared in sorted order.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Entries(dir.path()), expected) << row.out;
        ::unlink(out.c_str());
    }

    // A hang-up the process ignores (nohup) ends nothing: the output is written whole.
    const std::string out = dir.file("kept.png");
    // Here the hold has to run out: 1.5 s is long enough for a poll every 5 ms to see the
    // temporary, and the process then finishes by itself.
    const pid_t pid = StartHoldingTemporary({"render", wave, "-o", out}, 1500, true);
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!HasTemporary(dir.path()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(HasTemporary(dir.path()));
    ::kill(pid, SIGHUP);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(IsPicture(out));
    // The temporary has become the output, so nothing but the picture and the wave remains.
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"kept.png", "tone.wav"}));
}

} // namespace
