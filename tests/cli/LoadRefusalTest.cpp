// What sonalyx-cli says about files it cannot load, and the files of recording programs it
// loads, run as a user runs it: one English line on stderr, "sonalyx-cli: FILE: reason".
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

#include "cli/CliRunner.h"
#include "support/WaveBuilder.h"

namespace {

using test::ByteWriter;
using test::Bytes;
using test::CliResult;
using test::Lines;
using test::Q;
using test::RunCli;
using test::RunProgram;

std::string ErrorLine(const std::string& path, const std::string& reason)
{
    return "sonalyx-cli: " + path + ": " + reason + "\n";
}

QJsonObject InfoJson(const std::string& path)
{
    const CliResult r = RunCli({"info", Q(path), "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
}

// Bin 0's magnitude under the rectangle window at the start of the file.
double Bin0(const std::string& path)
{
    const CliResult r = RunCli({"spectrum", Q(path), "--pos", "0"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto lines = Lines(r.out);
    if (lines.size() < 2)
        return -1.0;
    const std::string& row = lines[1];  // bin,frequency_hz,magnitude,dbfs
    const std::size_t a = row.find(',', row.find(',') + 1);
    return std::stod(row.substr(a + 1, row.find(',', a + 1) - a - 1));
}

TEST(CliLoadRefusal, WhatIsNotAReadableWaveFileIsRefusedAtOnceWithWhatItIs)
{
    test::TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo.wav").c_str(), 0600), 0);  // no writer: a plain open would wait for ever
    ASSERT_EQ(mkdir(dir.file("folder.wav").c_str(), 0700), 0);
    // 3 GiB of zeros: each zero "chunk" is 8 bytes long, so a walk through them would not end.
    test::WriteSparseFile(dir.file("zeros.wav"), {}, std::int64_t{3} << 30);
    struct Row {
        std::string path;
        std::string reason;
    };
    const Row rows[] = {
        {dir.file("fifo.wav"), "not a regular file (a FIFO)"},
        {"/dev/null", "not a regular file (a character device)"},
        {dir.file("folder.wav"), "is a directory"},
        {dir.file("missing.wav"), "cannot be opened: not found"},
        {dir.file(std::string(300, 'x') + ".wav"), "cannot be opened: name too long"},
        {dir.file("zeros.wav"), "not a sound file Sonalyx can read"},
    };
    for (const Row& row : rows) {
        for (const char* command : {"info", "spectrum"}) {
            SCOPED_TRACE(std::string(command) + " " + row.path);
            const CliResult r = RunCli({command, Q(row.path)});
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, ErrorLine(row.path, row.reason));
            EXPECT_EQ(r.out, "");
        }
    }
}

TEST(CliLoadRefusal, AFileThatMayNotBeReadSaysPermissionDenied)
{
    test::WaveSpec s;
    s.data = test::Bytes(600, 0);
    test::TempFile file(test::MakeWave(s));
    ASSERT_EQ(chmod(file.path().c_str(), 0), 0);
    // root reads any file: run as nobody, who may not even enter the temporary folder.
    const CliResult r = geteuid() == 0 ? RunProgram("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                                            QString::fromUtf8(SONALYX_CLI_PATH), "info", Q(file.path())})
                                       : RunCli({"info", Q(file.path())});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, ErrorLine(file.path(), "cannot be opened: permission denied"));
}

TEST(CliLoadRefusal, ANewlineInTheNameStaysOnOneLine)
{
    test::WaveSpec s;
    s.channels = 0;
    s.data = {1, 0};
    test::TempFile file(test::MakeWave(s), "two\nlines\t.wav");
    const CliResult r = RunCli({"info", Q(file.path())});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, ErrorLine(file.dir() + "/two\\nlines\\t.wav", "channel count below 1 (channels = 0)"));
}

// The format chunk of a mono 8000 Hz file, then its data chunk.
ByteWriter Format(std::uint32_t size, std::uint16_t bits, std::uint16_t blockAlign)
{
    ByteWriter w;
    w.tag("fmt ").u32(size).u16(1).u16(1).u32(8000).u32(8000u * blockAlign).u16(blockAlign).u16(bits);
    return w;
}

Bytes Riff(const Bytes& chunks)
{
    return ByteWriter().tag("RIFF").u32(static_cast<std::uint32_t>(4 + chunks.size())).tag("WAVE").bytes(chunks).data();
}

TEST(CliLoad, FilesAsRecordingProgramsWriteThemLoad)
{
    // 300 frames of one value: bin 0 under the rectangle window is 256 times it.
    const Bytes pcm16(600, 0);
    Bytes pcm16Dc;
    for (int i = 0; i < 300; ++i)
        pcm16Dc.insert(pcm16Dc.end(), {0x00, 0x01});  // 256
    Bytes pcm24In32;
    for (int i = 0; i < 300; ++i)
        pcm24In32.insert(pcm24In32.end(), {0x00, 0x00, 0x01, 0x00});  // 65536 in 24 bits: 1.0 on the 8-bit scale
    struct Row {
        const char* name;
        Bytes file;
        int frames;
        double bin0;
    };
    const Row rows[] = {
        {"JUNK chunk first", Riff(ByteWriter().tag("JUNK").u32(28).bytes(Bytes(28, 0))
                                      .bytes(Format(16, 16, 2).data()).tag("data").u32(600).bytes(pcm16Dc).data()),
         300, 256.0 * 256},
        {"bext chunk first, odd and padded", Riff(ByteWriter().tag("bext").u32(5).bytes({'a', 'b', 'c', 'd', 'e', 0})
                                                      .bytes(Format(16, 16, 2).data()).tag("data").u32(600).bytes(pcm16Dc).data()),
         300, 256.0 * 256},
        {"odd format size, no pad byte", Riff(Format(17, 16, 2).bytes({0}).tag("data").u32(600).bytes(pcm16Dc).data()), 300,
         256.0 * 256},
        {"24 bits in 4 bytes", Riff(Format(16, 24, 4).tag("data").u32(1200).bytes(pcm24In32).data()), 300, 256.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempFile file(row.file);
        const QJsonObject info = InfoJson(file.path());
        EXPECT_EQ(info["channels"].toInt(), 1);
        EXPECT_EQ(info["sample_rate"].toInt(), 8000);
        EXPECT_EQ(info["frames"].toInt(), row.frames);
        EXPECT_EQ(Bin0(file.path()), row.bin0);
    }
}

TEST(CliLoad, ADataChunkBeyondTheRecordIsReadToItsEnd)
{
    // 1000 channels of 8 bytes: 268436 frames past the 2^31 - 1 bytes of the record's size.
    // The streamed size 0xFFFFFFFF runs the data to the end of the file.
    constexpr std::int64_t kDataBytes = (std::int64_t{1} << 31) + 8000;
    ByteWriter head;
    head.tag("RIFF").u32(0xFFFFFFFF).tag("WAVE").tag("fmt ").u32(16);
    head.u16(1).u16(1000).u32(8000).u32(64000000).u16(8000).u16(64).tag("data").u32(0xFFFFFFFF);
    test::TempDir dir;
    const std::string path = dir.file("long.wav");
    test::WriteSparseFile(path, head.data(), 44 + kDataBytes);

    const CliResult spectrum = RunCli({"spectrum", Q(path)});
    EXPECT_EQ(spectrum.exitCode, 0);
    EXPECT_EQ(spectrum.err, "");
    EXPECT_EQ(Lines(spectrum.out).size(), 257u);

    const CliResult info = RunCli({"info", Q(path), "--json"});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_EQ(info.err, "");
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(info.out)).object();
    EXPECT_EQ(o["data_bytes"].toInteger(), kDataBytes);
    EXPECT_EQ(o["frames"].toInteger(), 268436);
    EXPECT_EQ(o["riff_size"].toInteger(), 4294967295);
    const CliResult text = RunCli({"info", Q(path)});
    EXPECT_NE(text.out.find("RIFF size         4294967295\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("data bytes        2147491648\n"), std::string::npos) << text.out;
}

TEST(CliLoad, ARecordingCutShortLoadsAsStatedAndEveryCommandSaysHowMuchIsThere)
{
    // Stereo 16-bit: 1000 frames stated; the file ends after 340 frames and one sample.
    test::WaveSpec spec;
    spec.channels = 2;
    spec.sampleRate = 8000;
    std::vector<std::int16_t> samples(681, 9000);
    spec.data = test::Pcm16(samples);
    spec.dataSizeOverride = 4000;
    test::TempFile cut(test::MakeWave(spec), "cut.wav");
    const std::string warning = ErrorLine(
        cut.path(), "warning: the file ends after 340 of the 1000 frames its data chunk states; the rest reads as silence");
    test::TempDir dir;
    const std::vector<QStringList> commands = {
        {"info", Q(cut.path())},
        {"info", Q(cut.path()), "--json"},
        {"spectrum", Q(cut.path()), "--pos", "50"},
        {"peaks", Q(cut.path())},
        {"render", Q(cut.path()), "-o", Q(dir.file("cut.png"))},
        {"compare", Q(cut.path()), "-o", Q(dir.file("cut.svg"))},
    };
    for (const QStringList& args : commands) {
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err;
        EXPECT_EQ(r.err, warning) << args.join(' ').toStdString();
    }
    // What is read stays as it was: the header's length, and silence where the file has ended.
    EXPECT_EQ(InfoJson(cut.path())["frames"].toInt(), 1000);
    const CliResult silent = RunCli({"spectrum", Q(cut.path()), "--pos", "50"});
    const std::vector<std::string> rows = Lines(silent.out);
    ASSERT_EQ(rows.size(), 257u);
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].substr(rows[i].rfind(',') + 1), "-inf") << rows[i];

    // A size stated a few bytes beyond the last whole frame loses no frame: nothing to say.
    for (const std::int64_t stated : {1361, 1363}) {
        spec.dataSizeOverride = stated;
        spec.data = test::Pcm16(std::vector<std::int16_t>(680, 9000));
        test::TempFile whole(test::MakeWave(spec), "whole.wav");
        const CliResult r = RunCli({"info", Q(whole.path())});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "") << stated;
    }
}

TEST(CliLoad, AFileFarBeyondTheMemoryLimitIsAnalysedInPlace)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory: no address-space limit lets it start";
#endif
    // 3 GB of 8-bit mono under a 1 GB address-space limit (a load into the record would
    // need 16 bytes a frame), and a header stating 100 million frames of a 1000-byte file.
    // The commands read the header and the analysed frame only.
    ByteWriter head;
    head.tag("RIFF").u32(0xFFFFFFFF).tag("WAVE").tag("fmt ").u32(16);
    head.u16(1).u16(1).u32(8000).u32(8000).u16(1).u16(8).tag("data").u32(0xFFFFFFFF);
    test::TempDir dir;
    const std::string sparse = dir.file("sparse.wav");
    test::WriteSparseFile(sparse, head.data(), std::int64_t{3} << 30);
    test::WaveSpec s;
    s.sampleRate = 8000;
    s.data = test::Bytes(1000, 0);
    s.dataSizeOverride = 200000000;
    test::TempFile stated(test::MakeWave(s));
    const QString cli = QString::fromUtf8(SONALYX_CLI_PATH);
    const QString limit = "--as=1000000000";

    for (const std::string& path : {sparse, stated.path()}) {
        SCOPED_TRACE(path);
        const CliResult spectrum = RunProgram("prlimit", {limit, cli, "spectrum", Q(path), "--pos", "50"});
        EXPECT_EQ(spectrum.exitCode, 0) << spectrum.err;
        EXPECT_EQ(Lines(spectrum.out).size(), 257u);
        const CliResult peaks = RunProgram("prlimit", {limit, cli, "peaks", Q(path), "--pos", "50"});
        EXPECT_EQ(peaks.exitCode, 0) << peaks.err;
        const CliResult render = RunProgram("prlimit", {limit, cli, "render", Q(path), "--pos", "50", "-o", Q(dir.file("r.png"))});
        EXPECT_EQ(render.exitCode, 0) << render.err;
        EXPECT_GT(test::ReadFileBytes(dir.file("r.png")).size(), 0u);
    }
    // The sparse file's zero bytes are -128 in every sample: bin 0 holds 256 of them.
    const CliResult spectrum = RunProgram("prlimit", {limit, cli, "spectrum", Q(sparse), "--pos", "50"});
    EXPECT_EQ(Lines(spectrum.out)[1].substr(0, 2), "0,");
    EXPECT_NE(Lines(spectrum.out)[1].find(",32768,"), std::string::npos) << Lines(spectrum.out)[1];

    // The header alone needs no buffers: info answers under the same limit.
    const CliResult info = RunProgram("prlimit", {limit, cli, "info", Q(stated.path())});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("frames            100000000\n"), std::string::npos);
}

} // namespace
