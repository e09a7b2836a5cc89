/*
 * Turns one AnalysisRequest into the calls that read and measure a signal, adding the full scale
 * and rounding step worked out from the source's facts where they are needed. FrameOf reads the
 * frame and TonesOf builds on it, ending early with the error and no tones when the read fails.
 * DistortionOf and SpanAverageOf hand the source on, to be read by the measurement itself.
 */
#include "analysis/AnalysisProducts.h"

#include "analysis/SampleFullScale.h"
#include "analysis/SampleQuantum.h"

namespace analysis {

FrameRead FrameOf(const SignalSource& source, const AnalysisRequest& request)
{
    const SampleSpan samples = request.Samples(source.Facts());
    FrameRead read = ReadFrame(source, request.channel, samples.start, request.settings.length);
    read.frame.fullScale = SampleFullScale(source.Facts());
    return read;
}

TonesResult TonesOf(const SignalSource& source, const AnalysisRequest& request, int count)
{
    TonesResult result;
    const FrameRead read = FrameOf(source, request);
    result.error = read.error;
    if (read.error != SourceError::None || count <= 0)
        return result;
    result.tones = ToneEstimator::Estimate(read.frame, request.Window(), count, SampleQuantum(source.Facts()));
    return result;
}

DistortionResult DistortionOf(const SignalSource& source, const AnalysisRequest& request)
{
    const SignalFacts& facts = source.Facts();
    const SampleSpan samples = request.Samples(facts);
    DistortionRequest d;
    d.start = samples.start;
    d.count = samples.count;
    // An empty window makes MeasureDistortion fit the samples as a span with equal weights; a
    // filled one makes it fit a single weighted frame.
    if (!request.settings.IsAverage())
        d.window = request.Window();
    d.channel = request.channel;
    CopyMeasurementChoices(request, d);
    d.fullScale = SampleFullScale(facts);
    d.quantum = SampleQuantum(facts);
    return MeasureDistortion(source, d);
}

AveragedSpectrum SpanAverageOf(const SignalSource& source, const AnalysisRequest& request, AverageProgress* progress)
{
    return AverageSpectrum(source, MakeAverageRequest(request.settings, source.Facts(), request.percent, request.channel),
                           progress);
}

} // namespace analysis
