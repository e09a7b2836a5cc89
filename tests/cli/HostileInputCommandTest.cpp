/*
 * Runs sonalyx-cli on input that is damaged, misleading or too large, and holds it to its exit
 * status and the text it prints. The expected statuses are 0 for a result, with a warning on
 * stderr where samples were missing or not finite, 1 for input that cannot be read or loaded, and
 * 2 for a usage error. Tests build their files in a temporary folder and mostly start the program
 * through RunCli, or through RunProgram when strace or prlimit has to wrap it. The cut-while-read
 * test spawns its own child, because the runner returns only after the program has ended.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliRunner.h"
#include "support/SoundFixtures.h"
#include "support/WaveBuilder.h"

namespace {

using test::Q;
using test::RunCli;

const double kPi = std::acos(-1.0);

// A 32-bit float mono WAVE of frames frames at 48 kHz, sparse but for a 1 kHz sine of
// sineFrames in its middle: a long file a measurement takes a second to read.
void WriteSparseSineWave(const std::string& path, std::int64_t frames, std::int64_t sineFrames)
{
    // Counted in 64 bits, but the header stores it in 32: frames must stay at or below
    // 1,073,741,814 for the RIFF size, 36 + dataBytes, to fit. The 375,000,000 frames used below
    // make 1,500,000,000 bytes.
    const std::int64_t dataBytes = frames * 4;
    test::ByteWriter w;
    w.tag("RIFF").u32(static_cast<std::uint32_t>(36 + dataBytes)).tag("WAVE");
    // Format 3 is IEEE float, with one channel; 192000 is the bytes per second, 48000 frames of 4
    // bytes each. Together with the RIFF and data heads this makes the 44 bytes that the offsets
    // below count from.
    w.tag("fmt ").u32(16).u16(3).u16(1).u32(48000).u32(192000).u16(4).u16(32);
    w.tag("data").u32(static_cast<std::uint32_t>(dataBytes));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The fatal assertions need a function that returns void, and a failure leaves only this
    // helper, not the test that called it.
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, w.data().data(), w.data().size(), 0), static_cast<ssize_t>(w.data().size()));
    // Centres the sine. With 375,000,000 frames and 1,048,576 of sine it starts at frame
    // 186,975,712, which is byte 747,902,892 of the file.
    const std::int64_t first = frames / 2 - sineFrames / 2;
    std::vector<float> sine(static_cast<std::size_t>(sineFrames));
    // The phase follows the frame's place in the whole file, not in the buffer, so a period is 48
    // frames wherever the stretch begins.
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(0.5 * std::sin(2.0 * kPi * 1000.0 / 48000.0 * static_cast<double>(first + static_cast<std::int64_t>(i))));
    const auto bytes = static_cast<ssize_t>(sine.size() * sizeof(float));
    // Writing far past the header leaves a hole that reads as zeros and takes no disk blocks on a
    // file system with sparse files. A short write fails the comparison instead of leaving a
    // shorter sine.
    ASSERT_EQ(::pwrite(fd, sine.data(), static_cast<std::size_t>(bytes), 44 + first * 4), bytes);
    // Extends the file to the length the header states; the stretch after the sine becomes a
    // second hole. Without it the file would already be cut before the test cuts it.
    ASSERT_EQ(::ftruncate(fd, 44 + dataBytes), 0);
    ::close(fd);
}

// Whether process pid holds path open.
bool HoldsOpen(pid_t pid, const std::string& path)
{
    // With an error code in place of an exception, a process that has already gone gives an empty
    // listing, and so the answer false.
    std::error_code error;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
        // A descriptor may be closed between the listing and this read. The link then reads as an
        // empty path, which matches nothing. The kernel's links name resolved paths, so the caller
        // has to pass a canonical one.
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path(), linkError) == path)
            return true;
    }
    return false;
}

// The header promises 7812.5 s of sound, and the file shrinks while the program is reading it. The
// run has to end with status 1 and one message; a measurement that took the missing part for
// silence would end with 0.
TEST(ChangingInput, AFileCutWhileItIsMeasuredIsAFailureNotSilence)
{
    test::TempDir dir;
    const std::string wav = dir.path() + "/long.wav";
    WriteSparseSineWave(wav, 375'000'000, 1 << 20);
    const std::string err = dir.path() + "/err.txt";

    // Stdout is dropped and stderr goes to a file, which cannot fill up and block the child as an
    // unread pipe could.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // argv takes pointers to writable characters, so the words live in named strings that last
    // until the spawn has returned.
    std::string program = SONALYX_CLI_PATH, command = "measure", whole = "--whole", file = wav;
    char* argv[] = {program.data(), command.data(), whole.data(), file.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so 0 is the only success.
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // Once the header is read (a moment after the open), a sync tool cuts the file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!HoldsOpen(pid, std::filesystem::canonical(wav).string()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The pause has to outlast the reading of the header and end well before the measurement does.
    // Cut too early, the file would be a plain short one; cut too late, the run would have
    // succeeded already.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Leaves 4044 bytes: the header, still stating the full length, and the first 1000 frames.
    ASSERT_EQ(::truncate(wav.c_str(), 44 + 4 * 1000), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // WEXITSTATUS has a meaning only after a normal exit. A death by signal, such as the SIGBUS
    // raised by touching a mapped page past the new end, would fail here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(err);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said, "sonalyx-cli: " + wav + ": the file changed while it was read\n");
}

// A web server on the loopback that answers every request with 404 and writes each
// path asked for into a file: what a demuxer that reads the network would fetch.
class LoopbackServer {
public:
    // Returns once the server has told its port or 20 seconds have passed. On failure Port() is 0,
    // so a caller has to check it before relying on an empty Hits().
    explicit LoopbackServer(const std::string& dir) : m_hits(dir + "/hits.txt")
    {
        const std::string portFile = dir + "/port.txt";
        std::string python = "/usr/bin/python3", dash = "-c";
        // Port 0 lets the system pick a free one, so parallel runs do not collide. The number is
        // written under another name and then renamed, so the wait below cannot find the file half
        // written. After -c, sys.argv[1] is the hits file and sys.argv[2] the port file.
        std::string script =
            "import http.server, sys\n"
            "class H(http.server.BaseHTTPRequestHandler):\n"
            "    def do_GET(self):\n"
            "        open(sys.argv[1], 'a').write(self.path + '\\n')\n"
            "        self.send_response(404); self.end_headers()\n"
            "    def log_message(self, *a): pass\n"
            "s = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
            "open(sys.argv[2] + '.new', 'w').write(str(s.server_port))\n"
            "import os; os.rename(sys.argv[2] + '.new', sys.argv[2])\n"
            "s.serve_forever()\n";
        std::string hits = m_hits, port = portFile;
        char* argv[] = {python.data(), dash.data(), script.data(), hits.data(), port.data(), nullptr};
        if (posix_spawn(&m_pid, python.c_str(), nullptr, nullptr, argv, environ) != 0)
            m_pid = 0;
        // A spawn that failed leaves m_pid at 0 and skips the wait; the port file then does not
        // open and m_port keeps its 0.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_pid != 0 && !std::filesystem::exists(portFile) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream in(portFile);
        in >> m_port;
    }
    ~LoopbackServer()
    {
        // The check matters because kill with pid 0 would signal the test's own process group.
        // Waiting after the signal reaps the child, so no zombie is left.
        if (m_pid != 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // Two copies would hold the same pid, and the second destructor would signal a process already
    // reaped.
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return m_port; }
    // The paths asked for so far, one a line.
    std::string Hits() const
    {
        // The file is first created by a request, so before one the stream fails to open and the
        // result is the empty string.
        std::ifstream in(m_hits);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string m_hits;
    pid_t m_pid = 0;
    int m_port = 0;
};

// The calls of a run of sonalyx-cli under strace that open a socket or a file, the
// libraries and the system's own files aside.
std::vector<std::string> SocketsAndFilesOpened(const std::string& log)
{
    std::vector<std::string> opened;
    for (const std::string& line : test::Lines(test::detail::ReadWhole(log))) {
        // Searched for anywhere in the line, since strace -f puts the process id in front of the
        // call.
        const bool socket = line.find("socket(") != std::string::npos || line.find("connect(") != std::string::npos ||
                            line.find("bind(") != std::string::npos;
        const std::size_t quote = line.find("openat(AT_FDCWD, \"");
        if (socket) {
            opened.push_back(line);
        } else if (quote != std::string::npos) {
            // 18 is the length of the searched text up to and including its opening quote: from
            // openat(AT_FDCWD, "/a/b.wav", O_RDONLY) this takes /a/b.wav. The call's result is not
            // looked at, so an attempt that failed counts as well.
            const std::string path = line.substr(quote + 18, line.find('"', quote + 18) - quote - 18);
            // "/lib" has no closing slash, so that it covers /lib64 too. The last prefix is that
            // of the files the runner collects output in.
            const bool system = path.rfind("/usr/", 0) == 0 || path.rfind("/lib", 0) == 0 || path.rfind("/etc/", 0) == 0 ||
                                path.rfind("/proc/", 0) == 0 || path.rfind("/sys/", 0) == 0 || path.rfind("/dev/", 0) == 0 ||
                                path.find("/.cache/") != std::string::npos || path.rfind("/tmp/sonalyx-cli-run-", 0) == 0;
            // The program's own modules beside it.
            const std::string folder = std::string(SONALYX_CLI_PATH).substr(0, std::string(SONALYX_CLI_PATH).rfind('/') + 1);
            const bool own = path == folder + "sonalyx-decoder.so" || path == folder + "sonalyx-pictures.so";
            if (!system && !own)
                opened.push_back(path);
        }
    }
    return opened;
}

// The files bear the names of sound files while their contents name other sources. The refusal
// must come before any of those is touched, which is checked from two sides: the calls strace saw
// and the requests the server received.
TEST(OnlyTheFile, PlaylistsManifestsAndStreamDescriptionsAreRefusedUnread)
{
    test::TempDir dir;
    // Declared after dir and so destroyed before it: the server is stopped before the folder it
    // writes into goes away.
    LoopbackServer server(dir.path());
    ASSERT_GT(server.Port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port());
    // A sound file beside them, which the manifests name too.
    test::WriteBytes(dir.file("beside.wav"), test::ToneWave(16, 1, 44100));
    const std::string mpd =
        "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
        "mediaPresentationDuration=\"PT1S\" profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\">\n"
        "<Period><AdaptationSet mimeType=\"audio/wav\"><Representation id=\"a\" bandwidth=\"1000\">"
        "<BaseURL>BASE</BaseURL></Representation></AdaptationSet></Period></MPD>\n";
    // Replaces the first BASE only. The search heeds case, so the BaseURL tag before it is not
    // hit. The text has to contain the word, or replace throws.
    const auto with = [](std::string text, const std::string& base) { return text.replace(text.find("BASE"), 4, base); };
    struct Row {
        const char* name;
        std::string bytes;
        const char* what;
    };
    const Row rows[] = {
        {"remote.flac", with(mpd, url + "/a.wav"), "Dynamic Adaptive Streaming over HTTP"},
        {"local.flac", with(mpd, dir.file("beside.wav")), "Dynamic Adaptive Streaming over HTTP"},
        {"list.mp3", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" + url + "/b.wav\n#EXTINF:1,\n" +
                         dir.file("beside.wav") + "\n#EXT-X-ENDLIST\n",
         "Apple HTTP Live Streaming"},
        {"stream.wav", "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\nm=audio 5004 RTP/AVP 11\n"
                       "a=rtpmap:11 L16/44100\n",
         "SDP"},
    };
    for (const Row& row : rows) {
        const std::string path = dir.file(row.name);
        test::WriteBytes(path, test::Bytes(row.bytes.begin(), row.bytes.end()));
        for (const char* command : {"info", "peaks"}) {
            SCOPED_TRACE(std::string(command) + " " + row.name);
            const std::string log = dir.file("strace.txt");
            // LeakSanitizer cannot run under ptrace: an ASan build's leak check is off here.
            const char* asan = std::getenv("ASAN_OPTIONS");
            // Options already set are kept and the new one is added after a colon. strace's -E
            // sets the variable for the traced program alone.
            const QString noLeakCheck = "ASAN_OPTIONS=" + QString(asan != nullptr ? asan : "") + ":detect_leaks=0";
            const test::CliResult r = test::RunProgram("strace", {"-f", "-qq", "-E", noLeakCheck, "-e", "trace=socket,connect,bind,openat",
                                                                  "-o", Q(log), SONALYX_CLI_PATH, command, Q(path)});
            // strace ends with the status of the program it traced, so this is the status of
            // sonalyx-cli.
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, "sonalyx-cli: " + path + ": a playlist or stream description, not a sound file (" + row.what + ")\n");
            // Exactly one entry: the input, opened once. A second open of the same file would fail
            // this as surely as a socket or the neighbouring beside.wav.
            EXPECT_EQ(SocketsAndFilesOpened(log), std::vector<std::string>{path});
        }
    }
    EXPECT_EQ(server.Hits(), "");
}

// A 32-bit float mono WAVE at 44.1 kHz of samples.
test::Bytes FloatWave(const std::vector<float>& samples)
{
    test::Bytes data(samples.size() * 4);
    // Copies the floats as the machine holds them, which matches WAVE's little-endian order on a
    // little-endian host.
    std::memcpy(data.data(), samples.data(), data.size());
    test::WaveSpec spec;
    spec.formatTag = 3;
    spec.bitsPerSample = 32;
    spec.data = data;
    return test::MakeWave(spec);
}

TEST(NonFiniteSamples, ReadAs0WithAWarningInEveryContainerAndCommand)
{
    // A -6 dBFS sine, and the same with a NaN every 100 samples and an infinity every
    // 1000 (a crashed plug-in): beside the warning, every output is that of the sine
    // with those samples 0.
    std::vector<float> clean(44100), broken(44100);
    for (std::size_t i = 0; i < clean.size(); ++i)
        clean[i] = broken[i] = static_cast<float>(0.5 * std::sin(2.0 * kPi * 1000.0 * static_cast<double>(i) / 44100.0));
    for (std::size_t i = 0; i < clean.size(); ++i) {
        // The two conditions never meet: an index with i % 1000 == 50 has i % 100 == 50. Index 0
        // becomes a NaN, index 50 a negative infinity, index 100 a NaN again.
        if (i % 100 == 0 || i % 1000 == 50) {
            clean[i] = 0.0f;
            broken[i] = i % 100 == 0 ? std::nanf("") : -INFINITY;
        }
    }
    // Multiples of 100 below 44100 run from 0 to 44000, which is 441; the indices 50, 1050 and so
    // on to 44050 are 45. The warning has to state their sum, 486.
    const std::int64_t bad = 441 + 45;
    test::TempDir dir;
    test::WriteBytes(dir.file("clean.wav"), FloatWave(clean));
    test::WriteBytes(dir.file("broken.wav"), FloatWave(broken));
    struct Container {
        const char* suffix;
        std::vector<std::string> codec;
    };
    const Container containers[] = {
        {"wav", {}},
        {"w64", {"-c:a", "pcm_f32le"}},
        {"caf", {"-c:a", "pcm_f32be"}},
        {"mka", {"-c:a", "pcm_f32le"}},
        {"wv", {"-c:a", "wavpack"}},
    };
    const std::vector<QStringList> commands = {
        {"spectrum", "--window", "hann"},
        {"spectrum", "--whole", "--window", "hann"},
        {"peaks", "--window", "hann"},
        {"measure", "--whole"},
        {"spectrogram", "--size", "64x32", "-o", "OUT.csv"},
    };
    for (const Container& c : containers) {
        const std::string cleanFile = dir.file(std::string("clean.") + c.suffix);
        const std::string brokenFile = dir.file(std::string("broken.") + c.suffix);
        // The WAVE files are the sources of the conversions and are used as they are.
        if (std::string(c.suffix) != "wav") {
            ASSERT_TRUE(test::Ffmpeg(dir.file("clean.wav"), c.codec, cleanFile));
            ASSERT_TRUE(test::Ffmpeg(dir.file("broken.wav"), c.codec, brokenFile));
        }
        for (const QStringList& command : commands) {
            SCOPED_TRACE(std::string(c.suffix) + " " + command.join(' ').toStdString());
            const auto run = [&](const std::string& file, const std::string& out) {
                // OUT is replaced before the input is inserted, so an input path that happens to
                // contain OUT stays whole. The last command becomes: spectrogram FILE --size 64x32
                // -o DIR/clean-out.csv.
                QStringList args = command;
                args.replaceInStrings("OUT", Q(out));
                args.insert(1, Q(file));
                test::CliResult r = RunCli(args);
                // This command's result is a file, so its contents stand in for stdout and the
                // comparisons below serve all commands alike.
                if (command.contains("-o"))
                    r.out = test::detail::ReadWhole(out + ".csv");
                return r;
            };
            const test::CliResult expected = run(cleanFile, dir.file("clean-out"));
            const test::CliResult got = run(brokenFile, dir.file("broken-out"));
            ASSERT_EQ(expected.exitCode, 0) << expected.err;
            EXPECT_EQ(got.exitCode, 0);
            // The count is that of the whole file in each command, including the spectrum and
            // peaks runs without --whole.
            EXPECT_EQ(got.err, "sonalyx-cli: " + brokenFile + ": warning: " + std::to_string(bad) + " samples are not finite; read as 0\n");
            EXPECT_EQ(got.out, expected.out);
            EXPECT_EQ(got.out.find("nan"), std::string::npos);
        }
    }
}

// Options that would draw or compute nothing are usage errors, and nothing is written.
TEST(OptionsThatDrawNothing, AreRefusedAsUsageErrorsInEveryCommand)
{
    test::TempDir dir;
    const std::string wav = dir.file("tone.wav");
    test::WriteBytes(wav, test::ToneWave(16, 1, 44100));
    const std::string png = dir.file("out.png");
    struct Row {
        QStringList args;
        std::string said;
    };
    // Each row pairs a command line with the one message it must give. The sound file itself is
    // good, so the option or the span is what has to be refused.
    std::vector<Row> rows;
    for (const char* command : {"render", "compare"}) {
        for (const char* value : {"nan", "0", "-5", "inf"})
            rows.push_back({{command, Q(wav), "-o", Q(png), "--freq-max", value},
                            std::string(command) + ": --freq-max takes a positive number, not '" + value + "'"});
        for (const char* value : {"nan", "0", "-10", "-inf"})
            rows.push_back({{command, Q(wav), "-o", Q(png), "--db-max", value},
                            std::string(command) + ": --db-max takes a positive number, not '" + value + "'"});
    }
    // No --length is given here, yet the message must name 256 samples, the length these commands
    // then use. The spectrogram row below states it.
    for (const char* command : {"spectrum", "peaks", "measure"})
        rows.push_back({{command, Q(wav), "--window", "gaussian", "--sigma", "0.0001"},
                        std::string(command) + ": the gaussian window with --sigma 0.0001 weighs nothing at 256 samples"});
    rows.push_back({{"spectrogram", Q(wav), "-o", Q(png), "--window", "gaussian", "--sigma", "0.0001", "--length", "256"},
                    "spectrogram: the gaussian window with --sigma 0.0001 weighs nothing at 256 samples"});
    // A stretch past the end is one fault with one status in every command.
    for (const char* command : {"spectrum", "peaks", "measure"})
        rows.push_back({{command, Q(wav), "--from", "5", "--to", "6"},
                        std::string(command) + ": the span holds no samples of the signal (44100 samples, 1 s)"});
    rows.push_back({{"spectrogram", Q(wav), "-o", Q(png), "--from", "5", "--to", "6"},
                    "spectrogram: the span holds no samples of the signal (44100 samples, 1 s)"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        const test::CliResult r = RunCli(row.args);
        // Status 2 sets a fault in the command line apart from status 1 for input that cannot be
        // read.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "sonalyx-cli: " + row.said + "\n");
        EXPECT_EQ(r.out, "");
        // The rows share one output name, so a picture written by an earlier row would fail the
        // later ones too.
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

// Where the samples of a W64 or CAF file start: after the head of its data chunk.
std::size_t SampleStart(const test::Bytes& bytes, bool caf)
{
    // Held in a string only to search it; zero bytes do not end it. The file must contain the data
    // chunk, as the result of the search is used directly.
    const std::string text(bytes.begin(), bytes.end());
    // The search skips the fixed start: 8 bytes of CAF header, or 40 of W64, two 16-byte GUIDs and
    // an 8-byte size. For W64 the word is matched with the next four bytes of the chunk's GUID.
    const std::size_t data = caf ? text.find("data", 8) : text.find("data\xF3\xAC\xD3\x11", 40);
    // CAF has a 4-byte type, an 8-byte size and a 4-byte edit count before the samples; W64 has a
    // 16-byte GUID and an 8-byte size.
    return data + (caf ? 16 : 24);
}

TEST(CutContainers, W64AndCafCutShortAreToldAsACutWave)
{
    test::TempDir dir;
    test::WriteBytes(dir.file("src.wav"), test::ToneWave(16, 2, 44100));
    struct Row {
        const char* name;
        std::vector<std::string> codec;
        int blockAlign;
    };
    // The last number is the bytes of one stereo frame: two channels of 2, 3 or 4 bytes.
    const Row rows[] = {
        {"s16.w64", {"-c:a", "pcm_s16le"}, 4}, {"s24.w64", {"-c:a", "pcm_s24le"}, 6}, {"f32.w64", {"-c:a", "pcm_f32le"}, 8},
        {"s16.caf", {"-c:a", "pcm_s16be"}, 4}, {"s24.caf", {"-c:a", "pcm_s24be"}, 6}, {"f32.caf", {"-c:a", "pcm_f32be"}, 8},
    };
    for (const Row& row : rows) {
        const std::string whole = dir.file(row.name);
        ASSERT_TRUE(test::Ffmpeg(dir.file("src.wav"), row.codec, whole));
        const test::Bytes bytes = test::ReadFileBytes(whole);
        const std::size_t start = SampleStart(bytes, std::string(row.name).ends_with(".caf"));
        {
            // The uncut file must load without a word, which shows that the warnings below come
            // from the cut.
            SCOPED_TRACE(row.name);
            const test::CliResult r = RunCli({"spectrum", Q(whole)});
            EXPECT_EQ(r.exitCode, 0);
            EXPECT_EQ(r.err, "");
        }
        // Cut inside the samples, on a frame and inside one, a little and most.
        for (const std::size_t cut : {start + 4000 * static_cast<std::size_t>(row.blockAlign), start + 20001, bytes.size() - 2 * static_cast<std::size_t>(row.blockAlign) - 1}) {
            SCOPED_TRACE(std::string(row.name) + " cut at " + std::to_string(cut));
            const std::string path = dir.file(std::string("cut-") + row.name);
            test::WriteBytes(path, test::Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
            // Rounds down, as a frame cut in two is not counted. 20001 bytes hold 5000 frames of 4
            // bytes, 3333 of 6 or 2500 of 8, each with a remainder.
            const std::size_t frames = (cut - start) / static_cast<std::size_t>(row.blockAlign);
            // info reads the header only, and says the same.
            for (const char* command : {"spectrum", "info"}) {
                const test::CliResult r = RunCli({command, Q(path)});
                // A file cut short still gives a result from the frames it has, so the loss is a
                // warning and the status stays 0.
                EXPECT_EQ(r.exitCode, 0) << command;
                EXPECT_EQ(r.err, "sonalyx-cli: " + path + ": warning: the audio stream breaks off: " + std::to_string(frames) +
                                     " of 44100 frames decoded and loaded\n")
                    << command;
            }
        }
    }
}

test::CliResult SpectrumUnder(std::int64_t addressSpaceBytes, const std::string& file)
{
    // The limit covers the program's libraries and stacks as well as its samples. If prlimit is
    // not installed the status is 127, which the searches below would take for a refusal; their
    // first assertion, at 4 GiB, rules that out.
    return test::RunProgram("prlimit", {"--as=" + QString::number(addressSpaceBytes), SONALYX_CLI_PATH, "spectrum", Q(file)});
}

// A stream that states no length (an MP3 without its Xing header) grows its store without
// a copy: it loads in the address space that the same audio with a stated length loads in,
// and past it is refused as every load is.
TEST(LengthlessStreams, LoadInTheMemoryOfTheSameAudioWithALength)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory: no address-space limit lets it start";
#endif
    test::TempDir dir;
    test::WriteBytes(dir.file("src.wav"), test::ToneWave(16, 2, 60 * 44100));
    const std::string stated = dir.file("stated.mp3"), bare = dir.file("bare.mp3");
    ASSERT_TRUE(test::Ffmpeg(dir.file("src.wav"), {"-c:a", "libmp3lame"}, stated));
    ASSERT_TRUE(test::Ffmpeg(dir.file("src.wav"), {"-c:a", "libmp3lame", "-write_xing", "0"}, bare));
    // The least address space, to a MiB, in which the file with its length loads.
    std::int64_t low = std::int64_t{16} << 20, high = std::int64_t{4} << 30;
    // The search relies on the file loading at high from the start. The 16 MiB of low are taken as
    // too little without a run.
    ASSERT_EQ(SpectrumUnder(high, stated).exitCode, 0);
    // At each step high is a limit that worked. Halving the 4080 MiB between the two takes 12 runs
    // to come within 1 MiB.
    while (high - low > (std::int64_t{1} << 20)) {
        const std::int64_t middle = (low + high) / 2;
        (SpectrumUnder(middle, stated).exitCode == 0 ? high : low) = middle;
    }
    // 60 s of stereo floats take 21 MB; a chunk of 2 MiB and the decoder's buffers beside them.
    const test::CliResult fits = SpectrumUnder(high + (std::int64_t{4} << 20), bare);
    // The allowance over the stated file is 4 MiB. A store that grew by copying would for a moment
    // hold old and new samples together, far more than that for 21 MB of them.
    EXPECT_EQ(fits.exitCode, 0) << fits.err;
    // Compared as a truth value, so that a failure does not print two whole spectra.
    EXPECT_TRUE(fits.out == RunCli({"spectrum", Q(bare)}).out);
    // 12 MiB less than needed is a smaller cut than the 21 MB of samples, so the program can still
    // start and it is their store that finds no room.
    const test::CliResult refused = SpectrumUnder(high - (std::int64_t{12} << 20), bare);
    EXPECT_EQ(refused.exitCode, 1);
    const std::string prefix = "sonalyx-cli: " + bare + ": not enough memory for the samples: needs ";
    EXPECT_EQ(refused.err.substr(0, prefix.size()), prefix) << refused.err;
}

// Bytes no reader can place are no sound file under any name; a WAVE without its data
// chunk is still told as that.
TEST(Messages, BytesNoReaderPlacesAreNoSoundFileUnderAnyName)
{
    test::TempDir dir;
    test::Bytes noise(100000);
    std::uint32_t seed = 12345;
    // The fixed seed gives the same bytes in each run. The top byte is taken because the low bits
    // of such a generator repeat after short periods.
    for (unsigned char& b : noise) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(seed >> 24);
    }
    // These are 20 bytes in all: the file ends right after the head of the fmt chunk. RIFF and
    // WAVE are enough for it to be told as a WAVE, unlike the noise named .wav.
    const test::Bytes noData = test::ByteWriter().tag("RIFF").u32(20).tag("WAVE").tag("fmt ").u32(16).data();
    struct Row {
        const char* name;
        test::Bytes bytes;
        const char* reason;
    };
    const Row rows[] = {
        {"noise.flac", noise, "not a sound file Sonalyx can read"},
        {"noise.wav", noise, "not a sound file Sonalyx can read"},
        {"zeros.mp3", test::Bytes(4096, 0), "not a sound file Sonalyx can read"},
        {"nodata.wav", noData, "no data chunk"},
    };
    for (const Row& row : rows) {
        test::WriteBytes(dir.file(row.name), row.bytes);
        for (const char* command : {"info", "spectrum"}) {
            SCOPED_TRACE(std::string(command) + " " + row.name);
            const test::CliResult r = RunCli({command, Q(dir.file(row.name))});
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, "sonalyx-cli: " + dir.file(row.name) + ": " + row.reason + "\n");
        }
    }
}

// A FLAC long enough to be decoded in parts on the cores, under address-space limits
// about the least it needs: each run gives the whole file's CSV or is refused for memory
// with its one line, never another failure (a thread or a part's demuxer that could not
// be had falls back to fewer).
TEST(DecodedInParts, AMemoryLimitGivesTheWholeResultOrTheMemoryRefusal)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory: no address-space limit lets it start";
#endif
    test::TempDir dir;
    // Five minutes: 53 MB of samples, so that the limits about the least it needs leave the
    // program's libraries their room.
    test::WriteBytes(dir.file("src.wav"), test::ToneWave(16, 2, 300 * 44100 + 7));
    const std::string flac = dir.file("a.flac");
    ASSERT_TRUE(test::RunTool("flac", {"-s", "-f", "-o", flac, dir.file("src.wav")}));
    // The reference is the spectrum of the WAVE, made without a limit. FLAC is lossless, so
    // decoding in parts has to reproduce it to the last digit.
    const std::string whole = RunCli({"spectrum", Q(dir.file("src.wav"))}).out;
    std::int64_t low = std::int64_t{16} << 20, high = std::int64_t{4} << 30;
    ASSERT_EQ(SpectrumUnder(high, flac).exitCode, 0);
    // The same search as for the MP3: high stays a limit under which the file loaded.
    while (high - low > (std::int64_t{1} << 20)) {
        const std::int64_t middle = (low + high) / 2;
        (SpectrumUnder(middle, flac).exitCode == 0 ? high : low) = middle;
    }
    const std::string prefix = "sonalyx-cli: " + flac + ": not enough memory for the samples: needs ";
    int loaded = 0, refused = 0;
    // Eleven limits, from 36 MiB below the least found to 24 above it, in steps of 6.
    for (std::int64_t mib = -36; mib <= 24; mib += 6) {
        SCOPED_TRACE(mib);
        const test::CliResult r = SpectrumUnder(high + mib * (std::int64_t{1} << 20), flac);
        ++(r.exitCode == 0 ? loaded : refused);
        if (r.exitCode == 0) {
            EXPECT_TRUE(r.out == whole);
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err.substr(0, prefix.size()), prefix) << r.err;
            // A refused run must not leave part of a table on stdout.
            EXPECT_EQ(r.out, "");
        }
    }
    // Four of each out of eleven leaves three runs near the threshold free to go either way, as
    // the memory needed can vary with how the threads happen to run. It also proves that the range
    // reached both outcomes.
    EXPECT_GE(loaded, 4);
    EXPECT_GE(refused, 4);
}

} // namespace

