/*
 * Parses the command line of the spectrogram command into SpectrogramOptions and checks what can
 * be judged without opening the sound file as audio. Values are stored as they pass, so after an
 * error the options are only partly filled and must not be used. The order matters in places: the
 * two numbers of --db-range are joined before parsing, and the kind of frequency axis is known
 * before its lower end is checked.
 */
#include "cli/SpectrogramOptions.h"

#include <QFileInfo>

#include "analysis/RealFft.h"
#include "cli/ChannelOption.h"
#include "cli/CliCommon.h"
#include "cli/PictureOutput.h"
#include "export/AllOrNothingWriter.h"

namespace cli {

namespace {

// Both limits are inclusive and hold for each side, for pictures and CSV alike.
constexpr int kMinSide = 16;
constexpr int kMaxSide = 16384;
constexpr QSize kDefaultSize(1024, 513);

} // namespace

std::optional<int> ReadSpectrogramOptions(const QStringList& rawArgs, SpectrogramOptions& options)
{
    bool incomplete = false;
    // QCommandLineParser gives an option one value, so the two numbers are first joined into a
    // single argument; the split at the space further down undoes this.
    const QStringList args = JoinTwoValues(rawArgs, "--db-range", incomplete);
    if (incomplete) {
        PrintError("spectrogram: --db-range takes two numbers, LO HI");
        return kUsageError;
    }
    QCommandLineParser parser;
    parser.setApplicationDescription("Draws the spectrogram of a sound file into a PNG, SVG or PDF, or writes its levels as CSV.");
    parser.addPositionalArgument("FILE", "sound file (WAVE, FLAC, MP3, Ogg, AAC, ...)");
    parser.addOption({{"o", "output"}, "Output file OUT; .png, .svg, .pdf or .csv.", "OUT"});
    parser.addOption({"size", "WxH, each 16..16384: the picture in pixels, or for CSV the time columns and the "
                              "frequency rows (default 1024x513).", "WxH"});
    parser.addOption({"window", "Window KIND (0..9 or a name; default hanning).", "KIND", "1"});
    AddFrameSpanOptions(parser, kWindowParameter);
    parser.addOption({"length", "Transform length N, even, 16..65536 (default: one bin per row).", "N"});
    parser.addOption({"from", "Start of the stretch, seconds (default 0).", "S"});
    parser.addOption({"to", "End of the stretch, seconds (default the end).", "S"});
    AddChannelOption(parser);
    parser.addOption({"db-range", "The colour scale, dB re a full-scale sine (default -120 0).", "LO HI"});
    parser.addOption({"freq-max", "Top of the frequency axis in Hz (default half the sample rate).", "HZ"});
    parser.addOption({"log-freq", "A logarithmic frequency axis (from 10 Hz unless --freq-min)."});
    parser.addOption({"freq-min", "Bottom of the frequency axis in Hz (default 0, or 10 on a log axis).", "HZ"});
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;

    const QStringList files = parser.positionalArguments();
    if (!IsOneFile(files, "spectrogram"))
        return kUsageError;
    if (!parser.isSet("output")) {
        PrintError("spectrogram: give the output file with -o OUT");
        return kUsageError;
    }
    options.file = files.front();
    const QString out = parser.value("output");
    options.out = out;
    // The suffix is compared in lower case, so "levels.CSV" counts too. CSV is not a picture
    // format and is therefore recognised apart from PictureFormatOf.
    options.csv = QFileInfo(out).suffix().toLower() == "csv";
    options.format = exporting::PictureFormatOf(out);
    if (!options.csv && !options.format) {
        PrintError("spectrogram: OUT must end in .png, .svg, .pdf or .csv, not '" + out + "'");
        return kUsageError;
    }
    // Also applies to CSV, where the width is the number of time columns and the height the number
    // of frequency rows.
    options.size = kDefaultSize;
    if (parser.isSet("size")) {
        const std::optional<QSize> parsed = ParseSize(parser.value("size"), kMinSide, kMaxSide);
        if (!parsed) {
            PrintError(QString("spectrogram: --size takes WxH, each %1..%2, not '").arg(kMinSide).arg(kMaxSide) +
                       parser.value("size") + "'");
            return kUsageError;
        }
        options.size = *parsed;
    }
    const std::optional<ChannelChoice> channel = ReadChannelOption(parser, "spectrogram");
    if (!channel)
        return kUsageError;
    options.channel = *channel;
    const std::optional<FrameSpanOptions> window =
        ReadFrameSpanOptions(parser, "spectrogram", kWindowParameter, true, false);
    if (!window)
        return kUsageError;
    options.window = *window;
    if (parser.isSet("length")) {
        bool ok = false;
        const int n = parser.value("length").toInt(&ok);
        // The bounds are inclusive and odd lengths are refused: 1000 passes, 1001 does not.
        // Without --length the field is left as it was.
        if (!ok || n < analysis::RealFft::kMinLength || n > kSpectrogramMaxLength || n % 2 != 0) {
            PrintError(QString("spectrogram: --length takes an even integer from %1 to %2, not '")
                           .arg(analysis::RealFft::kMinLength)
                           .arg(kSpectrogramMaxLength) +
                       parser.value("length") + "'");
            return kUsageError;
        }
        options.length = n;
    }
    // Must be set before the loop below, which reads it to decide whether --freq-min may be 0.
    options.logFrequency = parser.isSet("log-freq");
    // Each name is paired with the address of its field, so one loop parses and checks all four;
    // an option that is not given leaves its field alone.
    for (auto [name, value] : {std::pair{"from", &options.fromS}, std::pair{"to", &options.toS},
                               std::pair{"freq-max", &options.freqMaxHz}, std::pair{"freq-min", &options.freqMinHz}}) {
        if (!parser.isSet(name))
            continue;
        *value = ParseFiniteNumber(parser.value(name));
        // A logarithmic axis cannot start at 0, so --freq-min 0 is accepted on a linear axis and
        // refused with --log-freq. The top of the axis must be above 0 on either.
        const bool positive =
            QString(name) == "freq-max" || (QString(name) == "freq-min" && options.logFrequency);
        if (!*value || (positive ? !(**value > 0.0) : **value < 0.0)) {
            PrintError(QString("spectrogram: --%1 takes a %2 number of %3, not '%4'")
                           .arg(name, positive ? "positive" : "non-negative", positive ? "hertz" : "seconds",
                                parser.value(name)));
            return kUsageError;
        }
    }
    // Compared only when both are given; equal times are refused as well, since they leave an
    // empty stretch.
    if (options.fromS && options.toS && !(*options.fromS < *options.toS)) {
        PrintError("spectrogram: --from must come before --to");
        return kUsageError;
    }
    if (parser.isSet("db-range")) {
        const QStringList parts = parser.value("db-range").split(' ');
        // Anything but two parts leaves both values empty, so the single test below covers a wrong
        // count, a part that is no number, and a LO not below HI.
        const std::optional<double> lo = parts.size() == 2 ? ParseFiniteNumber(parts[0]) : std::nullopt;
        const std::optional<double> hi = parts.size() == 2 ? ParseFiniteNumber(parts[1]) : std::nullopt;
        if (!lo || !hi || !(*lo < *hi)) {
            PrintError("spectrogram: --db-range takes two numbers LO HI with LO below HI, not '" +
                       parser.value("db-range") + "'");
            return kUsageError;
        }
        options.lowDb = *lo;
        options.highDb = *hi;
    }
    // Compares the files themselves, so another spelling of the same path is caught too. It has to
    // happen before the caller writes to out.
    if (exporting::IsSameFile(FileNameBytes(options.file), FileNameBytes(out))) {
        PrintFileError(out, "is the input file; refusing to overwrite it");
        return kUsageError;
    }
    // No value means the options are complete and the command goes on; a value is the exit code to
    // end with.
    return std::nullopt;
}

} // namespace cli
