// Writing what sonalyx-cli spectrogram computed: its levels as CSV, or its picture.
#pragma once

#include <QString>

#include "analysis/SpectrogramColumns.h"
#include "cli/SpectrogramOptions.h"

namespace cli {

// The levels of columns in rows up to topHz, as CSV into out, all or nothing; on failure
// prints why. Returns the exit code.
int WriteSpectrogramCsv(const analysis::SpectrogramColumns& columns, int rows, double topHz, const QString& out);

// The picture of columns up to topHz, as options ask for it. Returns the exit code.
int WriteSpectrogramPicture(const analysis::SpectrogramColumns& columns, const SpectrogramOptions& options,
                            double topHz);

} // namespace cli
