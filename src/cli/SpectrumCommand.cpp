/*
 * Prints the spectrum of a sound file as CSV, either for one plain 256-sample frame or, for other
 * frames and averaged spans, as a one-sided table. RunSpectrum reads all options first, then opens
 * the source, and IsPlainFrame decides which of the two analyses runs. Both end in WriteCsv, which
 * takes the table as a list of text parts and sends it to stdout or to a file. Helpers that open,
 * read or analyse report their own failures, so the code here only passes on an exit code.
 */
#include <QByteArray>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Fft256.h"
#include "analysis/SampleFullScale.h"
#include "analysis/Spectrum.h"
#include "analysis/WindowTable.h"
#include "cli/ChannelOption.h"
#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/FrameSpanOptions.h"
#include "cli/SpanAnalysis.h"
#include "export/AllOrNothingWriter.h"
#include "export/AverageSpectrumCsv.h"
#include "export/SpectrumCsv.h"
#include "plot/WindowKind.h"
#include "res/MessageTable.h"

namespace cli {

namespace {

// The CSV to stdout, or to OUT all or nothing: an existing OUT is replaced only by a
// complete table.
int WriteCsv(const std::vector<std::string>& parts, const std::optional<QString>& out)
{
    // To stdout the parts go out one by one, so no second copy of the whole table is made.
    if (!out) {
        for (const std::string& part : parts)
            WriteStdout(part);
        return kOk;
    }
    // The file is written from a single block. Its size is added up first, so that the buffer is
    // reserved once instead of growing, and being copied, with a table of many megabytes.
    QByteArray bytes;
    std::size_t size = 0;
    for (const std::string& part : parts)
        size += part.size();
    bytes.reserve(static_cast<qsizetype>(size));
    for (const std::string& part : parts)
        bytes.append(part.data(), static_cast<qsizetype>(part.size()));
    const exporting::FileWriteResult written = exporting::WriteAllOrNothing(FileNameBytes(*out), bytes);
    if (!written) {
        PrintFileError(*out, QString::fromLocal8Bit(WriteFailureReason(written.error, MessageLanguage::English).c_str()));
        return kFileError;
    }
    return kOk;
}

// A frame of another length, at a sample, under a kind of long frames, or a span's average.
int PrintOneSidedSpectrum(const QString& path, const SignalSource& source, const FrameSpanOptions& options,
                          const ChannelChoice& channel, const std::optional<QString>& out)
{
    // This value is returned only when no spectrum came back; AnalyseOrReport sets it, so a usage
    // error and a file error can end differently.
    int exitCode = kOk;
    const std::optional<analysis::AveragedSpectrum> spectrum =
        AnalyseOrReport(source, options, channel, "spectrum", path, exitCode);
    if (!spectrum)
        return exitCode;
    // Part by part: a 2^20-point table is 30 MB, formatted on the cores.
    return WriteCsv(exporting::AverageSpectrumCsvParts(*spectrum, analysis::SampleFullScale(source.Facts())), out);
}

} // namespace

// Usage errors are found before the source is opened, so a wrong option gives kUsageError even
// when the file could not be read either.
int RunSpectrum(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("The 256 FFT bins of the analysed frame, as CSV.");
    parser.addPositionalArgument("FILE", "sound file (WAVE, FLAC, MP3, Ogg, AAC, ...)");
    AddWindowOption(parser);
    AddPosOption(parser);
    AddFrameSpanOptions(parser);
    AddChannelOption(parser);
    parser.addOption({{"o", "output"}, "Write the CSV to OUT instead of standard output; an existing OUT is replaced "
                                       "only by a complete table.", "OUT"});
    // A value here means the command is already over, and it is the exit code; an empty result
    // lets the command go on.
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;
    if (!IsOneFile(parser.positionalArguments(), "spectrum"))
        return kUsageError;
    const std::optional<FrameSpanOptions> options = ReadFrameSpanOptions(parser, "spectrum", kAllFrameSpanFeatures);
    if (!options)
        return kUsageError;
    const std::optional<ChannelChoice> channel = ReadChannelOption(parser, "spectrum");
    if (!channel)
        return kUsageError;

    // The header and the frames analysed: any file size answers at once.
    const QString path = parser.positionalArguments().front();
    std::optional<QString> out;
    if (parser.isSet("output")) {
        out = parser.value("output");
        // This must come before anything is written: replacing OUT would destroy the recording
        // being analysed. It counts as a usage error, because the command line itself is at fault.
        if (exporting::IsSameFile(FileNameBytes(path), FileNameBytes(*out))) {
            PrintFileError(*out, "is the input file; refusing to overwrite it");
            return kUsageError;
        }
    }
    const std::unique_ptr<SoundFileSource> source = OpenOrReport(path, *channel);
    if (!source)
        return kFileError;
    // From here on the frame is a plain one, so the 256-point transform and its window table fit
    // the samples read below.
    if (!options->IsPlainFrame())
        return PrintOneSidedSpectrum(path, *source, *options, *channel, out);
    const std::optional<analysis::Frame> samples = ReadFrameOrReport(path, *source, options->pos, *channel);
    if (!samples)
        return kFileError;
    const QByteArray csv = exporting::SpectrumCsv(
        analysis::SpectrumOf(*samples, analysis::MakeWindowTable(WindowKind::Normal(options->kind), analysis::kFft256Length)));
    // The plain table is one string, passed as a list of one part so that both kinds of table
    // share the same way out.
    return WriteCsv({csv.toStdString()}, out);
}

} // namespace cli
