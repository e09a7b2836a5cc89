/*
 * Turns the spectrogram's options and the facts of one file into a plan: the span of frames, the
 * frequency axis with its row scale, the grid of columns and rows, and the transform length. No
 * samples are read here. The steps build on one another, since the length depends on the rows and
 * the top of the axis, and the window check on the length. A refused option is reported at once
 * and ends the planning with kUsageError.
 */
#include "cli/SpectrogramPlan.h"

#include <algorithm>

#include "analysis/LongAnalysis.h"
#include "cli/CliCommon.h"
#include "plot/PlotAxes.h"
#include "plot/SpectrogramPicture.h"

namespace cli {

// plan is filled while the checks run, so after an exit code it holds only some of its values and
// must not be used.
std::optional<int> PlanSpectrogram(const SpectrogramOptions& options, const SignalFacts& facts, SpectrogramPlan& plan)
{
    analysis::SpectrogramRequest& request = plan.request;
    request.windowKind = options.window.kind;
    request.parameters = options.window.parameters;
    request.channel = options.channel;
    // A time's sample as the frame and span options round it, within the signal.
    const auto frameAt = [&facts](double seconds) {
        return std::min(analysis::SampleAtSeconds(seconds, facts.sampleRateHz), facts.frames);
    };
    // A --to past the end means the end. A --from past the end is cut to facts.frames as well,
    // which leaves from equal to to and is refused below as empty.
    request.fromFrame = options.fromS ? frameAt(*options.fromS) : 0;
    request.toFrame = options.toS ? frameAt(*options.toS) : facts.frames;
    if (request.toFrame <= request.fromFrame) {
        ComplainEmptySpan(facts, "spectrogram");
        return kUsageError;
    }
    plan.topHz = options.freqMaxHz ? *options.freqMaxHz : facts.sampleRateHz / 2.0;
    // A log axis starts below the audible band, or three decades under a low top.
    const double topHz = plan.topHz;
    plan.lowHz = options.freqMinHz ? *options.freqMinHz
                 : options.logFrequency
                     ? (topHz > PlotAxes::kLogFloorHz * 10.0 ? PlotAxes::kLogFloorHz : topHz / 1000.0)
                     : 0.0;
    // Equal ends are refused too, and the negated form also catches a NaN, which a plain >= would
    // let through.
    if (!(plan.lowHz < topHz)) {
        PrintError(QString("spectrogram: --freq-min must lie below the top of the axis, %1 Hz").arg(topHz));
        return kUsageError;
    }
    plan.rowScale = analysis::SpectrogramRowScale{topHz, plan.lowHz, options.logFrequency};

    const QSize size = options.size;
    const SpectrogramPicture::Layout layout = SpectrogramPicture::LayoutFor(size.width(), size.height());
    // With --size 800x600 a CSV has 800 columns and 600 rows, whereas a picture computes only as
    // many as its plot rectangle has pixels inside that size.
    const int columns = options.csv ? size.width() : static_cast<int>(layout.plot.right - layout.plot.left);
    plan.rows = options.csv ? size.height() : static_cast<int>(layout.plot.bottom - layout.plot.top);
    request.columns = columns;
    request.fftLength = options.length ? *options.length
                                       : analysis::SpectrogramLengthForRows(plan.rows, facts.sampleRateHz, plan.topHz,
                                                                            kSpectrogramMaxLength);
    if (!CheckWindowWeight(options.window.kind, options.window.parameters, request.fftLength, "spectrogram"))
        return kUsageError;
    return std::nullopt;
}

} // namespace cli
