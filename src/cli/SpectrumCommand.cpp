#include <cstdio>

#include "analysis/SampleFullScale.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/FrameSpanOptions.h"
#include "cli/OpenSignal.h"
#include "cli/SpanAnalysis.h"
#include "export/AverageSpectrumCsv.h"
#include "export/SpectrumCsv.h"

namespace cli {

namespace {

// A frame of another length, at a sample, under a kind of long frames, or a span's average.
int PrintOneSidedSpectrum(const QString& path, const FrameSpanOptions& options)
{
    const std::unique_ptr<SignalSource> source = OpenSignalOrReport(path);
    if (!source)
        return kFileError;
    int exitCode = kOk;
    const std::optional<analysis::AveragedSpectrum> spectrum =
        AnalyseOrReport(*source, options, ChannelChoice{}, "spectrum", path, exitCode);
    if (!spectrum)
        return exitCode;
    const std::string csv = exporting::AverageSpectrumCsv(*spectrum, analysis::SampleFullScale(source->Facts()));
    std::fwrite(csv.data(), 1, csv.size(), stdout);
    return kOk;
}

} // namespace

int RunSpectrum(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("The 256 FFT bins of the analysed frame, as CSV.");
    parser.addPositionalArgument("FILE", "WAVE file");
    AddWindowOption(parser);
    AddPosOption(parser);
    AddFrameSpanOptions(parser);
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;
    if (parser.positionalArguments().size() != 1) {
        PrintError("spectrum: give exactly one FILE");
        return kUsageError;
    }
    const std::optional<FrameSpanOptions> options = ReadFrameSpanOptions(parser, "spectrum", kAllFrameSpanFeatures);
    if (!options)
        return kUsageError;
    if (!options->IsPlainFrame())
        return PrintOneSidedSpectrum(parser.positionalArguments().front(), *options);
    const FrameOptions frame{options->kind, options->pos};

    CSonalyxView view;
    if (!LoadOrReport(view, parser.positionalArguments().front()))
        return kFileError;
    frame.ApplyTo(view);
    const QByteArray csv = exporting::SpectrumCsv(view);
    std::fwrite(csv.constData(), 1, static_cast<size_t>(csv.size()), stdout);
    return kOk;
}

} // namespace cli
