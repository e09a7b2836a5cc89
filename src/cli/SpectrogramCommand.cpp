// sonalyx-cli spectrogram: the whole file (or a stretch of it) as a spectrogram picture
// (PNG, SVG, PDF) or its levels as CSV, read from the file in blocks.
#include <QFileInfo>
#include <QLocale>
#include <cmath>
#include <memory>
#include <new>

#include "analysis/LongAnalysis.h"
#include "analysis/RealFft.h"
#include "analysis/SpectrogramColumns.h"
#include "cli/ChannelOption.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/FrameSpanOptions.h"
#include "cli/PictureOutput.h"
#include "export/AllOrNothingWriter.h"
#include "export/SpectrogramCsv.h"
#include "gdi/CDC.h"
#include "plot/PlotAxes.h"
#include "plot/SpectrogramPicture.h"
#include "res/MessageTable.h"

namespace cli {

namespace {

constexpr int kMinSide = 16;
constexpr int kMaxSide = 16384;
constexpr int kMaxLength = 1 << 16;
constexpr QSize kDefaultSize(1024, 513);
// On paper the picture spans the A4 page's width inside half-inch margins.
constexpr int kPrinterDpi = 600;  // a PDF's page, as the picture export makes it
constexpr int kPageMargin = kPrinterDpi / 2;
constexpr int kPageWidth = 4961 - 2 * kPageMargin;

const char* SpectrogramErrorText(analysis::SpectrogramError e)
{
    switch (e) {
    case analysis::SpectrogramError::None: return "";
    case analysis::SpectrogramError::BadRequest: return "the spectrogram cannot be made with these settings";
    case analysis::SpectrogramError::NoSignal: return "holds no samples to analyse";
    case analysis::SpectrogramError::ReadError: return "cannot be read";
    case analysis::SpectrogramError::NoSuchChannel: return "has no such channel";
    case analysis::SpectrogramError::NoMemory: return "not enough memory for the spectrogram";
    case analysis::SpectrogramError::Cancelled: return "cancelled";
    }
    return "";
}

} // namespace

int RunSpectrogram(const QStringList& rawArgs)
{
    bool incomplete = false;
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
    if (files.size() != 1) {
        PrintError("spectrogram: give exactly one FILE");
        return kUsageError;
    }
    if (!parser.isSet("output")) {
        PrintError("spectrogram: give the output file with -o OUT");
        return kUsageError;
    }
    const QString out = parser.value("output");
    const bool csv = QFileInfo(out).suffix().toLower() == "csv";
    const std::optional<exporting::PictureFormat> format = exporting::PictureFormatOf(out);
    if (!csv && !format) {
        PrintError("spectrogram: OUT must end in .png, .svg, .pdf or .csv, not '" + out + "'");
        return kUsageError;
    }
    QSize size = kDefaultSize;
    if (parser.isSet("size")) {
        const std::optional<QSize> parsed = ParseSize(parser.value("size"), kMinSide, kMaxSide);
        if (!parsed) {
            PrintError(QString("spectrogram: --size takes WxH, each %1..%2, not '").arg(kMinSide).arg(kMaxSide) +
                       parser.value("size") + "'");
            return kUsageError;
        }
        size = *parsed;
    }
    const std::optional<ChannelChoice> channel = ReadChannelOption(parser, "spectrogram");
    if (!channel)
        return kUsageError;
    const std::optional<FrameSpanOptions> window =
        ReadFrameSpanOptions(parser, "spectrogram", kWindowParameter, true, false);
    if (!window)
        return kUsageError;
    std::optional<int> length;
    if (parser.isSet("length")) {
        bool ok = false;
        const int n = parser.value("length").toInt(&ok);
        if (!ok || n < analysis::RealFft::kMinLength || n > kMaxLength || n % 2 != 0) {
            PrintError(QString("spectrogram: --length takes an even integer from %1 to %2, not '")
                           .arg(analysis::RealFft::kMinLength)
                           .arg(kMaxLength) +
                       parser.value("length") + "'");
            return kUsageError;
        }
        length = n;
    }
    const bool logFrequency = parser.isSet("log-freq");
    std::optional<double> fromS, toS, freqMaxHz, freqMinHz;
    for (auto [name, value] : {std::pair{"from", &fromS}, std::pair{"to", &toS}, std::pair{"freq-max", &freqMaxHz},
                               std::pair{"freq-min", &freqMinHz}}) {
        if (!parser.isSet(name))
            continue;
        *value = ParseFiniteNumber(parser.value(name));
        const bool positive = QString(name) == "freq-max" || (QString(name) == "freq-min" && logFrequency);
        if (!*value || (positive ? !(**value > 0.0) : **value < 0.0)) {
            PrintError(QString("spectrogram: --%1 takes a %2 number of %3, not '%4'")
                           .arg(name, positive ? "positive" : "non-negative", positive ? "hertz" : "seconds",
                                parser.value(name)));
            return kUsageError;
        }
    }
    if (fromS && toS && !(*fromS < *toS)) {
        PrintError("spectrogram: --from must come before --to");
        return kUsageError;
    }
    double lowDb = -120.0;
    double highDb = 0.0;
    if (parser.isSet("db-range")) {
        const QStringList parts = parser.value("db-range").split(' ');
        const std::optional<double> lo = parts.size() == 2 ? ParseFiniteNumber(parts[0]) : std::nullopt;
        const std::optional<double> hi = parts.size() == 2 ? ParseFiniteNumber(parts[1]) : std::nullopt;
        if (!lo || !hi || !(*lo < *hi)) {
            PrintError("spectrogram: --db-range takes two numbers LO HI with LO below HI, not '" +
                       parser.value("db-range") + "'");
            return kUsageError;
        }
        lowDb = *lo;
        highDb = *hi;
    }
    if (exporting::IsSameFile(FileNameBytes(files.front()), FileNameBytes(out))) {
        PrintFileError(out, "is the input file; refusing to overwrite it");
        return kUsageError;
    }

    // A PCM WAVE is read in place a block at a time; another sound file is decoded.
    const std::unique_ptr<SoundFileSource> source = OpenOrReport(files.front(), *channel);
    if (!source)
        return kFileError;
    const SignalFacts& facts = source->Facts();

    analysis::SpectrogramRequest request;
    request.windowKind = window->kind;
    request.parameters = window->parameters;
    request.channel = *channel;
    // A time's sample as the frame and span options round it, within the signal.
    const auto frameAt = [&facts](double seconds) {
        return std::min(analysis::SampleAtSeconds(seconds, facts.sampleRateHz), facts.frames);
    };
    request.fromFrame = fromS ? frameAt(*fromS) : 0;
    request.toFrame = toS ? frameAt(*toS) : facts.frames;
    if (request.toFrame <= request.fromFrame) {
        PrintFileError(files.front(), "holds no samples between --from and --to");
        return kFileError;
    }
    const double topHz = freqMaxHz ? *freqMaxHz : facts.sampleRateHz / 2.0;
    // A log axis starts below the audible band, or three decades under a low top.
    const double lowHz = freqMinHz ? *freqMinHz
                         : logFrequency ? (topHz > PlotAxes::kLogFloorHz * 10.0 ? PlotAxes::kLogFloorHz : topHz / 1000.0)
                                        : 0.0;
    if (!(lowHz < topHz)) {
        PrintError(QString("spectrogram: --freq-min must lie below the top of the axis, %1 Hz").arg(topHz));
        return kUsageError;
    }
    const analysis::SpectrogramRowScale rowScale{topHz, lowHz, logFrequency};

    const SpectrogramPicture::Layout layout = SpectrogramPicture::LayoutFor(size.width(), size.height());
    const int columns = csv ? size.width() : static_cast<int>(layout.plot.right - layout.plot.left);
    const int rows = csv ? size.height() : static_cast<int>(layout.plot.bottom - layout.plot.top);
    request.columns = columns;
    request.fftLength = length ? *length : analysis::SpectrogramLengthForRows(rows, facts.sampleRateHz, topHz, kMaxLength);

    try {
        const analysis::SpectrogramResult result = analysis::ComputeSpectrogram(*source, request);
        if (result.error != analysis::SpectrogramError::None) {
            PrintFileError(files.front(), SpectrogramErrorText(result.error));
            return kFileError;
        }
        if (csv) {
            const QByteArray bytes = exporting::SpectrogramCsv(result.columns, rows, rowScale);
            const exporting::FileWriteResult written = exporting::WriteAllOrNothing(FileNameBytes(out), bytes);
            if (!written) {
                PrintFileError(out, QString::fromLocal8Bit(WriteFailureReason(written.error, MessageLanguage::English).c_str()));
                return kFileError;
            }
            return kOk;
        }
        SpectrogramPictureSettings settings;
        settings.width = size.width();
        settings.height = size.height();
        settings.lowDb = lowDb;
        settings.highDb = highDb;
        settings.topHz = topHz;
        settings.lowHz = lowHz;
        settings.logFrequency = logFrequency;
        settings.title = QFileInfo(files.front()).fileName().toStdString();
        PictureRequest picture;
        picture.out = out;
        picture.settings.format = *format;
        picture.settings.size = size;
        const analysis::SpectrogramColumns& levels = result.columns;
        return WritePicture(
            [&levels, &settings](CDC* pDC, bool printLayout) {
                if (printLayout) {
                    // The same picture scaled onto the page, its fonts and pens with it.
                    pDC->SetMapMode(MM_ANISOTROPIC);
                    pDC->SetWindowExt(settings.width, settings.height);
                    pDC->SetViewportOrg(kPageMargin, kPageMargin);
                    pDC->SetViewportExt(kPageWidth, static_cast<int>(std::lround(static_cast<double>(kPageWidth) *
                                                                                 settings.height / settings.width)));
                }
                SpectrogramPicture::Draw(*pDC, levels, settings);
            },
            picture);
    } catch (const std::bad_alloc&) {
        PrintFileError(out, "not enough memory for the spectrogram");
        return kFileError;
    }
}

} // namespace cli
