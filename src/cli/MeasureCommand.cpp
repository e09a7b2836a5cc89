// sonalyx-cli measure: THD, THD+N, SNR, SINAD, ENOB and SFDR of a frame or a span, or of
// the blocks of a span one after another (--track).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "analysis/DistortionMeasurement.h"
#include "analysis/SampleFullScale.h"
#include "analysis/SampleQuantum.h"
#include "analysis/ToneEstimator.h"
#include "analysis/AnalysisProducts.h"
#include "cli/ChannelOption.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/FrameSpanOptions.h"
#include "cli/SpanEdgeWarning.h"
#include "analysis/MeasurementBand.h"
#include "plot/MeasurementFigures.h"
#include "plot/NumberFormat.h"

namespace cli {

namespace {

// The upper limit of --harmonics, used both in the check and in its message.
constexpr int kMaxHarmonics = 100;

using Reference = MeasurementReference;

std::string Text(double value, int decimals) { return MeasurementText(value, decimals); }

// Fills the key up to width with spaces. A key as long as the width or longer still gets one
// space, so it never runs into its value: snr_db in 18 columns gets 12 spaces.
std::string Padded(const std::string& key, std::size_t width)
{
    return key + std::string(key.size() < width ? width - key.size() : 1, ' ');
}

// Takes its figures from MeasurementFigures, as JsonOf does, so a figure added there shows up in
// both outputs. The weighting line appears only when one was chosen, whereas JSON always names it.
void PrintTable(const analysis::DistortionReading& m, const std::optional<Reference>& ref, analysis::Weighting weighting)
{
    std::string out;
    for (const MeasurementFigure& f : MeasurementFigures(m, ref))
        out += Padded(f.key, 18) + MeasurementFigureText(f) + "\n";
    out += Padded("band_hz", 18) + MeasurementBandText(m) + "\n";
    if (weighting != analysis::Weighting::None)
        out += Padded("weighting", 18) + analysis::WeightingName(weighting) + "\n";
    out += "\n order   frequency_hz  level_dbc    snr_db\n";
    for (const analysis::HarmonicReading& h : m.harmonics) {
        const HarmonicTexts cells = HarmonicTextsOf(h);
        // The fields and the folded mark come to about 50 characters at their set widths; snprintf
        // would cut a longer line instead of overrunning the buffer.
        char line[128];
        std::snprintf(line, sizeof line, "%6d %14s %10s %9s%s\n", h.order, cells.frequencyHz.c_str(), cells.levelDbc.c_str(),
                      cells.snrDb.c_str(), h.folded ? "  folded" : "");
        out += line;
    }
    WriteStdout(out);
}

// Returns the object instead of printing it; PrintJson does the writing, for this and for a track.
QJsonObject JsonOf(const analysis::DistortionReading& m, const std::optional<Reference>& ref, analysis::Weighting weighting)
{
    // A figure that is not a number (no harmonic in the band: THD of minus infinity)
    // leaves its key out: JSON holds no null.
    QJsonObject o;
    for (const MeasurementFigure& f : MeasurementFigures(m, ref))
        if (std::isfinite(f.value))
            o[f.key] = f.value;
    o["band_hz"] = QJsonArray{m.bandLowHz, m.bandHighHz};
    o["noise_bandwidth_hz"] = m.noiseBandwidthHz;
    o["weighting"] = analysis::WeightingName(weighting);
    // Written only when true, here and for folded, so a missing key stands for false.
    if (m.noiseAtFloor)
        o["noise_at_floor"] = true;
    QJsonArray harmonics;
    for (const analysis::HarmonicReading& h : m.harmonics) {
        QJsonObject e;
        e["order"] = h.order;
        e["frequency_hz"] = h.frequencyHz;
        // Level and ratio are tested separately, since one can be a number when the other is not;
        // the order and the frequency stay in either case.
        if (std::isfinite(h.levelDbc))
            e["level_dbc"] = h.levelDbc;
        if (std::isfinite(h.snrDb))
            e["snr_db"] = h.snrDb;
        if (h.folded)
            e["folded"] = true;
        harmonics.append(e);
    }
    o["harmonics"] = harmonics;
    return o;
}

void PrintJson(const QJsonObject& o)
{
    WriteStdout(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString() + "\n");
}

// Why a measurement failed, for a track's row or the command's message.
QString Reason(analysis::DistortionError error, bool isFrame, bool nearFundamental)
{
    // Two texts depend on the caller: isFrame selects the advice to lengthen the frame or to
    // measure a longer span, and nearFundamental says whether the search was tied to
    // --fundamental. The switch has no default, so a compiler can warn about an error value that
    // has no text.
    switch (error) {
    case analysis::DistortionError::None:
        return {};
    case analysis::DistortionError::ReadError:
        return "read error";
    case analysis::DistortionError::TooShort:
        return "too few samples to measure";
    case analysis::DistortionError::NoFundamental:
        return nearFundamental ? "no tone stands out of the noise near --fundamental" : "no tone stands out of the noise";
    case analysis::DistortionError::BadBand:
        return "--band holds no frequency between DC and half the sampling rate";
    case analysis::DistortionError::ShorterThanPeriod:
        return isFrame ? "the frame is shorter than a period of its fundamental: lengthen it with --length, or measure a span with --whole"
                       : "the span is shorter than a period of its fundamental: measure a longer one";
    case analysis::DistortionError::NotSteady:
        return "the strongest tone holds less than a tenth of the power: no steady tone to measure (a sweep, speech or music?); "
               "name one with --fundamental";
    case analysis::DistortionError::OutOfMemory:
        return "not enough memory for the analysis";
    case analysis::DistortionError::Failed:
        return "the analysis failed";
    }
    return {};
}

// The figures of a track, in the order of its columns.
struct TrackColumn {
    const char* key;
    int decimals;
    // A plain function pointer, which the lambdas in kTrackColumns convert to because they capture
    // nothing.
    double (*of)(const analysis::DistortionReading&);
};

// Drives the table header, the rows, the JSON keys and the summaries in PrintTrack, which match a
// column to its values by index. A new entry here extends them all, and reordering entries
// reorders the printed columns.
const TrackColumn kTrackColumns[] = {
    {"fundamental_hz", 4, [](const analysis::DistortionReading& m) { return m.fundamentalHz; }},
    {"fundamental_dbfs", 4, [](const analysis::DistortionReading& m) { return m.fundamentalDbfs; }},
    {"thd_db", 3, [](const analysis::DistortionReading& m) { return m.thdDb; }},
    {"thd_n_db", 3, [](const analysis::DistortionReading& m) { return m.thdNDb; }},
    {"snr_db", 3, [](const analysis::DistortionReading& m) { return m.snrDb; }},
};

// When any is false there was no finite value, and the three zeros are placeholders that must not
// be printed as results.
struct Summary {
    double mean = 0.0, median = 0.0, spread = 0.0;
    bool any = false;
};

// Takes the values by copy because it filters and sorts them. For 1, 2, 4 and 9 the mean is 4, the
// median 3 and the spread 8.
Summary Summarise(std::vector<double> values)
{
    Summary s;
    // Has to come before the sort: a NaN breaks the ordering that std::sort relies on, and an
    // infinity would spoil the mean and the spread.
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }), values.end());
    if (values.empty())
        return s;
    s.any = true;
    std::sort(values.begin(), values.end());
    double sum = 0.0;
    for (double v : values)
        sum += v;
    s.mean = sum / static_cast<double>(values.size());
    const std::size_t n = values.size();
    // An odd count takes the middle value, an even one the average of the two in the middle; n is
    // at least 1 here.
    s.median = n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    s.spread = values.back() - values.front();
    return s;
}

// Gathers the values of each column over the blocks that succeeded, summarises them, then writes
// JSON or a table. The text of fundamentalNote is never printed: being non-empty is what selects
// the wording about --fundamental.
void PrintTrack(const std::vector<analysis::DistortionTrackRow>& rows, double rateHz, bool json, const QString& fundamentalNote)
{
    std::vector<std::vector<double>> columns(std::size(kTrackColumns));
    // Failed blocks hold no valid reading, so they stay out of the summaries, yet each still gets
    // its own row with a reason.
    for (const auto& row : rows)
        if (row.result.error == analysis::DistortionError::None)
            for (std::size_t c = 0; c < std::size(kTrackColumns); ++c)
                columns[c].push_back(kTrackColumns[c].of(row.result.reading));
    std::vector<Summary> summaries;
    for (const auto& values : columns)
        summaries.push_back(Summarise(values));
    if (json) {
        QJsonArray list;
        for (const auto& row : rows) {
            QJsonObject o;
            // Sample positions become seconds: a block starting at sample 96000 at 48000 Hz has
            // time_s 2.
            o["time_s"] = static_cast<double>(row.start) / rateHz;
            o["duration_s"] = static_cast<double>(row.count) / rateHz;
            if (row.result.error != analysis::DistortionError::None) {
                // Passes false for isFrame because a block is treated as a span, so the advice
                // about --length does not appear.
                o["error"] = Reason(row.result.error, false, !fundamentalNote.isEmpty());
            } else {
                for (const TrackColumn& c : kTrackColumns) {
                    const double v = c.of(row.result.reading);
                    if (std::isfinite(v))
                        o[c.key] = v;
                }
                if (row.result.reading.noiseAtFloor)
                    o["noise_at_floor"] = true;
            }
            list.append(o);
        }
        QJsonObject out;
        out["blocks"] = list;
        // The band is taken from the first block to stand for the track; if that block failed, or
        // there are no rows, the key is left out.
        if (!rows.empty() && rows.front().result.error == analysis::DistortionError::None)
            out["band_hz"] = QJsonArray{rows.front().result.reading.bandLowHz, rows.front().result.reading.bandHighHz};
        for (const char* name : {"mean", "median", "spread"}) {
            QJsonObject s;
            for (std::size_t c = 0; c < std::size(kTrackColumns); ++c) {
                // A column without a finite value in any block is skipped, so a summary object can
                // have fewer keys than there are columns, or none.
                if (!summaries[c].any)
                    continue;
                const Summary& m = summaries[c];
                // Tells the names apart by their letters: mean has e then a, median has e then d,
                // and spread has p in second place. Renaming one means changing this test and its
                // twin in the table below.
                s[kTrackColumns[c].key] = name[1] == 'e' && name[2] == 'a' ? m.mean : name[1] == 'e' ? m.median : m.spread;
            }
            out[name] = s;
        }
        PrintJson(out);
        return;
    }
    std::string out;
    char cell[64];
    std::snprintf(cell, sizeof cell, "%10s", "time_s");
    out += cell;
    for (const TrackColumn& c : kTrackColumns) {
        // The longest key, fundamental_dbfs, has 16 characters, so a width of 17 keeps the columns
        // aligned. Rows and summaries use the same width.
        std::snprintf(cell, sizeof cell, " %17s", c.key);
        out += cell;
    }
    out += "\n";
    for (const auto& row : rows) {
        std::snprintf(cell, sizeof cell, "%10s", FormatFixed(static_cast<double>(row.start) / rateHz, 0, 3).c_str());
        out += cell;
        if (row.result.error != analysis::DistortionError::None) {
            // The reason takes the place of the figures, and the row ends there.
            out += "  " + Reason(row.result.error, false, !fundamentalNote.isEmpty()).toStdString() + "\n";
            continue;
        }
        for (const TrackColumn& c : kTrackColumns) {
            std::snprintf(cell, sizeof cell, " %17s", Text(c.of(row.result.reading), c.decimals).c_str());
            out += cell;
        }
        out += "\n";
    }
    out += "\n";
    for (const char* name : {"mean", "median", "spread"}) {
        std::snprintf(cell, sizeof cell, "%10s", name);
        out += cell;
        for (std::size_t c = 0; c < std::size(kTrackColumns); ++c) {
            const Summary& m = summaries[c];
            const double v = name[1] == 'e' && name[2] == 'a' ? m.mean : name[1] == 'e' ? m.median : m.spread;
            // A dash marks a column that had nothing to summarise.
            std::snprintf(cell, sizeof cell, " %17s", m.any ? Text(v, kTrackColumns[c].decimals).c_str() : "-");
            out += cell;
        }
        out += "\n";
    }
    WriteStdout(out);
}

// LEVELdBFS=VALUE[V|mV|dBV|dBu], e.g. 0dBFS=1.228V: the rms voltage (or level) of a sine at LEVEL dBFS.
std::optional<Reference> ParseReference(const QString& text)
{
    // Being static, the expression is built once. Its number parts are loose and would let 1.2.3
    // through, so ParseFiniteNumber makes the final decision. In 0dBFS=1.228V the captures are 0,
    // 1.228 and V.
    static const QRegularExpression form(
        R"(^\s*([-+]?[0-9.eE+-]+)\s*dBFS\s*=\s*([-+]?[0-9.eE+-]+)\s*(V|mV|dBV|dBu)\s*$)", QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<double> dbfs = ParseFiniteNumber(match.captured(1));
    const std::optional<double> value = ParseFiniteNumber(match.captured(2));
    if (!dbfs || !value)
        return std::nullopt;
    // The match ignores case, so the unit is lowered before comparing. The last branch can only be
    // dBu, as the pattern admits just four units.
    const QString unit = match.captured(3).toLower();
    const ReferenceUnit as = unit == "v" ? ReferenceUnit::Volt : unit == "mv" ? ReferenceUnit::Millivolt
                             : unit == "dbv"                ? ReferenceUnit::Dbv
                                                            : ReferenceUnit::Dbu;
    return ReferenceOf(*dbfs, *value, as);
}

// --band full stays one value for the parser (which joins two values after --band).
QStringList BandFullAsOne(const QStringList& args)
{
    QStringList out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // The bound test covers a --band at the very end of the line, which is passed on
        // unchanged. Only the exact lower-case word full is recognised.
        if (args.at(i) == "--band" && i + 1 < args.size() && args.at(i + 1) == "full") {
            out << "--band=full";
            // Skips the word just merged; otherwise full would remain in the list as a second
            // positional argument.
            ++i;
        } else {
            out << args.at(i);
        }
    }
    return out;
}

} // namespace

// Checks every option before opening the file, then fills one DistortionRequest from the options
// and the signal's facts. From there a track measures block by block and returns early, while a
// frame or span goes through DistortionOf.
int RunMeasure(const QStringList& rawArgs)
{
    bool badBand = false;
    // BandFullAsOne must run first: the joining step takes two arguments after --band and would
    // otherwise pair full with whatever follows it, such as the file name.
    const QStringList args = JoinTwoValues(BandFullAsOne(rawArgs), "--band", badBand);
    if (badBand) {
        PrintError("measure: --band takes two frequencies, LO HI, or full");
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
    parser.addOption({"aliased", "Also the harmonics above half the rate, where they fold back."});
    parser.addOption({"band", "The band of THD, THD+N, SNR and the harmonics, LO HI in Hz, or full: DC to half the rate "
                              "(default 20 20000, limited by half the rate).",
                      "LO HI"});
    parser.addOption({"weighting", "The weighting of the harmonics and the noise: a (IEC 61672), ccir468 (ITU-R BS.468's curve, read by rms: ccir468-rms) or none (default).",
                      "W", "none"});
    parser.addOption({"reference", "The voltage of a level, e.g. 0dBFS=1.228V (or mV, dBV, dBu): adds dBV and dBu figures.", "LEVEL"});
    parser.addOption({"track", "Measure the span in blocks of SECONDS, one row each, then their mean, median and spread.", "SECONDS"});
    parser.addOption({"json", "A JSON object instead of a table."});
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;
    if (!IsOneFile(parser.positionalArguments(), "measure"))
        return kUsageError;
    const std::optional<FrameSpanOptions> options = ReadFrameSpanOptions(parser, "measure", kAllFrameSpanFeatures);
    if (!options)
        return kUsageError;
    const std::optional<ChannelChoice> channel = ReadChannelOption(parser, "measure");
    if (!channel)
        return kUsageError;
    // AddFrameSpanOptions registers both options along with the span, and ReadFrameSpanOptions
    // accepts them, so this command has to refuse them itself. It tests isSet because both have
    // defaults and always return a value.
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
        // Left unset, it means the strongest tone is taken; whether it is set also decides the
        // wording of a later failure.
        request.fundamentalHz = hz;
    }
    bool ok = false;
    // Without the option the registered default 10 is parsed here. Text that is no integer clears
    // ok and gives 0.
    request.harmonics = parser.value("harmonics").toInt(&ok);
    if (!ok || request.harmonics < 1 || request.harmonics > kMaxHarmonics) {
        PrintError(QString("measure: --harmonics takes an integer from 1 to %1, not '%2'").arg(kMaxHarmonics).arg(parser.value("harmonics")));
        return kUsageError;
    }
    request.aliased = parser.isSet("aliased");
    analysis::MeasurementBand band;
    if (parser.isSet("band")) {
        if (parser.value("band") == "full") {
            band.kind = analysis::MeasurementBand::Kind::Full;
        } else {
            const QStringList parts = parser.value("band").split(' ');
            // The joined value holds both numbers with one space between them: 20 20000 splits
            // into 20 and 20000. A different number of parts leaves both unset and ends in the
            // error below.
            const std::optional<double> lo = parts.size() == 2 ? ParseFiniteNumber(parts[0]) : std::nullopt;
            const std::optional<double> hi = parts.size() == 2 ? ParseFiniteNumber(parts[1]) : std::nullopt;
            // The band is assigned only from two parsed numbers; IsValid then judges their order
            // and sign, so text, a missing number and a reversed pair share one message.
            if (lo && hi)
                band = {analysis::MeasurementBand::Kind::Given, *lo, *hi};
            if (!lo || !hi || !band.IsValid()) {
                PrintError(QString("measure: --band takes LO HI in Hz, 0 <= LO < HI, or full, not '%1'").arg(parser.value("band")));
                return kUsageError;
            }
        }
    }
    // The name is lowered first, so upper case is accepted as well. An absent option gives its
    // default, none.
    const std::optional<analysis::Weighting> weighting = analysis::WeightingFromName(parser.value("weighting").toLower().toStdString());
    if (!weighting) {
        PrintError(QString("measure: --weighting takes a, ccir468 (ccir468-rms) or none, not '%1'").arg(parser.value("weighting")));
        return kUsageError;
    }
    request.weighting = *weighting;
    std::optional<Reference> reference;
    if (parser.isSet("reference")) {
        reference = ParseReference(parser.value("reference"));
        if (!reference) {
            PrintError(QString("measure: --reference takes a level and its voltage, such as 0dBFS=1.228V, not '%1'")
                           .arg(parser.value("reference")));
            return kUsageError;
        }
    }
    std::optional<double> trackSeconds;
    if (parser.isSet("track")) {
        trackSeconds = ParseFiniteNumber(parser.value("track"));
        // An unparsable value and a length of zero or less are both refused, so the block
        // arithmetic below starts from a positive number.
        if (!trackSeconds || !(*trackSeconds > 0.0)) {
            PrintError(QString("measure: --track takes a block length in seconds above 0, not '%1'").arg(parser.value("track")));
            return kUsageError;
        }
    }

    const QString path = parser.positionalArguments().front();
    const std::unique_ptr<SoundFileSource> source = OpenOrReport(path, *channel);
    if (!source)
        return kFileError;
    const SignalFacts& facts = source->Facts();
    // Has to wait for the facts of the opened file, yet a misplaced frame or an empty span still
    // counts as a usage error, since the options caused it.
    if (!CheckAgainstSignal(*options, facts, "measure"))
        return kUsageError;
    FrameSpanOptions::Samples samples = options->AnalysedSamples(facts);
    if (trackSeconds && !options->IsAverage())
        samples = {0, facts.frames};  // a track runs over the whole file unless a span is named
    request.start = samples.start;
    request.count = samples.count;
    request.channel = *channel;
    // Only a single frame gets a window table from the options; for a span or a track the
    // request's window stays as it was initialised.
    if (!options->IsAverage() && !trackSeconds)
        request.window = options->Window();
    request.fullScale = analysis::SampleFullScale(facts);
    request.quantum = analysis::SampleQuantum(facts);
    // Comes after opening because the band's upper end depends on the sampling rate.
    analysis::ApplyMeasurementBand(band, facts.sampleRateHz, request);

    if (trackSeconds) {
        // A block longer than the span is the span.
        const double wanted = std::min(*trackSeconds * facts.sampleRateHz, static_cast<double>(std::max<std::int64_t>(request.count, 1)));
        // The span's length caps the value while it is still a double, so a huge --track cannot
        // overflow the conversion. Half a second at 44100 Hz gives 22050 samples, but 10000 in a
        // span of 10000.
        const auto block = static_cast<std::int64_t>(std::llround(wanted));
        // Because of that cap, a span that is itself too short is also refused here, however long
        // the requested blocks are.
        if (block < ToneEstimator::kMinLength) {
            PrintError("measure: --track blocks hold too few samples to measure");
            return kUsageError;
        }
        const std::vector<analysis::DistortionTrackRow> rows = analysis::MeasureDistortionTrack(*source, request, block);
        // A read error in one block ends the command without printing a track. Other errors
        // concern a single block and become its row.
        for (const auto& row : rows)
            if (row.result.error == analysis::DistortionError::ReadError) {
                // When the source kept no system error, EIO stands in, so the message does not end
                // in a text for success.
                PrintFileError(path, QString("read error: ") + std::strerror(source->OsError() != 0 ? source->OsError() : EIO));
                return kFileError;
            }
        // The word near is only a non-empty marker, as PrintTrack tests it for emptiness.
        PrintTrack(rows, facts.sampleRateHz, parser.isSet("json"), request.fundamentalHz ? "near" : "");
        return kOk;
    }

    // Gives a warning and carries on: nothing is returned here, and the measurement follows in
    // either case.
    if (options->IsAverage())
        WarnAboutSpanEdges(path, *source, *channel, request.start, request.count);
    // The frame or span, window, full scale and rounding step as the front door takes them for the window too.
    analysis::AnalysisRequest asked = options->AnalysisRequestFor(facts, *channel);
    // DistortionOf sees asked and not request, so a measurement choice stored in request takes
    // effect on this path only through this copy.
    analysis::CopyMeasurementChoices(request, asked);
    const analysis::DistortionResult result = analysis::DistortionOf(*source, asked);
    switch (result.error) {
    case analysis::DistortionError::None:
        break;
    case analysis::DistortionError::ReadError:
        PrintReadFailure(path, source->OsError());
        return kFileError;
    case analysis::DistortionError::TooShort:
        PrintError("measure: " + path + ": too few samples to measure");
        return kFileError;
    // The one failure here that returns a usage error, because the band came from the options. Its
    // text depends on neither flag, so both are passed as false.
    case analysis::DistortionError::BadBand:
        PrintError("measure: " + Reason(result.error, false, false));
        return kUsageError;
    case analysis::DistortionError::OutOfMemory:
        PrintFileError(path, "not enough memory for the analysis");
        return kFileError;
    case analysis::DistortionError::Failed:
        PrintFileError(path, "the analysis failed");
        return kFileError;
    // Reached by NoFundamental, ShorterThanPeriod and NotSteady, whose wording does or may depend
    // on the kind of measurement or on --fundamental.
    default:
        PrintError("measure: " + Reason(result.error, !options->IsAverage(), request.fundamentalHz.has_value()));
        return kFileError;
    }
    if (parser.isSet("json"))
        PrintJson(JsonOf(result.reading, reference, request.weighting));
    else
        PrintTable(result.reading, reference, request.weighting);
    return kOk;
}

} // namespace cli
