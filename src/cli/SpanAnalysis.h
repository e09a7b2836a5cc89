// The spectrum of what the frame and span options choose: one frame of any length or
// the average of a span's frames, with its errors reported as the CLI reports them.
#pragma once

#include <QString>
#include <optional>

#include "analysis/WelchAverage.h"
#include "cli/FrameSpanOptions.h"

namespace cli {

// Prints why on failure (prefixed with the command's name, or "FILE: reason" for a read
// error) and returns nullopt; the exit code is then in exitCode.
std::optional<analysis::AveragedSpectrum> AnalyseOrReport(const SignalSource& source, const FrameSpanOptions& options,
                                                          const ChannelChoice& channel, const char* command,
                                                          const QString& path, int& exitCode);
// The same for a request made elsewhere (the view's), already checked against the signal.
std::optional<analysis::AveragedSpectrum> RunOrReport(const SignalSource& source, const analysis::AverageRequest& request,
                                                      const char* command, const QString& path, int& exitCode);

} // namespace cli
