#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/WindowTable.h"
#include "analysis/SampleQuantum.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "view/NumberFormat.h"
#include "analysis/ToneEstimator.h"

namespace cli {

namespace {

constexpr int kMaxCount = 64;  // more than the local maxima a frame can have

std::string Fixed(double value, int decimals)
{
    return FormatFixed(value, 0, decimals);
}

void PrintTable(const std::vector<ToneEstimate>& tones)
{
    std::printf("%14s %11s %14s %10s %4s %16s %14s %8s\n", "frequency_hz", "level_dbfs", "amplitude", "phase_rad", "bin",
                "bin_frequency_hz", "bin_level_dbfs", "snr_db");
    for (const ToneEstimate& t : tones)
        std::printf("%14s %11s %14s %10s %4d %16s %14s %8s\n", Fixed(t.frequencyHz, 4).c_str(), Fixed(t.levelDbfs, 4).c_str(),
                    Fixed(t.amplitude, 3).c_str(), Fixed(t.phaseRad, 4).c_str(), t.bin, Fixed(t.binFrequencyHz, 4).c_str(),
                    Fixed(t.binLevelDbfs, 4).c_str(), Fixed(t.snrDb, 2).c_str());
}

void PrintJson(const std::vector<ToneEstimate>& tones)
{
    QJsonArray array;
    for (const ToneEstimate& t : tones) {
        QJsonObject o;
        o["frequency_hz"] = t.frequencyHz;
        o["level_dbfs"] = t.levelDbfs;
        o["amplitude"] = t.amplitude;
        o["phase_rad"] = t.phaseRad;
        o["bin"] = t.bin;
        o["bin_frequency_hz"] = t.binFrequencyHz;
        if (std::isfinite(t.binLevelDbfs))  // a zero bin has no level: the key is left out
            o["bin_level_dbfs"] = t.binLevelDbfs;
        o["snr_db"] = t.snrDb;
        array.append(o);
    }
    std::fputs(QJsonDocument(array).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
}

} // namespace

int RunPeaks(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("The strongest tones of the analysed frame: frequency, level, amplitude and phase.");
    parser.addPositionalArgument("FILE", "WAVE file");
    AddWindowOption(parser);
    AddPosOption(parser);
    parser.addOption({"count", "How many tones, strongest first (default 1).", "N", "1"});
    parser.addOption({"json", "A JSON array instead of a table."});
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;
    if (parser.positionalArguments().size() != 1) {
        PrintError("peaks: give exactly one FILE");
        return kUsageError;
    }
    const std::optional<FrameOptions> frame = ReadFrameOptions(parser, "peaks");
    if (!frame)
        return kUsageError;
    bool ok = false;
    const int count = parser.value("count").toInt(&ok);
    if (!ok || count < 1 || count > kMaxCount) {
        PrintError(QString("peaks: --count takes an integer from 1 to %1, not '%2'").arg(kMaxCount).arg(parser.value("count")));
        return kUsageError;
    }

    const QString path = parser.positionalArguments().front();
    const std::unique_ptr<FileSignalSource> source = OpenOrReport(path);
    if (!source)
        return kFileError;
    const std::optional<analysis::Frame> samples = ReadFrameOrReport(path, *source, frame->pos);
    if (!samples)
        return kFileError;
    const std::vector<ToneEstimate> tones =
        ToneEstimator::Estimate(*samples, analysis::MakeWindowTable(WindowKind::Normal(frame->kind), CSonalyxView::kFftLength),
                                count, analysis::SampleQuantum(source->Facts()));

    if (parser.isSet("json"))
        PrintJson(tones);
    else
        PrintTable(tones);
    return kOk;
}

} // namespace cli
