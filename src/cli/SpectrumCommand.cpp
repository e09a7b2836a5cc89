#include <cstdio>

#include "analysis/SampleFullScale.h"
#include "analysis/Spectrum.h"
#include "analysis/WindowTable.h"
#include "cli/ChannelOption.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/FrameSpanOptions.h"
#include "cli/SpanAnalysis.h"
#include "export/AverageSpectrumCsv.h"
#include "export/SpectrumCsv.h"

namespace cli {

namespace {

// A frame of another length, at a sample, under a kind of long frames, or a span's average.
int PrintOneSidedSpectrum(const QString& path, const SignalSource& source, const FrameSpanOptions& options,
                          const ChannelChoice& channel)
{
    int exitCode = kOk;
    const std::optional<analysis::AveragedSpectrum> spectrum =
        AnalyseOrReport(source, options, channel, "spectrum", path, exitCode);
    if (!spectrum)
        return exitCode;
    // Part by part: a 2^20-point table is 30 MB, formatted on the cores.
    for (const std::string& part : exporting::AverageSpectrumCsvParts(*spectrum, analysis::SampleFullScale(source.Facts())))
        WriteStdout(part);
    return kOk;
}

} // namespace

int RunSpectrum(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("The 256 FFT bins of the analysed frame, as CSV.");
    parser.addPositionalArgument("FILE", "sound file (WAVE, FLAC, MP3, Ogg, AAC, ...)");
    AddWindowOption(parser);
    AddPosOption(parser);
    AddFrameSpanOptions(parser);
    AddChannelOption(parser);
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;
    if (parser.positionalArguments().size() != 1) {
        PrintError("spectrum: give exactly one FILE");
        return kUsageError;
    }
    const std::optional<FrameSpanOptions> options = ReadFrameSpanOptions(parser, "spectrum", kAllFrameSpanFeatures);
    if (!options)
        return kUsageError;
    const std::optional<ChannelChoice> channel = ReadChannelOption(parser, "spectrum");
    if (!channel)
        return kUsageError;

    // The header and the frames analysed: any file size answers at once.
    const QString path = parser.positionalArguments().front();
    const std::unique_ptr<SoundFileSource> source = OpenOrReport(path, *channel);
    if (!source)
        return kFileError;
    if (!options->IsPlainFrame())
        return PrintOneSidedSpectrum(path, *source, *options, *channel);
    const std::optional<analysis::Frame> samples = ReadFrameOrReport(path, *source, options->pos, *channel);
    if (!samples)
        return kFileError;
    const QByteArray csv = exporting::SpectrumCsv(
        analysis::SpectrumOf(*samples, analysis::MakeWindowTable(WindowKind::Normal(options->kind), CSonalyxView::kFftLength)));
    WriteStdout(csv.toStdString());
    return kOk;
}

} // namespace cli
