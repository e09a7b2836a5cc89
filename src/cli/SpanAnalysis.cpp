#include "cli/SpanAnalysis.h"

#include <cstring>

#include "cli/CliCommon.h"

namespace cli {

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
    exitCode = kUsageError;
    analysis::AveragedSpectrum result = analysis::AverageSpectrum(source, request);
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
        PrintFileError(path, QString("read error: ") + std::strerror(result.osError != 0 ? result.osError : EIO));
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
