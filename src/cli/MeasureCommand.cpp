// sonalyx-cli measure: THD, THD+N, SNR, SINAD, ENOB and SFDR of a frame or a span.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "analysis/DistortionMeasurement.h"
#include "analysis/SampleFullScale.h"
#include "analysis/AnalysisProducts.h"
#include "cli/ChannelOption.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/FrameSpanOptions.h"
#include "plot/NumberFormat.h"

namespace cli {

namespace {

constexpr int kMaxHarmonics = 100;

// The figures in the order the table and the JSON give them, with their decimals.
std::vector<std::pair<const char*, std::pair<double, int>>> Figures(const analysis::DistortionReading& m)
{
    return {{"fundamental_hz", {m.fundamentalHz, 4}}, {"fundamental_dbfs", {m.fundamentalDbfs, 4}},
            {"dc_offset", {m.dcOffset, 8}},           {"thd_db", {m.thdDb, 3}},
            {"thd_percent", {m.thdPercent, 6}},       {"thd_n_db", {m.thdNDb, 3}},
            {"thd_n_percent", {m.thdNPercent, 6}},    {"snr_db", {m.snrDb, 3}},
            {"sinad_db", {m.sinadDb, 3}},             {"enob_bits", {m.enobBits, 3}},
            {"sfdr_db", {m.sfdrDb, 3}},               {"noise_dbfs", {m.noiseDbfs, 3}}};
}

std::string Text(double value, int decimals)
{
    return std::isfinite(value) ? FormatFixed(value, 0, decimals) : (value > 0 ? "inf" : "-inf");
}

void PrintTable(const analysis::DistortionReading& m)
{
    std::string out;
    for (const auto& [key, figure] : Figures(m))
        out += std::string(key) + std::string(18 - std::string(key).size(), ' ') + Text(figure.first, figure.second) + "\n";
    out += "\n order   frequency_hz  level_dbc    snr_db\n";
    for (const analysis::HarmonicReading& h : m.harmonics) {
        char line[128];
        std::snprintf(line, sizeof line, "%6d %14s %10s %9s\n", h.order, Text(h.frequencyHz, 4).c_str(), Text(h.levelDbc, 3).c_str(),
                      Text(h.snrDb, 2).c_str());
        out += line;
    }
    WriteStdout(out);
}

void PrintJson(const analysis::DistortionReading& m)
{
    // A figure that is not a number (no harmonic in the band: THD of minus infinity)
    // leaves its key out: JSON holds no null.
    QJsonObject o;
    for (const auto& [key, figure] : Figures(m))
        if (std::isfinite(figure.first))
            o[key] = figure.first;
    QJsonArray harmonics;
    for (const analysis::HarmonicReading& h : m.harmonics) {
        QJsonObject e;
        e["order"] = h.order;
        e["frequency_hz"] = h.frequencyHz;
        if (std::isfinite(h.levelDbc))
            e["level_dbc"] = h.levelDbc;
        if (std::isfinite(h.snrDb))
            e["snr_db"] = h.snrDb;
        harmonics.append(e);
    }
    o["harmonics"] = harmonics;
    WriteStdout(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString() + "\n");
}

} // namespace

int RunMeasure(const QStringList& rawArgs)
{
    bool badBand = false;
    const QStringList args = JoinTwoValues(rawArgs, "--band", badBand);
    if (badBand) {
        PrintError("measure: --band takes two frequencies, LO HI");
        return kUsageError;
    }
    QCommandLineParser parser;
    parser.setApplicationDescription("THD, THD+N, SNR, SINAD, ENOB and SFDR of the fundamental of a frame or a span.");
    parser.addPositionalArgument("FILE", "sound file (WAVE, FLAC, MP3, Ogg, AAC, ...)");
    AddWindowOption(parser);
    AddPosOption(parser);
    AddChannelOption(parser);
    AddFrameSpanOptions(parser);
    parser.addOption({"fundamental", "The fundamental's frequency, near which the strongest tone is taken (default: the strongest tone).",
                      "HZ"});
    parser.addOption({"harmonics", "Harmonics 2..H of the fundamental, those below half the rate (default 10).", "H", "10"});
    parser.addOption({"band", "The band of THD, THD+N, SNR and the harmonics, LO HI in Hz (default: above DC to half the rate).",
                      "LO HI"});
    parser.addOption({"json", "A JSON object instead of a table."});
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;
    if (parser.positionalArguments().size() != 1) {
        PrintError("measure: give exactly one FILE");
        return kUsageError;
    }
    const std::optional<FrameSpanOptions> options = ReadFrameSpanOptions(parser, "measure", kAllFrameSpanFeatures);
    if (!options)
        return kUsageError;
    const std::optional<ChannelChoice> channel = ReadChannelOption(parser, "measure");
    if (!channel)
        return kUsageError;
    for (const char* unused : {"overlap", "average"})
        if (parser.isSet(unused)) {
            PrintError(QString("measure: --%1 does not apply: a span is fitted as one").arg(unused));
            return kUsageError;
        }
    analysis::DistortionRequest request;
    if (parser.isSet("fundamental")) {
        const std::optional<double> hz = ParseFiniteNumber(parser.value("fundamental"));
        if (!hz || !(*hz > 0.0)) {
            PrintError(QString("measure: --fundamental takes a frequency above 0 Hz, not '%1'").arg(parser.value("fundamental")));
            return kUsageError;
        }
        request.fundamentalHz = hz;
    }
    bool ok = false;
    request.harmonics = parser.value("harmonics").toInt(&ok);
    if (!ok || request.harmonics < 1 || request.harmonics > kMaxHarmonics) {
        PrintError(QString("measure: --harmonics takes an integer from 1 to %1, not '%2'").arg(kMaxHarmonics).arg(parser.value("harmonics")));
        return kUsageError;
    }
    if (parser.isSet("band")) {
        const QStringList parts = parser.value("band").split(' ');
        const std::optional<double> lo = parts.size() == 2 ? ParseFiniteNumber(parts[0]) : std::nullopt;
        const std::optional<double> hi = parts.size() == 2 ? ParseFiniteNumber(parts[1]) : std::nullopt;
        if (!lo || !hi || *lo < 0.0 || !(*hi > *lo)) {
            PrintError(QString("measure: --band takes LO HI in Hz, 0 <= LO < HI, not '%1'").arg(parser.value("band")));
            return kUsageError;
        }
        request.bandLowHz = lo;
        request.bandHighHz = hi;
    }

    const QString path = parser.positionalArguments().front();
    const std::unique_ptr<SoundFileSource> source = OpenOrReport(path, *channel);
    if (!source)
        return kFileError;
    const SignalFacts& facts = source->Facts();
    if (!CheckAgainstSignal(*options, facts, "measure"))
        return kUsageError;
    // The frame or span, window, full scale and rounding step as the front door takes them for the window too.
    analysis::AnalysisRequest asked = options->AnalysisRequestFor(facts, *channel);
    asked.fundamentalHz = request.fundamentalHz;
    asked.harmonics = request.harmonics;
    asked.bandLowHz = request.bandLowHz;
    asked.bandHighHz = request.bandHighHz;
    const analysis::DistortionResult result = analysis::DistortionOf(*source, asked);
    switch (result.error) {
    case analysis::DistortionError::None:
        break;
    case analysis::DistortionError::ReadError:
        PrintFileError(path, QString("read error: ") + std::strerror(source->OsError() != 0 ? source->OsError() : EIO));
        return kFileError;
    case analysis::DistortionError::TooShort:
        PrintError("measure: " + path + ": too few samples to measure");
        return kFileError;
    case analysis::DistortionError::NoFundamental:
        PrintError(request.fundamentalHz ? "measure: no tone stands out of the noise near --fundamental"
                                         : "measure: no tone stands out of the noise");
        return kFileError;
    case analysis::DistortionError::BadBand:
        PrintError("measure: --band holds no frequency between DC and half the sampling rate");
        return kUsageError;
    }
    if (parser.isSet("json"))
        PrintJson(result.reading);
    else
        PrintTable(result.reading);
    return kOk;
}

} // namespace cli
