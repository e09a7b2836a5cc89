// What sonalyx-cli spectrogram computes, from its options and the file's facts.
#pragma once

#include <optional>

#include "source/SignalSource.h"
#include "analysis/SpectrogramColumns.h"
#include "analysis/SpectrogramRows.h"
#include "cli/SpectrogramOptions.h"

namespace cli {

struct SpectrogramPlan {
    analysis::SpectrogramRequest request;
    int rows = 0;       // the frequency rows: the CSV's, or the picture's plot
    double topHz = 0.0;  // the top of the frequency axis
    double lowHz = 0.0;  // its bottom
    analysis::SpectrogramRowScale rowScale;  // the rows' frequencies
};

// Fills plan for the file that facts describe. Returns the exit code when the options do
// not fit the file (reported), nothing when the plan holds.
std::optional<int> PlanSpectrogram(const SpectrogramOptions& options, const SignalFacts& facts, SpectrogramPlan& plan);

} // namespace cli
