// What render, compare and the printing commands do when their output cannot be written
// as asked: a full disk, a full device, a FIFO, links, the input itself, odd file names.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliRunner.h"
#include "support/DirectoryEntries.h"
#include "support/WaveBuilder.h"

namespace {

using test::CliEnvironment;
using test::RunCliBytes;

using Args = std::vector<std::string>;

std::string ReadAll(const std::string& path)
{
    const test::Bytes bytes = test::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> Entries(const std::string& dir) { return test::DirectoryEntries(dir); }

mode_t TypeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

std::string LinkTarget(const std::string& path)
{
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

long NewlinesIn(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// Reads a FIFO on a thread, as a consumer at its other end would: everything, or it
// leaves as soon as the first bytes come. The FIFO is opened before the process starts
// (without blocking), so nothing hangs when the process never writes to it.
class FifoReader {
public:
    FifoReader(const std::string& path, bool leaveAtOnce) : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        m_thread = std::thread([this, leaveAtOnce] {
            char buf[65536];
            while (m_fd >= 0) {
                // Read before the poll: what the process wrote before it ended is in the pipe
                // by then, so a poll that finds nothing after a stop means nothing is left.
                const bool stop = m_stop;
                pollfd p{m_fd, POLLIN, 0};
                const int ready = ::poll(&p, 1, 20);
                if (ready > 0 && (p.revents & POLLIN) != 0) {
                    if (leaveAtOnce)
                        break;
                    const ssize_t n = ::read(m_fd, buf, sizeof buf);
                    if (n > 0) {
                        m_data.append(buf, static_cast<size_t>(n));
                        continue;
                    }
                }
                if (stop)
                    break;
                if (ready > 0)  // a hang-up alone: no writer at the moment
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (m_fd >= 0)
                ::close(m_fd);
        });
    }
    ~FifoReader() { Finish(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // What was read; call once the process has ended.
    const std::string& Finish()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_data;
    }

private:
    int m_fd;
    std::atomic<bool> m_stop{false};
    std::string m_data;
    std::thread m_thread;
};

class CliOutput : public ::testing::Test {
protected:
    CliOutput() : wave(test::ToneWave16(8000, 1, 8000, {{1000.0, 12000.0}})) {}

    std::string File(const std::string& name) const { return dir.file(name); }
    std::string Wave() const { return wave.path(); }

    test::TempDir dir;
    test::TempFile wave;
};

TEST_F(CliOutput, AWriteThatFailsLeavesTheOldOutByteForByte)
{
    // Each picture is far larger than the limit; the old OUT is a good picture of another frame.
    const Args rows[] = {
        {"render", "old.png"}, {"render", "old.svg"}, {"render", "old.pdf"},
        {"compare", "old.png"}, {"compare", "old.svg"}, {"compare", "old.pdf"},
        {"spectrum", "old.csv"},
    };
    for (const Args& row : rows) {
        const std::string out = File(row[1]);
        ASSERT_EQ(RunCliBytes({row[0], Wave(), "-o", out, "--pos", "90"}).exitCode, 0);
        const std::string before = ReadAll(out);
        ASSERT_GT(before.size(), 4096u);

        CliEnvironment limited;
        limited.fileSizeLimit = 2048;
        const auto r = RunCliBytes({row[0], Wave(), "-o", out}, limited);
        EXPECT_EQ(r.exitCode, 1) << row[0] << " " << row[1] << ": " << r.err;
        EXPECT_EQ(NewlinesIn(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(row[1] + ": File too large"), std::string::npos) << r.err;
        EXPECT_EQ(ReadAll(out), before) << row[1];
        ::unlink(out.c_str());
        EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{}) << "a temporary was left beside " << row[1];
    }
}

TEST_F(CliOutput, StdoutOnAFullDeviceIsAFailure)
{
    if (TypeOf("/dev/full") != S_IFCHR)
        GTEST_SKIP() << "no /dev/full";
    const Args rows[] = {
        {"spectrum", Wave()},
        {"spectrum", Wave(), "--window", "hann"},
        {"info", Wave()},
        {"info", Wave(), "--json"},
        {"window", "hamming"},
        {"window", "1", "--figures"},
        {"window", "--all"},
        {"window", "--all", "--json"},
        {"--help"},
        {"--version"},
        {"info", "--help"},
        {"render", "--help"},
    };
    CliEnvironment full;
    full.stdoutPath = "/dev/full";
    for (const Args& row : rows) {
        const auto r = RunCliBytes(row, full);
        EXPECT_EQ(r.exitCode, 1) << row[0] << " " << row.back() << ": " << r.err;
        EXPECT_EQ(r.err, "sonalyx-cli: standard output: No space left on device\n") << row[0] << " " << row.back();
    }
}

// spectrum -o writes what it would print, all or nothing: a full device is a failure
// told, as on standard output, and an existing OUT is replaced only by the whole table.
TEST_F(CliOutput, SpectrumToAFileIsWhatItPrints)
{
    const Args rows[] = {
        {"spectrum", Wave()},
        {"spectrum", Wave(), "--length", "4096", "--whole"},
        {"spectrum", Wave(), "--length", "1024", "--whole", "--average", "median"},
    };
    for (const Args& row : rows) {
        SCOPED_TRACE(row.back());
        const auto printed = RunCliBytes(row);
        ASSERT_EQ(printed.exitCode, 0) << printed.err;
        Args toFile = row;
        toFile.insert(toFile.end(), {"-o", File("out.csv")});
        const auto written = RunCliBytes(toFile);
        ASSERT_EQ(written.exitCode, 0) << written.err;
        EXPECT_EQ(written.out, "");
        EXPECT_EQ(ReadAll(File("out.csv")), printed.out);
        if (TypeOf("/dev/full") == S_IFCHR) {
            Args toFull = row;
            toFull.insert(toFull.end(), {"-o", "/dev/full"});
            const auto full = RunCliBytes(toFull);
            EXPECT_EQ(full.exitCode, 1);
            EXPECT_EQ(full.err, "sonalyx-cli: /dev/full: No space left on device\n");
        }
        ::unlink(File("out.csv").c_str());
    }
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{});
}

TEST_F(CliOutput, OutThatIsTheInputIsRefused)
{
    // The loader goes by the content, so a recording may carry any name, .svg too.
    const std::string input = File("take.svg");
    test::WriteFileBytes(input, test::ReadFileBytes(Wave()));
    const test::Bytes recording = test::ReadFileBytes(input);
    ASSERT_EQ(::symlink("take.svg", File("link.svg").c_str()), 0);
    ASSERT_EQ(::link(input.c_str(), File("hard.png").c_str()), 0);
    const Args rows[] = {
        {"render", input, "-o", input},
        {"render", input, "-o", File("link.svg")},
        {"render", File("link.svg"), "-o", input},
        {"render", input, "-o", File("hard.png")},
        {"compare", input, "-o", File("link.svg")},
        {"compare", input, "-o", File("hard.png")},
        {"spectrum", input, "-o", File("hard.png")},
        {"spectrum", input, "-o", File("link.svg")},
    };
    for (const Args& row : rows) {
        const auto r = RunCliBytes(row);
        EXPECT_EQ(r.exitCode, 2) << row[1] << " -o " << row[3] << ": " << r.err;
        EXPECT_NE(r.err.find("is the input file"), std::string::npos) << r.err;
        EXPECT_EQ(test::ReadFileBytes(input), recording);
    }
    EXPECT_EQ(TypeOf(File("link.svg")), S_IFLNK);
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"hard.png", "link.svg", "take.svg"}));
}

TEST_F(CliOutput, FifoIsWrittenInPlace)
{
    const std::string fifo = File("live.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        FifoReader reader(fifo, false);
        const auto r = RunCliBytes({"render", Wave(), "-o", fifo});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const std::string& data = reader.Finish();
        EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(data), "PNG").size(), QSize(640, 300));
    }
    EXPECT_EQ(TypeOf(fifo), S_IFIFO);

    // Through a link, and a reader that leaves before the picture is through: an error, not a kill.
    for (const bool readerLeaves : {false, true}) {
        const std::string fifoSvg = File(readerLeaves ? "short.svg" : "live.svg");
        const std::string link = File(readerLeaves ? "to-short.svg" : "to-live.svg");
        ASSERT_EQ(::mkfifo(fifoSvg.c_str(), 0600), 0);
        ASSERT_EQ(::symlink(fifoSvg.c_str(), link.c_str()), 0);
        FifoReader reader(fifoSvg, readerLeaves);
        // The comparison's SVG is larger than a pipe holds, so the write meets the closed end.
        const auto r = RunCliBytes({readerLeaves ? "compare" : "render", Wave(), "-o", link});
        const std::string& data = reader.Finish();
        if (readerLeaves) {
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_EQ(r.err, "sonalyx-cli: " + link + ": Broken pipe\n");
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_NE(data.find("</svg>"), std::string::npos);
        }
        EXPECT_EQ(TypeOf(fifoSvg), S_IFIFO);
        EXPECT_EQ(LinkTarget(link), fifoSvg);
    }
}

// A character device to write to. As root a program that wrongly replaced the node
// could replace the system's own, so root tests on nodes of its own in dir.
std::string CharacterDevice(const test::TempDir& dir, const char* systemPath, unsigned minor)
{
    if (::geteuid() != 0)
        return TypeOf(systemPath) == S_IFCHR ? systemPath : "";
    const std::string own = dir.file(std::string("node-") + std::to_string(minor));
    if (::mknod(own.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0)
        return "";
    const int fd = ::open(own.c_str(), O_WRONLY);  // a nodev mount refuses it
    if (fd < 0)
        return "";
    ::close(fd);
    return own;
}

TEST_F(CliOutput, DevicesAndDirectoriesAreNotReplaced)
{
    const std::string null = CharacterDevice(dir, "/dev/null", 3);
    const std::string full = CharacterDevice(dir, "/dev/full", 7);
    if (null.empty() || full.empty())
        GTEST_SKIP() << "no character device to write to";
    ASSERT_EQ(::symlink(null.c_str(), File("null.png").c_str()), 0);
    ASSERT_EQ(::symlink(full.c_str(), File("full.pdf").c_str()), 0);
    ASSERT_EQ(::mkdir(File("folder.svg").c_str(), 0700), 0);
    const std::vector<std::string> before = Entries(dir.path());
    struct Row {
        std::string out;
        int exitCode;
        std::string reason;
    };
    const Row rows[] = {
        {"null.png", 0, ""},
        {"full.pdf", 1, "No space left on device"},
        {"folder.svg", 1, "Is a directory"},
    };
    for (const Row& row : rows) {
        const auto r = RunCliBytes({"render", Wave(), "-o", File(row.out)});
        EXPECT_EQ(r.exitCode, row.exitCode) << row.out << ": " << r.err;
        EXPECT_EQ(r.err, row.reason.empty() ? "" : "sonalyx-cli: " + File(row.out) + ": " + row.reason + "\n");
    }
    EXPECT_EQ(TypeOf(null), S_IFCHR);
    EXPECT_EQ(TypeOf(full), S_IFCHR);
    EXPECT_EQ(LinkTarget(File("null.png")), null);
    EXPECT_EQ(LinkTarget(File("full.pdf")), full);
    EXPECT_EQ(TypeOf(File("folder.svg")), S_IFDIR);
    EXPECT_EQ(Entries(dir.path()), before);
}

TEST_F(CliOutput, LinkToARegularFileReplacesTheFileAndKeepsTheLink)
{
    ASSERT_EQ(::mkdir(File("pictures").c_str(), 0700), 0);
    test::WriteFileBytes(File("pictures/plot.png"), {'o', 'l', 'd'});
    ::chmod(File("pictures/plot.png").c_str(), 0640);
    ASSERT_EQ(::symlink("pictures/plot.png", File("plot.png").c_str()), 0);
    ASSERT_EQ(::symlink("pictures/new.png", File("dangling.png").c_str()), 0);

    for (const char* link : {"plot.png", "dangling.png"}) {
        const auto r = RunCliBytes({"render", Wave(), "-o", File(link)});
        EXPECT_EQ(r.exitCode, 0) << link << ": " << r.err;
        EXPECT_EQ(TypeOf(File(link)), S_IFLNK) << link;
    }
    EXPECT_EQ(QImage(test::Q(File("pictures/plot.png"))).size(), QSize(640, 300));
    EXPECT_EQ(QImage(test::Q(File("pictures/new.png"))).size(), QSize(640, 300));
    struct stat st {};
    ASSERT_EQ(::stat(File("pictures/plot.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file keeps its permissions
    EXPECT_EQ(Entries(File("pictures")), (std::vector<std::string>{"new.png", "plot.png"}));
}

TEST_F(CliOutput, TheLongestNameTheDirectoryTakesIsWrittenAndReplaced)
{
    const long nameMax = ::pathconf(dir.path().c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 4);
    const std::string out = File(std::string(static_cast<size_t>(nameMax) - 4, 'n') + ".svg");
    for (const char* round : {"new", "replaced"}) {
        const auto r = RunCliBytes({"render", Wave(), "-o", out});
        EXPECT_EQ(r.exitCode, 0) << round << ": " << r.err;
        EXPECT_NE(ReadAll(out).find("<svg"), std::string::npos) << round;
    }
    EXPECT_EQ(Entries(dir.path()).size(), 1u);
}

TEST_F(CliOutput, FileNamesThatAreNotUtf8PassThrough)
{
    const std::string input = File("take\xff\xfe-\xe3\x81.wav");  // stray bytes and a cut UTF-8 sequence
    test::WriteFileBytes(input, test::ReadFileBytes(Wave()));
    const std::string out = File("plot\xe9.svg");  // Latin-1 é

    auto r = RunCliBytes({"render", input, "-o", out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(ReadAll(out).find("<svg"), std::string::npos);
    r = RunCliBytes({"spectrum", input});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(test::Lines(r.out).size(), 257u);
    EXPECT_EQ(RunCliBytes({"info", input}).exitCode, 0);

    // A name the loader cannot open comes back as its bytes, its newline escaped.
    r = RunCliBytes({"info", File("gone\xff\n.wav")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind("sonalyx-cli: " + File("gone\xff\\n.wav") + ": ", 0), 0u) << r.err;
    EXPECT_EQ(NewlinesIn(r.err), 1) << r.err;
    EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"plot\xe9.svg", "take\xff\xfe-\xe3\x81.wav"}));
}

} // namespace
