#include <cstdio>

#include "cli/ChannelOption.h"
#include "analysis/Spectrum.h"
#include "analysis/WindowTable.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "export/SpectrumCsv.h"

namespace cli {

int RunSpectrum(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("The 256 FFT bins of the analysed frame, as CSV.");
    parser.addPositionalArgument("FILE", "sound file (WAVE, FLAC, MP3, Ogg, AAC, ...)");
    AddWindowOption(parser);
    AddPosOption(parser);
    AddChannelOption(parser);
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;
    if (parser.positionalArguments().size() != 1) {
        PrintError("spectrum: give exactly one FILE");
        return kUsageError;
    }
    const std::optional<FrameOptions> frame = ReadFrameOptions(parser, "spectrum");
    if (!frame)
        return kUsageError;
    const std::optional<ChannelChoice> channel = ReadChannelOption(parser, "spectrum");
    if (!channel)
        return kUsageError;

    // The header and the one frame analysed: any file size answers at once.
    const QString path = parser.positionalArguments().front();
    const std::unique_ptr<SoundFileSource> source = OpenOrReport(path, *channel);
    if (!source)
        return kFileError;
    const std::optional<analysis::Frame> samples = ReadFrameOrReport(path, *source, frame->pos, *channel);
    if (!samples)
        return kFileError;
    const QByteArray csv = exporting::SpectrumCsv(
        analysis::SpectrumOf(*samples, analysis::MakeWindowTable(WindowKind::Normal(frame->kind), CSonalyxView::kFftLength)));
    std::fwrite(csv.constData(), 1, static_cast<size_t>(csv.size()), stdout);
    return kOk;
}

} // namespace cli
