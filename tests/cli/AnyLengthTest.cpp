#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliRunner.h"
#include "support/WaveBuilder.h"

namespace {

using test::ByteWriter;
using test::Q;
using test::RunCli;

const double kPi = std::acos(-1.0);

// 16-bit samples of a sine at levelDbfs, every channel the same, rounded to the nearest.
test::Bytes Sine16(double rateHz, double frequencyHz, double levelDbfs, std::int64_t frames, int channels)
{
    std::vector<std::int16_t> samples;
    const double a = std::pow(10.0, levelDbfs / 20.0) * 32768.0;
    for (std::int64_t n = 0; n < frames; ++n) {
        const auto v = static_cast<std::int16_t>(std::lround(a * std::sin(2.0 * kPi * frequencyHz * static_cast<double>(n) / rateHz)));
        for (int c = 0; c < channels; ++c)
            samples.push_back(v);
    }
    return test::Pcm16(samples);
}

// An iXML chunk of bytes bytes of text, as a recorder writes after the samples when a take ends.
test::Bytes IxmlChunk(std::uint32_t bytes)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><BWFXML><PROJECT>take</PROJECT>";
    while (xml.size() < bytes - 9)
        xml += "<NOTE>a line of notes about the take, the scene and the microphones</NOTE>";
    xml.resize(bytes - 9);
    xml += "</BWFXML>";
    ByteWriter w;
    w.tag("iXML").u32(bytes);
    w.data().insert(w.data().end(), xml.begin(), xml.end());
    return w.data();
}

// The head of a 16-bit PCM file of dataBytes bytes of samples: a RIFF/WAVE, or an RF64 or
// BW64 whose ds64 states the sizes (and the chunk sizes 0xFFFFFFFF).
test::Bytes Head16(const char (&magic)[5], std::uint32_t rateHz, int channels, std::int64_t dataBytes, std::int64_t trailingBytes)
{
    const bool riff = std::string(magic) == "RIFF";
    const std::int64_t riffBytes = 4 + (riff ? 0 : 36) + 24 + 8 + dataBytes + trailingBytes;
    const auto blockAlign = static_cast<std::uint32_t>(2 * channels);
    ByteWriter w;
    w.tag(magic).u32(riff ? static_cast<std::uint32_t>(riffBytes) : 0xFFFFFFFF).tag("WAVE");
    if (!riff) {
        const auto frames = static_cast<std::uint64_t>(dataBytes) / blockAlign;
        w.tag("ds64").u32(28);
        for (const std::uint64_t v : {static_cast<std::uint64_t>(riffBytes), static_cast<std::uint64_t>(dataBytes), frames})
            w.u32(static_cast<std::uint32_t>(v)).u32(static_cast<std::uint32_t>(v >> 32));
        w.u32(0);  // no table of other chunk sizes
    }
    w.tag("fmt ").u32(16).u16(1).u16(static_cast<std::uint32_t>(channels)).u32(rateHz).u32(rateHz * blockAlign);
    w.u16(blockAlign).u16(16);
    w.tag("data").u32(riff ? static_cast<std::uint32_t>(dataBytes) : 0xFFFFFFFF);
    return w.data();
}

test::Bytes Join(test::Bytes a, const test::Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

QJsonObject Json(const test::CliResult& r)
{
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
}

std::vector<std::vector<std::string>> CsvRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

// Of a one-sided spectrum's CSV (bin, frequency, level, density): the frequency and
// level of its strongest bin; -inf where every bin is silent.
std::pair<double, double> StrongestBin(const std::string& csv)
{
    const auto rows = CsvRows(csv);
    double bestHz = 0.0, bestDb = -INFINITY;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].size() < 3)
            continue;
        const double db = std::stod(rows[i][2]);
        if (db > bestDb) {
            bestDb = db;
            bestHz = std::stod(rows[i][1]);
        }
    }
    return {bestHz, bestDb};
}

TEST(CliRf64, TheDs64StatesWhereTheDataEndsAndTheChunksAfterItAreNoSamples)
{
    // A second of a -6 dBFS sine, an 8 KB iXML chunk after it: read as samples the text
    // would be 2019 more frames of loud noise.
    constexpr std::int64_t kFrames = 44100;
    const test::Bytes samples = Sine16(44100.0, 997.0, -6.0, kFrames, 1);
    const test::Bytes ixml = IxmlChunk(8192);
    test::TempDir dir;
    const std::string plain = dir.file("plain.wav");
    test::WriteFileBytes(plain, Join(Head16("RIFF", 44100, 1, 2 * kFrames, 0), samples));
    const QJsonObject truth = Json(RunCli({"measure", Q(plain), "--whole", "--json"}));
    ASSERT_LT(truth["thd_n_db"].toDouble(), -80.0);

    for (const auto* magic : {"RF64", "BW64"}) {
        SCOPED_TRACE(magic);
        const test::Bytes head = std::string(magic) == "RF64" ? Head16("RF64", 44100, 1, 2 * kFrames, 8200)
                                                              : Head16("BW64", 44100, 1, 2 * kFrames, 8200);
        const std::string path = dir.file(std::string(magic) + ".wav");
        const test::Bytes whole = Join(Join(head, samples), ixml);
        test::WriteFileBytes(path, whole);

        const test::CliResult info = RunCli({"info", Q(path), "--json"});
        EXPECT_EQ(info.err, "");
        const QJsonObject facts = Json(info);
        EXPECT_EQ(facts["frames"].toInteger(), kFrames);
        EXPECT_EQ(facts["data_bytes"].toInteger(), 2 * kFrames);
        EXPECT_EQ(facts["riff_size"].toInteger(), 4294967295);  // as the chunk states it: see ds64
        const test::CliResult measured = RunCli({"measure", Q(path), "--whole", "--json"});
        EXPECT_EQ(measured.err, "");
        EXPECT_EQ(QJsonDocument(Json(measured)).toJson().toStdString(), QJsonDocument(truth).toJson().toStdString())
            << "the very figures of the sine alone";

        // Cut in the middle of its samples: said as of a cut WAVE, the rest silence.
        const std::string cut = dir.file(std::string(magic) + "-cut.wav");
        test::WriteFileBytes(cut, test::Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(head.size() + kFrames)));
        const std::string warning = "sonalyx-cli: " + cut +
                                    ": warning: the file ends after 22050 of the 44100 frames its data chunk states; the "
                                    "rest reads as silence\n";
        for (const char* command : {"info", "spectrum"}) {
            const test::CliResult r = RunCli({command, Q(cut)});
            EXPECT_EQ(r.exitCode, 0) << command;
            EXPECT_EQ(r.err, warning) << command;
        }
    }
}

TEST(CliAnyLength, AFileOfGigabytesIsAnalysedToItsLastSample)
{
    // Sparse files: silence but for a 3 kHz tone (-6 dBFS) in the last 1.5 s. A 3 GB WAVE
    // (beyond the signed 32-bit size), and a 5 GB RF64 (beyond any RIFF size) with an iXML
    // chunk after its samples.
    constexpr std::uint32_t kRate = 44100;
    constexpr int kChannels = 2;
    const test::Bytes tone = Sine16(kRate, 3000.0, -6.0, kRate * 3 / 2, kChannels);
    struct Row {
        const char* magic;
        std::int64_t dataBytes;
        bool ixml;
    } rows[] = {{"RIFF", 3000000000, false}, {"RF64", 5000000000, true}};
    test::TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.magic);
        const test::Bytes ixml = row.ixml ? IxmlChunk(8192) : test::Bytes{};
        const test::Bytes head = std::string(row.magic) == "RIFF" ? Head16("RIFF", kRate, kChannels, row.dataBytes, 0)
                                                                  : Head16("RF64", kRate, kChannels, row.dataBytes, 8200);
        const std::string path = dir.file(std::string(row.magic) + ".wav");
        const auto dataEnd = static_cast<std::int64_t>(head.size()) + row.dataBytes;
        test::WriteSparseFile(path, head, dataEnd + static_cast<std::int64_t>(ixml.size()));
        test::WriteBytesAt(path, dataEnd - static_cast<std::int64_t>(tone.size()), tone);
        if (!ixml.empty())
            test::WriteBytesAt(path, dataEnd, ixml);
        const std::int64_t frames = row.dataBytes / (2 * kChannels);
        const double seconds = static_cast<double>(frames) / kRate;

        const test::CliResult info = RunCli({"info", Q(path), "--json"});
        EXPECT_EQ(info.err, "");
        const QJsonObject facts = Json(info);
        EXPECT_EQ(facts["frames"].toInteger(), frames);
        EXPECT_EQ(facts["data_bytes"].toInteger(), row.dataBytes);
        EXPECT_DOUBLE_EQ(facts["duration_s"].toDouble(), seconds);
        if (std::string(row.magic) == "RIFF") {
            EXPECT_EQ(facts["riff_size"].toInteger(), row.dataBytes + 36);  // unsigned: past 2^31
        }

        // A second before the end, the tone; three seconds before, silence.
        const QString at = QString::number(seconds - 1.0, 'f', 6);
        const test::CliResult end = RunCli({"spectrum", Q(path), "--at", at, "--length", "4096"});
        EXPECT_EQ(end.exitCode, 0) << end.err;
        const auto [hz, db] = StrongestBin(end.out);
        EXPECT_NEAR(hz, 3000.0, 44100.0 / 4096);
        EXPECT_GT(db, -20.0);
        const test::CliResult before =
            RunCli({"spectrum", Q(path), "--at", QString::number(seconds - 3.0, 'f', 6), "--length", "4096"});
        EXPECT_EQ(before.exitCode, 0) << before.err;
        EXPECT_EQ(StrongestBin(before.out).second, -INFINITY);

        // The spectrogram of the last four seconds: the tone in its last column only.
        const std::string csv = dir.file(std::string(row.magic) + ".csv");
        const test::CliResult picture = RunCli({"spectrogram", Q(path), "--from", QString::number(seconds - 4.0, 'f', 6),
                                                "--size", "16x64", "-o", Q(csv)});
        ASSERT_EQ(picture.exitCode, 0) << picture.err;
        const test::Bytes csvBytes = test::ReadFileBytes(csv);
        const auto columns = CsvRows(std::string(csvBytes.begin(), csvBytes.end()));
        ASSERT_EQ(columns.size(), 17u);  // the header of row frequencies, then the time columns
        const auto loudest = [&](const std::vector<std::string>& column) {
            std::size_t best = 1;
            for (std::size_t r = 1; r < column.size(); ++r)
                if (std::stod(column[r]) > std::stod(column[best]))
                    best = r;
            return std::pair{std::stod(columns[0][best]), std::stod(column[best])};
        };
        const auto [lastHz, lastDb] = loudest(columns.back());
        EXPECT_NEAR(lastHz, 3000.0, 44100.0 / 2 / 64 * 1.5);
        EXPECT_GT(lastDb, -20.0);
        EXPECT_LT(loudest(columns[1]).second, -100.0);
    }
}

} // namespace
