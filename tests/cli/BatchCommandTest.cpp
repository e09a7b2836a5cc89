#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliRunner.h"
#include "support/DirectoryEntries.h"
#include "support/SoundFixtures.h"
#include "support/WaveBuilder.h"

namespace {

using test::Lines;
using test::Q;
using test::RunCli;

// A hummed, slightly distorted tone with noise, as a recording on a line would give:
// fundamental at hz, its 2nd and 3rd harmonics, 50 Hz hum, a DC offset and white noise.
test::Bytes Recording(double hz, double seconds, std::uint32_t seed, std::uint32_t rate = 44100)
{
    const double pi = std::acos(-1.0);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int16_t> samples(frames);
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / (1 << 24) - 0.5) * 40.0;
        const double x = 12000.0 * std::sin(2 * pi * hz * t) + 60.0 * std::sin(2 * pi * 2 * hz * t + 0.3) +
                         25.0 * std::sin(2 * pi * 3 * hz * t + 1.1) + 30.0 * std::sin(2 * pi * 50.0 * t) + 15.0 + noise;
        samples[i] = static_cast<std::int16_t>(std::lround(x));
    }
    test::WaveSpec spec;
    spec.sampleRate = rate;
    spec.data = test::Pcm16(samples);
    return test::MakeWave(spec);
}

QJsonObject ParseObject(const std::string& line)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
    return doc.object();
}

QJsonValue ParseValue(const std::string& text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString("[" + text + "]")).array().at(0);
}

// The reason the single command gives: its stderr line without "sonalyx-cli: FILE: ".
std::string Reason(const std::string& err, const std::string& path)
{
    const std::vector<std::string> lines = Lines(err);
    std::string reason = lines.empty() ? std::string() : lines.back();
    for (const std::string& prefix : {std::string("sonalyx-cli: "), path + ": "})
        if (reason.compare(0, prefix.size(), prefix) == 0)
            reason.erase(0, prefix.size());
    return reason;
}

// A corpus: WAVEs, a FLAC and an MP3 of them, a file that is no sound, an empty one and
// one cut inside its header.
struct Corpus {
    test::TempDir dir;
    std::vector<std::string> files;  // in sorted order, as batch lists them
    Corpus()
    {
        for (int i = 0; i < 4; ++i)
            test::WriteBytes(dir.file("take" + std::to_string(i) + ".wav"), Recording(440.0 + 110.0 * i, 1.5, 7u + static_cast<std::uint32_t>(i)));
        EXPECT_TRUE(test::Ffmpeg(dir.file("take1.wav"), {}, dir.file("take1.flac")));
        EXPECT_TRUE(test::Ffmpeg(dir.file("take2.wav"), {"-b:a", "192k"}, dir.file("take2.mp3")));
        test::WriteBytes(dir.file("notes.txt"), {'h', 'u', 'm', '\n'});
        test::WriteBytes(dir.file("empty.wav"), {});
        test::WriteBytes(dir.file("cut.wav"), {'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A'});
        files = {dir.file("cut.wav"),    dir.file("empty.wav"), dir.file("notes.txt"), dir.file("take0.wav"),
                 dir.file("take1.flac"), dir.file("take1.wav"), dir.file("take2.mp3"), dir.file("take2.wav"),
                 dir.file("take3.wav")};
    }
};

TEST(CliBatch, RowsEqualTheSingleCommandsAndBrokenFilesGiveTheirReasons)
{
    Corpus corpus;
    const std::string report = corpus.dir.file("out/report.jsonl");
    ASSERT_EQ(::mkdir(corpus.dir.file("out").c_str(), 0700), 0);
    const QStringList options{"--window", "blackman-harris", "--count", "3", "--harmonics", "5", "--length", "4096"};
    const auto r = RunCli(QStringList{"batch", Q(corpus.dir.path()), "--do", "info,peaks,measure,average", "--jobs", "3",
                                      "-o", Q(report)} +
                          options);
    EXPECT_EQ(r.exitCode, 1) << r.err;  // some rows hold an error
    const std::vector<std::string> rows = Lines(test::detail::ReadWhole(report));
    ASSERT_EQ(rows.size(), corpus.files.size());
    int errors = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string& path = corpus.files[i];
        SCOPED_TRACE(path);
        const QJsonObject row = ParseObject(rows[i]);
        EXPECT_EQ(row["path"].toString(), Q(path));
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(row["size"].toInteger(), st.st_size);
        EXPECT_TRUE(row["mtime"].toString().startsWith("20"));

        const auto info = RunCli({"info", Q(path), "--json"});
        if (info.exitCode != 0) {
            ++errors;
            EXPECT_EQ(row["error"].toString().toStdString(), Reason(info.err, path));
            EXPECT_FALSE(row.contains("info"));
            continue;
        }
        EXPECT_FALSE(row.contains("error"));
        EXPECT_EQ(row["info"], ParseValue(info.out));
        for (const char* command : {"peaks", "measure"}) {
            const auto single = RunCli(QStringList{command, Q(path), "--json"} +
                                       (QString(command) == "peaks" ? QStringList{"--window", "blackman-harris", "--count", "3", "--length", "4096"}
                                                                    : QStringList{"--window", "blackman-harris", "--harmonics", "5", "--length", "4096"}));
            ASSERT_EQ(single.exitCode, 0) << single.err;
            EXPECT_EQ(row[command], ParseValue(single.out)) << command;
        }
        // average is spectrum --whole: each CSV column, number for number.
        const auto spectrum = RunCli({"spectrum", Q(path), "--whole", "--window", "blackman-harris", "--length", "4096"});
        ASSERT_EQ(spectrum.exitCode, 0) << spectrum.err;
        const std::vector<std::string> csv = Lines(spectrum.out);
        const QJsonObject average = row["average"].toObject();
        const QStringList header = QString::fromStdString(csv.front()).split(',');
        ASSERT_EQ(average.keys().size(), header.size());
        for (qsizetype c = 0; c < header.size(); ++c) {
            const QJsonArray column = average[header[c]].toArray();
            ASSERT_EQ(static_cast<std::size_t>(column.size()), csv.size() - 1) << header[c].toStdString();
            for (std::size_t k = 1; k < csv.size(); k += 97) {
                const QString cell = QString::fromStdString(csv[k]).split(',')[c];
                const QJsonValue v = column[static_cast<qsizetype>(k - 1)];
                if (v.isString())
                    EXPECT_EQ(v.toString(), cell);
                else
                    EXPECT_EQ(v.toDouble(), cell.toDouble()) << header[c].toStdString() << " row " << k;
            }
        }
    }
    EXPECT_EQ(errors, 3);  // cut, empty and the text file
}

TEST(CliBatch, SpansOnOneCoreEqualTheCommandOnAllCores)
{
    // A span's work is split over the cores; batch runs the same parts in turn on one.
    Corpus corpus;
    const std::string report = corpus.dir.file("spans.jsonl");
    const QStringList files{Q(corpus.files[4]), Q(corpus.files[6]), Q(corpus.files[8])};
    const auto r = RunCli(QStringList{"batch", "--do", "peaks,measure,average", "--whole", "--window", "hann", "--length",
                                      "2048", "-o", Q(report)} + files);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> rows = Lines(test::detail::ReadWhole(report));
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QJsonObject row = ParseObject(rows[i]);
        for (const char* command : {"peaks", "measure"}) {
            const auto single = RunCli({command, files[static_cast<qsizetype>(i)], "--whole", "--window", "hann", "--length",
                                        "2048", "--json"});
            ASSERT_EQ(single.exitCode, 0) << single.err;
            EXPECT_EQ(row[command], ParseValue(single.out)) << command << " " << files[static_cast<qsizetype>(i)].toStdString();
        }
        const auto spectrum = RunCli({"spectrum", files[static_cast<qsizetype>(i)], "--whole", "--window", "hann", "--length", "2048"});
        const std::vector<std::string> csv = Lines(spectrum.out);
        const QJsonArray level = row["average"].toObject()["level_dbfs"].toArray();
        ASSERT_EQ(static_cast<std::size_t>(level.size()), csv.size() - 1);
        for (std::size_t k = 1; k < csv.size(); ++k)
            EXPECT_EQ(level[static_cast<qsizetype>(k - 1)].toDouble(), QString::fromStdString(csv[k]).split(',')[2].toDouble());
    }
}

TEST(CliBatch, SameReportWhateverTheJobsAndCsvHasARowAFile)
{
    Corpus corpus;
    const std::string one = corpus.dir.file("one.jsonl");
    const std::string many = corpus.dir.file("many.jsonl");
    const QStringList files{Q(corpus.files[3]), Q(corpus.files[4]), Q(corpus.files[6]), Q(corpus.files[8]), Q(corpus.files[2])};
    const auto a = RunCli(QStringList{"batch", "--do", "measure,peaks", "--jobs", "1", "--whole", "-o", Q(one)} + files);
    const auto b = RunCli(QStringList{"batch", "--do", "measure,peaks", "--jobs", "8", "--whole", "-o", Q(many)} + files);
    EXPECT_EQ(a.exitCode, 1) << a.err;  // notes.txt
    EXPECT_EQ(b.exitCode, 1) << b.err;
    EXPECT_EQ(test::detail::ReadWhole(one), test::detail::ReadWhole(many));
    EXPECT_EQ(b.err, "");  // no progress on a pipe; the errors are in the rows
    EXPECT_EQ(Lines(test::detail::ReadWhole(one)).size(), 5u);

    const std::string csv = corpus.dir.file("report.csv");
    const auto c = RunCli(QStringList{"batch", "--do", "info,measure", "-o", Q(csv)} + files.mid(0, 4));
    EXPECT_EQ(c.exitCode, 0) << c.err;
    const std::vector<std::string> lines = Lines(test::detail::ReadWhole(csv));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("path,size,mtime,", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("measure.thd_db"), std::string::npos);
    EXPECT_NE(lines[0].find("info.sample_rate"), std::string::npos);
    EXPECT_EQ(lines[1].rfind(corpus.files[3] + ",", 0), 0u);
}

TEST(CliBatch, UsageErrorsAndOutputFailures)
{
    Corpus corpus;
    const QString wav = Q(corpus.files[3]);
    const QString out = Q(corpus.dir.file("r.jsonl"));
    const struct {
        QStringList args;
        const char* says;
    } usage[] = {
        {{"--do", "loudness"}, "--do takes"},
        {{"--do", "spectrogram"}, "--pictures"},
        {{"--do", "info", "--window", "hann"}, "--window applies to none of info"},
        {{"--do", "peaks", "--window", "foo"}, "unknown window kind 'foo'"},
        {{"--jobs", "0"}, "--jobs takes"},
    };
    for (const auto& u : usage) {
        const auto r = RunCli(QStringList{"batch", wav, "-o", out} + u.args);
        EXPECT_EQ(r.exitCode, 2) << u.says;
        EXPECT_NE(r.err.find(u.says), std::string::npos) << r.err;
    }
    const auto report = RunCli({"batch", wav, "-o", Q(corpus.dir.file("r.txt"))});
    EXPECT_EQ(report.exitCode, 2);
    // A report kept in the folder it reports on is no input of the next run; named, it is refused.
    const QString inside = Q(corpus.dir.file("inside.jsonl"));
    for (int run = 0; run < 2; ++run) {
        const auto r = RunCli({"batch", Q(corpus.dir.path()), "--do", "info", "-o", inside});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(Lines(test::detail::ReadWhole(inside.toStdString())).size(), corpus.files.size());
    }
    // The report must not replace one of the inputs.
    const auto self = RunCli({"batch", wav, "-o", wav});
    EXPECT_EQ(self.exitCode, 2) << self.err;
    // A full disk is a failure, never a cut report.
    const auto full = RunCli({"batch", wav, "-o", "/dev/full"});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_NE(full.err.find("/dev/full: "), std::string::npos) << full.err;

}

TEST(CliBatch, PicturesOfEachFileNamedAfterIt)
{
    Corpus corpus;
    const std::string pictures = corpus.dir.file("pictures");
    const auto r = RunCli({"batch", Q(corpus.files[3]), Q(corpus.files[4]), "--do", "info,spectrogram", "--pictures",
                           Q(pictures), "--size", "320x200", "-o", Q(corpus.dir.file("r.jsonl"))});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> rows = Lines(test::detail::ReadWhole(corpus.dir.file("r.jsonl")));
    ASSERT_EQ(rows.size(), 2u);
    for (const std::string& line : rows) {
        const QJsonObject row = ParseObject(line);
        for (const char* key : {"render", "spectrogram"}) {
            const std::string png = row[key].toString().toStdString();
            SCOPED_TRACE(png);
            EXPECT_NE(png.find(row["path"].toString().mid(1).replace('/', "__").toStdString() + "." + key + ".png"),
                      std::string::npos);
            EXPECT_EQ(test::detail::ReadWhole(png).substr(0, 4), "\x89PNG");
        }
    }
    EXPECT_EQ(test::DirectoryEntries(pictures).size(), 4u);
}

TEST(CliBatch, AProgressBarOnATerminal)
{
    Corpus corpus;
    // script(1) gives the process a terminal and copies what it shows.
    const std::string line = std::string("'") + SONALYX_CLI_PATH + "' batch '" + corpus.dir.path() + "' --do info -o '" +
                             corpus.dir.file("r.jsonl") + "'";
    const auto r = test::RunProgram("script", {"-qec", Q(line), "/dev/null"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    const std::string done = std::to_string(corpus.files.size()) + "/" + std::to_string(corpus.files.size()) + " files";
    EXPECT_NE(r.out.find(done), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("files/s"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("left"), std::string::npos) << r.out;
}

// Starts batch, sends SIGINT once it is under way, and returns its exit code.
int InterruptedBatch(const QStringList& args, int afterMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(SONALYX_CLI_PATH, args);
    EXPECT_TRUE(p.waitForStarted());
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    EXPECT_TRUE(p.waitForFinished(60000));
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The rows of a report by path, each as {column: cell}, from JSON lines or CSV (whose
// paths here hold no comma or quote).
std::vector<std::pair<std::string, QJsonObject>> ReportRows(const std::string& report, bool csv)
{
    std::vector<std::pair<std::string, QJsonObject>> rows;
    const std::vector<std::string> lines = Lines(test::detail::ReadWhole(report));
    if (!csv) {
        for (const std::string& line : lines)
            rows.emplace_back(ParseObject(line)["path"].toString().toStdString(), ParseObject(line));
        return rows;
    }
    if (lines.empty())
        return rows;
    const QStringList header = QString::fromStdString(lines[0]).split(',');
    EXPECT_EQ(header.value(0), "path");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const QStringList cells = QString::fromStdString(lines[i]).split(',');
        QJsonObject row;
        for (qsizetype c = 0; c < cells.size() && c < header.size(); ++c)
            row[header[c]] = cells[c];
        rows.emplace_back(cells[0].toStdString(), row);
    }
    return rows;
}

TEST(CliBatch, ResumeAfterSigintGivesTheReportOfOneRun)
{
    test::TempDir dir;
    const int files = 120;
    for (int i = 0; i < files; ++i)
        test::WriteBytes(dir.file("f" + std::to_string(1000 + i) + ".wav"), Recording(300.0 + 7.0 * i, 3.0, 11u + static_cast<std::uint32_t>(i)));
    test::WriteBytes(dir.file("f1003.wav"), {'n', 'o'});
    const QStringList common{"batch", Q(dir.path()), "--do", "info,measure,average", "--whole", "--jobs", "2"};
    for (const bool csv : {false, true}) {
        SCOPED_TRACE(csv ? "csv" : "jsonl");
        const test::TempDir out;  // beside the corpus: a report in it would be one of its files
        const std::string report = out.file(csv ? "report.csv" : "report.jsonl");

        // Stopped part way: the rows done are written, whole, and no temporary stays.
        std::size_t kept = 0;
        for (int delay : {300, 150, 600, 1200}) {
            std::remove(report.c_str());
            const int code = InterruptedBatch(common + QStringList{"-o", Q(report)}, delay);
            kept = ReportRows(report, csv).size();
            if (code == 130 && kept > 0 && kept < static_cast<std::size_t>(files))
                break;
        }
        ASSERT_GT(kept, 0u);
        ASSERT_LT(kept, static_cast<std::size_t>(files));
        for (const std::string& name : test::DirectoryEntries(out.path()))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        for (const auto& [path, row] : ReportRows(report, csv))
            EXPECT_EQ(path.rfind(dir.path(), 0), 0u) << path;

        // A file done before the stop changes (its time does): its row is made again.
        const std::string changed = ReportRows(report, csv).front().first;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        test::WriteBytes(changed, Recording(1234.0 + (csv ? 10.0 : 0.0), 3.0, 99u));

        const auto resumed = RunCli(common + QStringList{"--resume", Q(report)});
        EXPECT_EQ(resumed.exitCode, 1) << resumed.err;  // f1003.wav
        const std::string whole = out.file(csv ? "whole.csv" : "whole.jsonl");
        const auto once = RunCli(common + QStringList{"-o", Q(whole)});
        EXPECT_EQ(once.exitCode, 1) << once.err;
        EXPECT_EQ(test::detail::ReadWhole(report), test::detail::ReadWhole(whole));
        EXPECT_EQ(ReportRows(whole, csv).size(), static_cast<std::size_t>(files));
        for (const auto& [path, row] : ReportRows(whole, csv))
            if (path == changed) {
                const QJsonValue hz = csv ? row["measure.fundamental_hz"] : row["measure"].toObject()["fundamental_hz"];
                EXPECT_NEAR(csv ? hz.toString().toDouble() : hz.toDouble(), 1234.0 + (csv ? 10.0 : 0.0), 0.01);
            }
    }
    // A report of the other kind is no report to resume.
    const test::TempDir out;
    const auto other = RunCli(common + QStringList{"-o", Q(out.file("r.csv")), "--resume", Q(out.file("r.jsonl"))});
    EXPECT_EQ(other.exitCode, 2) << other.err;
}

// A row is kept by its file's size and time alone, whatever its name holds (a CSV quotes it).
TEST(CliBatch, ResumeKeepsTheRowOfAFileOfTheSameSizeAndTime)
{
    test::TempDir dir;
    const std::string name = dir.file("take \"one\", left\n.wav");
    test::WriteBytes(name, Recording(500.0, 1.0, 5u));
    for (const char* kind : {"jsonl", "csv"}) {
        SCOPED_TRACE(kind);
        const test::TempDir out;
        const std::string report = out.file(std::string("r.") + kind);
        ASSERT_EQ(RunCli({"batch", Q(name), "--do", "measure", "-o", Q(report)}).exitCode, 0);
        const std::string first = test::detail::ReadWhole(report);
        // Other samples of the same length, and the time put back: the row stays.
        struct stat before {};
        ASSERT_EQ(::stat(name.c_str(), &before), 0);
        test::WriteBytes(name, Recording(700.0, 1.0, 6u));
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
        const auto kept = RunCli({"batch", Q(name), "--do", "measure", "--resume", Q(report)});
        EXPECT_EQ(kept.exitCode, 0) << kept.err;
        EXPECT_EQ(test::detail::ReadWhole(report), first);
        EXPECT_NE(first.find("500"), std::string::npos);
        // A new time: made again.
        test::WriteBytes(name, Recording(700.0, 1.0, 6u));
        EXPECT_EQ(RunCli({"batch", Q(name), "--do", "measure", "--resume", Q(report)}).exitCode, 0);
        EXPECT_NE(test::detail::ReadWhole(report), first);
        // A cut report is refused, and stays as it was.
        const std::string whole = test::detail::ReadWhole(report);
        test::WriteBytes(report, test::Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)));
        const auto cut = RunCli({"batch", Q(name), "--do", "measure", "--resume", Q(report)});
        EXPECT_EQ(cut.exitCode, 1) << cut.err;
        EXPECT_NE(cut.err.find("is not a batch report"), std::string::npos) << cut.err;
    }
}

// Under an address-space limit the jobs share the room: a file waits while the others
// hold it, so files of one size fare alike whatever the others do, and a file too large
// for all of it is refused on its own row.
TEST(CliBatch, JobsShareOneMemoryBudget)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory: no address-space limit lets it start";
#endif
    test::TempDir dir;
    // Decoded 144 MB each (two and a half hours of 8 kHz), and one of twice that; silence
    // packs into little FLAC.
    std::vector<std::string> sames;
    for (int i = 0; i < 4; ++i)
        sames.push_back(dir.file("same" + std::to_string(i) + ".flac"));
    const std::string twice = dir.file("twice.flac");
    for (const std::string& file : sames)
        ASSERT_TRUE(test::RunTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                             "anullsrc=r=8000:cl=mono", "-t", "9000", "-sample_fmt", "s16", file}));
    ASSERT_TRUE(test::RunTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                         "anullsrc=r=8000:cl=mono", "-t", "18000", "-sample_fmt", "s16", twice}));
    const std::string report = dir.file("r.jsonl");
    int lowest = 90;
    while (lowest < 1000 && test::RunProgram("prlimit", {"--as=" + QString::number(lowest * 1000000), SONALYX_CLI_PATH, "--version"})
                                    .exitCode != 0)
        lowest += 15;
    bool allFit = false;
    bool twiceRefusedAlone = false;
    for (int mb = lowest + 200; mb <= lowest + 1300 && !allFit; mb += 50) {
        SCOPED_TRACE(std::to_string(mb) + " MB");
        std::remove(report.c_str());
        QStringList args{"--as=" + QString::number(mb * 1000000), SONALYX_CLI_PATH, "batch", "--jobs", "4",
                         "--do", "info,peaks", "-o", Q(report), Q(twice)};
        for (const std::string& file : sames)
            args << Q(file);
        const test::CliResult r = test::RunProgram("prlimit", args);
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.err;
        const std::vector<std::string> rows = Lines(test::detail::ReadWhole(report));
        ASSERT_EQ(rows.size(), 5u) << r.err;
        std::vector<bool> fine;
        for (const std::string& line : rows) {
            const QJsonObject row = ParseObject(line);
            fine.push_back(!row.contains("error"));
            if (row.contains("error")) {
                EXPECT_NE(row["error"].toString().indexOf("not enough memory"), -1) << line;
            }
        }
        // same0..3 first, as the rows are sorted, then twice.
        for (std::size_t i = 1; i < 4; ++i)
            EXPECT_EQ(fine[i], fine[0]) << "files of one size fared otherwise";
        if (fine[4]) {
            EXPECT_TRUE(fine[0]);
        }
        twiceRefusedAlone = twiceRefusedAlone || (fine[0] && !fine[4]);
        allFit = fine[0] && fine[4];
    }
    EXPECT_TRUE(twiceRefusedAlone) << "no limit held the smaller files but not the larger";
    EXPECT_TRUE(allFit) << "no limit held them all";
}

// A job keeps to its one core in the decoder too: a FLAC decoded for a batch's row
// starts no codec threads beside the job's own.
TEST(CliBatch, AJobDecodesOnItsOneCore)
{
    test::TempDir dir;
    const std::string flac = dir.file("long.flac");
    ASSERT_TRUE(test::RunTool("ffmpeg", {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                         "sine=f=440:r=44100", "-t", "600", "-ac", "2", "-sample_fmt", "s16", flac}));
    QProcess p;
    p.start(SONALYX_CLI_PATH, {"batch", "--jobs", "1", "--do", "peaks", "-o", Q(dir.file("r.jsonl")), Q(flac)});
    ASSERT_TRUE(p.waitForStarted());
    const std::string tasks = "/proc/" + std::to_string(p.processId()) + "/task";
    std::size_t most = 0;
    while (p.state() != QProcess::NotRunning) {
        most = std::max(most, test::DirectoryEntries(tasks).size());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        p.waitForFinished(0);
    }
    p.waitForFinished();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The main thread and the job's, and none a core.
    EXPECT_LE(most, 3u);
}

// A JSON lines report goes into its new file as the rows come; a report the file size
// limit cuts short is a failure that leaves the old report as it was and no new file.
TEST(CliBatch, TheReportIsWrittenAsTheRowsComeAndAllOrNothing)
{
    test::TempDir dir;
    for (int i = 0; i < 60; ++i)
        test::WriteBytes(dir.file("f" + std::to_string(100 + i) + ".wav"), Recording(300.0 + 11.0 * i, 3.0, 3u + static_cast<std::uint32_t>(i)));
    const test::TempDir out;
    const std::string report = out.file("r.jsonl");
    const QStringList args{"batch", Q(dir.path()), "--do", "info,measure,average", "--whole", "--jobs", "1", "-o", Q(report)};
    test::WriteBytes(report, {'o', 'l', 'd', '\n'});

    // Part way through, the new file beside the report holds the rows done.
    QProcess p;
    p.start(SONALYX_CLI_PATH, args);
    ASSERT_TRUE(p.waitForStarted());
    std::set<std::size_t> seen;
    while (!p.waitForFinished(20))
        for (const std::string& name : test::DirectoryEntries(out.path()))
            if (name.find(".tmp") != std::string::npos)
                seen.insert(test::detail::ReadWhole(out.file(name)).size());
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const std::string whole = test::detail::ReadWhole(report);
    // Written at the end it would be seen empty or whole (or once, cut in its one write).
    seen.erase(0);
    seen.erase(whole.size());
    EXPECT_GE(seen.size(), 2u) << "the rows were not written as they came";
    EXPECT_EQ(test::DirectoryEntries(out.path()), std::vector<std::string>{"r.jsonl"});

    test::CliEnvironment limited;
    limited.fileSizeLimit = whole.size() / 2;
    const auto cut = RunCli(args, limited);
    EXPECT_EQ(cut.exitCode, 1) << cut.err;
    EXPECT_NE(cut.err.find("r.jsonl: File too large"), std::string::npos) << cut.err;
    EXPECT_EQ(test::detail::ReadWhole(report), whole);
    EXPECT_EQ(test::DirectoryEntries(out.path()), std::vector<std::string>{"r.jsonl"});
}

} // namespace
