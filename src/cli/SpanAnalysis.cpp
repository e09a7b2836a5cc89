/*
 * Runs the spectrum analysis for a command and turns its error into a printed line and an exit
 * code. AnalyseOrReport checks the options against the signal and builds the request; RunOrReport
 * takes a finished request, sizes the memory for a median and runs it. Both set exitCode on each
 * path, so a caller need not prepare it.
 */
#include "cli/SpanAnalysis.h"

#include <algorithm>
#include <cstring>

#include "cli/CliCommon.h"
#include "memory/MemoryBudget.h"

namespace cli {

namespace {

// The median's store may take half of what the process may still have (an hour of one
// channel at 44.1 kHz, half-overlapped, is 635 MB of floats): one pass over the frames
// where it fits, bands of bins in several passes where it does not.
std::size_t MedianStoreBytes(std::size_t floor)
{
    const MemoryHeadroom headroom = MemoryBudget::Measure(MemorySources{});
    // Starts from 16 GiB as a ceiling, and each known limit can only lower it. With limits of 6
    // and 10 GiB left is 6 and the store 3 GiB; with none known the store is 8 GiB.
    std::int64_t left = std::int64_t{16} << 30;
    for (const std::optional<std::int64_t>& limit : {headroom.addressSpace, headroom.cgroup, headroom.system})
        if (limit)
            left = std::min(left, *limit);
    // A negative headroom counts as zero before the cast, which would otherwise make it huge; the
    // request's own size remains the least.
    return std::max(floor, static_cast<std::size_t>(std::max<std::int64_t>(left / 2, 0)));
}

} // namespace

std::optional<analysis::AveragedSpectrum> AnalyseOrReport(const SignalSource& source, const FrameSpanOptions& options,
                                                          const ChannelChoice& channel, const char* command,
                                                          const QString& path, int& exitCode)
{
    exitCode = kUsageError;
    if (!CheckAgainstSignal(options, source.Facts(), command))
        return std::nullopt;
    return RunOrReport(source, options.Request(source.Facts(), channel), command, path, exitCode);
}

std::optional<analysis::AveragedSpectrum> RunOrReport(const SignalSource& source, const analysis::AverageRequest& request,
                                                      const char* command, const QString& path, int& exitCode)
{
    // The usage error is set in advance: the cases that return directly keep it, while those that
    // break end in kFileError below.
    exitCode = kUsageError;
    // The caller's request is const, so the larger store goes into a copy.
    analysis::AverageRequest sized = request;
    if (request.average == analysis::AverageKind::Median)
        sized.medianBandBytes = MedianStoreBytes(request.medianBandBytes);
    analysis::AveragedSpectrum result = analysis::AverageSpectrum(source, sized);
    switch (result.error) {
    case analysis::AverageError::None:
        exitCode = kOk;
        return result;
    case analysis::AverageError::NoSuchChannel:
        PrintError(QString(command) + ": the signal has no such channel");
        return std::nullopt;
    case analysis::AverageError::BadRequest:
    case analysis::AverageError::NoSignal:
        PrintError(QString(command) + ": the frame or span cannot be analysed");
        return std::nullopt;
    case analysis::AverageError::ReadError:
        PrintReadFailure(path, result.osError);
        break;
    case analysis::AverageError::OutOfMemory:
        PrintFileError(path, "not enough memory for the analysis");
        break;
    case analysis::AverageError::Cancelled:
        PrintFileError(path, "the analysis was stopped");
        break;
    case analysis::AverageError::Failed:
        PrintFileError(path, "the analysis failed");
        break;
    }
    exitCode = kFileError;
    return std::nullopt;
}

} // namespace cli
