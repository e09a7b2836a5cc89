// Writing what sonalyx-cli spectrogram computed: its levels as CSV, or its picture.
#pragma once

#include <QString>

#include "analysis/SpectrogramColumns.h"
#include "analysis/SpectrogramRows.h"
#include "cli/SpectrogramOptions.h"

namespace cli {

// The levels of columns in rows at rowScale's frequencies, as CSV into out, all or nothing;
// on failure prints why. Returns the exit code.
int WriteSpectrogramCsv(const analysis::SpectrogramColumns& columns, int rows,
                        const analysis::SpectrogramRowScale& rowScale, const QString& out);

// The picture of columns from lowHz to topHz, as options ask for it. Returns the exit code.
int WriteSpectrogramPicture(const analysis::SpectrogramColumns& columns, const SpectrogramOptions& options,
                            double topHz, double lowHz);

} // namespace cli
