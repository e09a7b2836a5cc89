// sonalyx-cli imd: the intermodulation distortion of a two-tone test signal.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "analysis/IntermodDistortion.h"
#include "analysis/SampleFullScale.h"
#include "analysis/SampleQuantum.h"
#include "cli/ChannelOption.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "plot/NumberFormat.h"

namespace cli {

namespace {

// The frame read: the middle of the file, a power of two up to this many samples.
constexpr std::int64_t kMaxFrame = 1 << 17;

// Compares against the names that ImdStandardName gives, ignoring case, so the option accepts the
// same words that the output prints. A new standard must be added to this list before it can be
// chosen; unknown text gives nullopt, which RunImd reports as a usage error.
std::optional<analysis::ImdStandard> ParseStandard(const QString& text)
{
    for (const analysis::ImdStandard s : {analysis::ImdStandard::kSmpte, analysis::ImdStandard::kCcif, analysis::ImdStandard::kDfd})
        if (text.compare(analysis::ImdStandardName(s), Qt::CaseInsensitive) == 0)
            return s;
    return std::nullopt;
}

// The switch has no default, so a compiler that warns about unhandled enum values can point here
// when one is added. The empty string is the fallback for a value outside the list.
const char* Title(analysis::ImdStandard s)
{
    switch (s) {
    case analysis::ImdStandard::kSmpte:
        return "SMPTE RP120 / DIN 45403 modulation distortion: f2 +- n f1 (n = 1..3) against f2";
    case analysis::ImdStandard::kCcif:
        return "CCIF twin-tone: the difference tone f2 - f1 against f2";
    case analysis::ImdStandard::kDfd:
        return "IEC 60268-3 difference-frequency distortion: f2 - f1, 2f1 - f2, 2f2 - f1 against f1 + f2";
    }
    return "";
}

// For amplitude ratios: 0.01 gives -40 dB. A ratio of 0 gives minus infinity, which Text prints as
// -inf and which PrintJson keeps out by testing the ratio first.
double Db(double ratio) { return 20.0 * std::log10(ratio); }

// Infinities are spelled out here, so FormatFixed gets finite numbers only.
std::string Text(double value, int decimals)
{
    return std::isfinite(value) ? FormatFixed(value, 0, decimals) : (value > 0 ? "inf" : "-inf");
}

// Builds the whole table in one string and writes it once. The factor units converts amplitudes to
// the sample units of the file; levels in dBFS and ratios do not depend on it.
void PrintTable(analysis::ImdStandard standard, const analysis::ImdResult& r, double units)
{
    std::string out = std::string("standard      ") + analysis::ImdStandardName(standard) + " (" + Title(standard) + ")\n";
    // One buffer serves the header, the rows and the order lines. The row widths with their
    // separators add up to 68 characters, and snprintf cuts anything longer than the buffer.
    char line[160];
    std::snprintf(line, sizeof line, "\n%-8s %5s %14s %11s %16s %8s\n", "name", "order", "frequency_hz", "level_dbfs", "amplitude",
                  "counted");
    out += line;
    const auto row = [&](const analysis::ImdComponent& c) {
        // A component that was not counted keeps its name, order and frequency but shows dashes
        // for level and amplitude, so the reader sees that it was left out.
        std::snprintf(line, sizeof line, "%-8s %5d %14s %11s %16s %8s\n", c.name.c_str(), c.order, Text(c.frequencyHz, 4).c_str(),
                      c.counted ? Text(c.levelDbfs, 3).c_str() : "-", c.counted ? Text(c.amplitude * units, 6).c_str() : "-",
                      c.counted ? "yes" : "no");
        out += line;
    };
    std::for_each(r.tones.begin(), r.tones.end(), row);
    std::for_each(r.products.begin(), r.products.end(), row);
    out += "\n";
    for (const analysis::ImdOrder& o : r.orders) {
        // Each order gives two lines from one ratio: 0.001 prints as -60.000 dB and 0.100000
        // percent.
        std::snprintf(line, sizeof line, "d%d_db        %s\nd%d_percent   %s\n", o.order, Text(Db(o.ratio), 3).c_str(), o.order,
                      Text(100.0 * o.ratio, 6).c_str());
        out += line;
    }
    out += "imd_db        " + Text(Db(r.ratio), 3) + "\nimd_percent   " + Text(100.0 * r.ratio, 6) + "\n";
    WriteStdout(out);
}

// Same content as PrintTable, but a value without a finite number loses its key. Readers of the
// output must therefore expect level_dbfs, amplitude, db and imd_db to be absent at times.
void PrintJson(analysis::ImdStandard standard, const analysis::ImdResult& r, double units)
{
    const auto component = [&](const analysis::ImdComponent& c) {
        QJsonObject o;
        o["name"] = QString::fromStdString(c.name);
        o["order"] = c.order;
        o["frequency_hz"] = c.frequencyHz;
        o["counted"] = c.counted;
        if (c.counted && c.amplitude > 0.0) {  // JSON holds no infinity: a product of nothing has no level
            o["level_dbfs"] = c.levelDbfs;
            o["amplitude"] = c.amplitude * units;
        }
        return o;
    };
    QJsonArray tones, products, orders;
    for (const analysis::ImdComponent& c : r.tones)
        tones.append(component(c));
    for (const analysis::ImdComponent& c : r.products)
        products.append(component(c));
    for (const analysis::ImdOrder& o : r.orders) {
        QJsonObject j;
        j["order"] = o.order;
        // A ratio of 0 still reports percent as 0, while its level in dB would be minus infinity
        // and is left out.
        if (o.ratio > 0.0)
            j["db"] = Db(o.ratio);
        j["percent"] = 100.0 * o.ratio;
        orders.append(j);
    }
    QJsonObject o;
    o["standard"] = analysis::ImdStandardName(standard);
    o["tones"] = tones;
    o["products"] = products;
    o["orders"] = orders;
    if (r.ratio > 0.0)
        o["imd_db"] = Db(r.ratio);
    o["imd_percent"] = 100.0 * r.ratio;
    WriteStdout(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString() + "\n");
}

} // namespace

// Checks the arguments before it opens the file, so a bad option returns kUsageError without any
// reading. Failures to open, read or measure return kFileError.
int RunImd(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("The intermodulation distortion of a two-tone test signal: the tones found, the products "
                                     "counted and the figure in dB and %.");
    parser.addPositionalArgument("FILE", "sound file (WAVE, FLAC, MP3, Ogg, AAC, ...)");
    parser.addOption({"standard", "smpte (60 Hz + 7 kHz, 4:1), ccif (19 + 20 kHz) or dfd (IEC 60268-3 difference "
                                  "frequency; default smpte).",
                      "STANDARD", "smpte"});
    AddChannelOption(parser);
    parser.addOption({"json", "A JSON object instead of a table."});
    // A value here means that the command line has already settled the outcome, and it is the exit
    // code to return.
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;
    if (!IsOneFile(parser.positionalArguments(), "imd"))
        return kUsageError;
    const std::optional<analysis::ImdStandard> standard = ParseStandard(parser.value("standard"));
    if (!standard) {
        PrintError("imd: --standard takes smpte, ccif or dfd, not '" + parser.value("standard") + "'");
        return kUsageError;
    }
    const std::optional<ChannelChoice> channel = ReadChannelOption(parser, "imd");
    if (!channel)
        return kUsageError;

    const QString path = parser.positionalArguments().front();
    const std::unique_ptr<SoundFileSource> source = OpenOrReport(path, *channel);
    if (!source)
        return kFileError;
    const SignalFacts& facts = source->Facts();
    // Doubling stops at the largest power of two that fits both the file and kMaxFrame: 100000
    // frames give 65536 and 200000 give 131072. An empty file leaves the length at 1, and the
    // start below then comes to 0, because integer division rounds -1 / 2 towards zero.
    std::int64_t length = 1;
    while (length * 2 <= std::min<std::int64_t>(facts.frames, kMaxFrame))
        length *= 2;
    // Centres the frame: 100000 frames with a length of 65536 start at sample 17232. The cast to
    // int loses nothing, as the length never exceeds kMaxFrame.
    std::optional<analysis::Frame> frame =
        ReadFrameAtOrReport(path, *source, (facts.frames - length) / 2, static_cast<int>(length), *channel);
    if (!frame)
        return kFileError;
    // Must be set before the measurement, since MeasureImd is handed the full scale through the
    // frame and not as an argument.
    frame->fullScale = analysis::SampleFullScale(facts);
    const analysis::ImdResult result = analysis::MeasureImd(*frame, *standard, analysis::SampleQuantum(facts));
    // Each error prints its own message and returns, so the result is printed after kNone alone.
    switch (result.error) {
    case analysis::ImdError::kNone:
        break;
    case analysis::ImdError::kTooShort:
        PrintFileError(path, "too few samples to measure");
        return kFileError;
    case analysis::ImdError::kNoTwoTones:
        PrintFileError(path, "no two tones stand out of the noise");
        return kFileError;
    case analysis::ImdError::kUnresolved:
        PrintFileError(path, "the file is too short to tell the products from the tones");
        return kFileError;
    case analysis::ImdError::kTonesTooClose:
        PrintFileError(path, QString("the two tones are too close for the %1 products").arg(analysis::ImdStandardName(*standard)));
        return kFileError;
    }
    // Only the printed amplitudes use this factor; the measurement is already finished.
    const double units = analysis::FileSampleUnits(facts);
    if (parser.isSet("json"))
        PrintJson(*standard, result, units);
    else
        PrintTable(*standard, result, units);
    return kOk;
}

} // namespace cli
