// The spectrogram's columns for sonalyx-cli spectrogram, its failures reported.
#pragma once

#include <QString>
#include <optional>

#include "analysis/SpectrogramColumns.h"
#include "cli/CliCommon.h"

namespace cli {

// The columns of request over source, or nothing when the spectrogram failed (reported
// against file). Throws std::bad_alloc as ComputeSpectrogram does.
std::optional<analysis::SpectrogramResult> ComputeSpectrogramOrReport(const SoundFileSource& source,
                                                                     const analysis::SpectrogramRequest& request,
                                                                     const QString& file);

} // namespace cli
