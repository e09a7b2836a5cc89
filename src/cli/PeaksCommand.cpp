/*
 * Prints the strongest tones of a sound file as a table or, with --json, as a JSON array. RunPeaks
 * settles its options before it opens the file, then takes one of two routes: a span whose options
 * say IsAverage() goes through TonesOverSpan, while a single frame, plain or long, goes through
 * TonesOf. Each route has its own pair of printers, since span tones carry spreads and a frame
 * count where single-frame tones carry amplitude, phase and bin. A failed step returns kUsageError
 * or kFileError before a result is printed.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/WindowTable.h"
#include "analysis/SampleFullScale.h"
#include "analysis/AnalysisProducts.h"
#include "analysis/SampleQuantum.h"
#include "analysis/SpanTones.h"
#include "cli/ChannelOption.h"
#include "cli/FrameSpanOptions.h"
#include "cli/SpanEdgeWarning.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "plot/NumberFormat.h"
#include "analysis/ToneEstimator.h"

namespace cli {

namespace {

constexpr int kMaxCount = 64;  // more than the local maxima a frame can have

std::string Fixed(double value, int decimals)
{
    return FormatFixed(value, 0, decimals);
}

// amplitudes are printed in the file's own sample units: times units.
void PrintTable(const std::vector<ToneEstimate>& tones, double units)
{
    // The header and the rows share these column widths, so change both formats together. An empty
    // list prints the header alone.
    std::printf("%14s %11s %14s %10s %4s %16s %14s %8s\n", "frequency_hz", "level_dbfs", "amplitude", "phase_rad", "bin",
                "bin_frequency_hz", "bin_level_dbfs", "snr_db");
    // The strings Fixed returns are temporaries that live until the printf ends, which is what
    // keeps the c_str() pointers valid.
    for (const ToneEstimate& t : tones)
        std::printf("%14s %11s %14s %10s %4d %16s %14s %8s\n", Fixed(t.frequencyHz, 4).c_str(), Fixed(t.levelDbfs, 4).c_str(),
                    Fixed(t.amplitude * units, 3).c_str(), Fixed(t.phaseRad, 4).c_str(), t.bin, Fixed(t.binFrequencyHz, 4).c_str(),
                    Fixed(t.binLevelDbfs, 4).c_str(), Fixed(t.snrDb, 2).c_str());
}

// Values go out unrounded here, unlike in the table. An empty list gives "[]" and a newline.
void PrintJson(const std::vector<ToneEstimate>& tones, double units)
{
    QJsonArray array;
    for (const ToneEstimate& t : tones) {
        QJsonObject o;
        o["frequency_hz"] = t.frequencyHz;
        o["level_dbfs"] = t.levelDbfs;
        // With units 32768, an amplitude of 0.5 comes out as 16384.
        o["amplitude"] = t.amplitude * units;
        o["phase_rad"] = t.phaseRad;
        o["bin"] = t.bin;
        o["bin_frequency_hz"] = t.binFrequencyHz;
        // JSON has no infinity, and Qt would write one as null.
        if (std::isfinite(t.binLevelDbfs))  // a zero bin has no level: the key is left out
            o["bin_level_dbfs"] = t.binLevelDbfs;
        o["snr_db"] = t.snrDb;
        array.append(o);
    }
    WriteStdout(QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString() + "\n");
}

// Builds the whole table in out and writes it with one fputs.
void PrintSpanTable(const analysis::SpanTonesResult& result)
{
    std::string out;
    // The columns take 75 characters, the spaces between them 5 and the newline 1, so a row is 81
    // long while its values fit. snprintf would cut a longer one at 255, newline included.
    char line[256];
    std::snprintf(line, sizeof line, "%14s %11s %19s %15s %8s %8s\n", "frequency_hz", "level_dbfs", "frequency_spread_hz",
                  "level_spread_db", "frames", "snr_db");
    out += line;
    for (const analysis::SpanTone& t : result.tones) {
        // The cast makes the frame count match %lld whatever integer type it has.
        std::snprintf(line, sizeof line, "%14s %11s %19s %15s %8lld %8s\n", Fixed(t.frequencyHz, 4).c_str(),
                      Fixed(t.levelDbfs, 4).c_str(), Fixed(t.frequencySpreadHz, 4).c_str(), Fixed(t.levelSpreadDb, 4).c_str(),
                      static_cast<long long>(t.frames), Fixed(t.snrDb, 2).c_str());
        out += line;
    }
    std::fputs(out.c_str(), stdout);
}

void PrintSpanJson(const analysis::SpanTonesResult& result)
{
    QJsonArray array;
    for (const analysis::SpanTone& t : result.tones) {
        QJsonObject o;
        o["frequency_hz"] = t.frequencyHz;
        o["level_dbfs"] = t.levelDbfs;
        o["frequency_spread_hz"] = t.frequencySpreadHz;
        o["level_spread_db"] = t.levelSpreadDb;
        // JSON numbers are doubles here; a count up to 2^53 passes through exactly.
        o["frames"] = static_cast<double>(t.frames);
        o["snr_db"] = t.snrDb;
        array.append(o);
    }
    WriteStdout(QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString() + "\n");
}

} // namespace

int RunPeaks(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("The strongest tones of the analysed frame: frequency, level, amplitude and phase.");
    parser.addPositionalArgument("FILE", "sound file (WAVE, FLAC, MP3, Ogg, AAC, ...)");
    AddWindowOption(parser);
    AddPosOption(parser);
    AddChannelOption(parser);
    parser.addOption({"count", "How many tones, strongest first (default 1).", "N", "1"});
    parser.addOption({"json", "A JSON array instead of a table."});
    AddFrameSpanOptions(parser);
    // A value means the run ends here, with that value as the exit code.
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;
    if (!IsOneFile(parser.positionalArguments(), "peaks"))
        return kUsageError;
    const std::optional<FrameSpanOptions> options = ReadFrameSpanOptions(parser, "peaks", kAllFrameSpanFeatures);
    if (!options)
        return kUsageError;
    const std::optional<ChannelChoice> channel = ReadChannelOption(parser, "peaks");
    if (!channel)
        return kUsageError;
    // The IsAverage() branch further down is therefore entered without this switch having been
    // given.
    if (parser.isSet("average")) {
        PrintError("peaks: --average does not apply: each frame of a span is fitted");
        return kUsageError;
    }
    bool ok = false;
    const int count = parser.value("count").toInt(&ok);
    // toInt clears ok for text that is no integer or overflows an int. So 1 and 64 pass, while 0,
    // 65 and "abc" are refused.
    if (!ok || count < 1 || count > kMaxCount) {
        PrintError(QString("peaks: --count takes an integer from 1 to %1, not '%2'").arg(kMaxCount).arg(parser.value("count")));
        return kUsageError;
    }

    const QString path = parser.positionalArguments().front();
    const std::unique_ptr<SoundFileSource> source = OpenOrReport(path, *channel);
    // Nothing more is printed here for a null source; the run just ends with the file error.
    if (!source)
        return kFileError;
    const SignalFacts& facts = source->Facts();
    // Used by the span request alone; the single frame takes its settings from AnalysisRequestFor.
    const double quantum = analysis::SampleQuantum(facts);
    if (!options->IsPlainFrame()) {
        // The options can be held against the signal only now that its facts are known, so this
        // usage error comes after the file is opened.
        if (!CheckAgainstSignal(*options, facts, "peaks"))
            return kUsageError;
        const FrameSpanOptions::Samples span = options->AnalysedSamples(facts);
        // Options that are not a plain frame but not IsAverage() either have passed the check
        // above and fall through to the single-frame path.
        if (options->IsAverage()) {
            // Each frame fitted; each tone's median frequency and level and their spread.
            analysis::SpanTonesRequest request;
            request.start = span.start;
            // Two counts meet in this request: request.count is the number of samples in the span,
            // while the local count, from --count, becomes request.tones. With --count 3,
            // request.tones is 3 and request.count stays span.count.
            request.count = span.count;
            request.window = options->Window();
            request.overlap = options->overlap;
            request.channel = *channel;
            request.fullScale = analysis::SampleFullScale(facts);
            request.quantum = quantum;
            request.tones = count;
            WarnAboutSpanEdges(path, *source, *channel, span.start, span.count);
            const analysis::SpanTonesResult result = analysis::TonesOverSpan(*source, request);
            // A read error and a failure of the analysis itself are separate fields, and both must
            // be clear before result.tones is printed.
            if (result.error != SourceError::None) {
                PrintReadFailure(path, source->OsError());
                return kFileError;
            }
            if (result.failure != analysis::WorkError::None) {
                PrintFileError(path, result.failure == analysis::WorkError::OutOfMemory ? "not enough memory for the analysis"
                                                                                         : "the analysis failed");
                return kFileError;
            }
            if (parser.isSet("json"))
                PrintSpanJson(result);
            else
                PrintSpanTable(result);
            return kOk;
        }
    }
    // One frame, the plain one or a long one: the front door's tones, as the window's marks.
    const analysis::TonesResult found = analysis::TonesOf(*source, options->AnalysisRequestFor(facts, *channel), count);
    if (found.error != SourceError::None) {
        PrintReadFailure(path, source->OsError());
        return kFileError;
    }
    const std::vector<ToneEstimate>& tones = found.tones;

    // The factor from the analysis's amplitudes to the file's sample units; the span printers need
    // none, as they show no amplitude.
    const double units = analysis::FileSampleUnits(facts);
    if (parser.isSet("json"))
        PrintJson(tones, units);
    else
        PrintTable(tones, units);
    return kOk;
}

} // namespace cli
