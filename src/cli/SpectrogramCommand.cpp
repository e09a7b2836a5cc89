// sonalyx-cli spectrogram: the whole file (or a stretch of it) as a spectrogram picture
// (PNG, SVG, PDF) or its levels as CSV, read from the file in blocks.
#include <memory>
#include <new>

#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "cli/SpectrogramComputation.h"
#include "cli/SpectrogramOptions.h"
#include "cli/SpectrogramOutput.h"
#include "cli/SpectrogramPlan.h"

namespace cli {

int RunSpectrogram(const QStringList& rawArgs)
{
    SpectrogramOptions options;
    if (const std::optional<int> done = ReadSpectrogramOptions(rawArgs, options))
        return *done;

    // A PCM WAVE is read in place a block at a time; another sound file is decoded.
    const std::unique_ptr<SoundFileSource> source = OpenOrReport(options.file, options.channel);
    if (!source)
        return kFileError;
    SpectrogramPlan plan;
    if (const std::optional<int> done = PlanSpectrogram(options, source->Facts(), plan))
        return *done;

    try {
        const auto compute = [&] { return ComputeSpectrogramOrReport(*source, plan.request, options.file); };
        if (PaintsBesideTheColumns(options)) {
            analysis::SpectrogramColumns stretch;
            stretch.sampleRateHz = source->Facts().sampleRateHz;
            stretch.fromFrame = plan.request.fromFrame;
            stretch.toFrame = plan.request.toFrame;
            return WriteSpectrogramPngBeside(compute, stretch, options, plan.topHz, plan.lowHz);
        }
        const std::optional<analysis::SpectrogramResult> result = compute();
        if (!result)
            return kFileError;
        if (options.csv)
            return WriteSpectrogramCsv(result->columns, plan.rows, plan.rowScale, options.out);
        return WriteSpectrogramPicture(result->columns, options, plan.topHz, plan.lowHz);
    } catch (const std::bad_alloc&) {
        PrintFileError(options.out, "not enough memory for the spectrogram");
        return kFileError;
    }
}

} // namespace cli
