// Writing what sonalyx-cli spectrogram computed: its levels as CSV, or its picture.
#pragma once

#include <QString>
#include <functional>
#include <optional>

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

// Whether a picture as options ask for it is made beside its columns (a PNG, with cores
// to spare, in a process of its own).
bool PaintsBesideTheColumns(const SpectrogramOptions& options);

// The picture as WriteSpectrogramPicture makes it, the same bytes, while compute makes the
// columns on another thread: the application, its fonts and the frame around the plot
// (which needs of the columns only stretch's span and rate) are made meanwhile. Nothing from
// compute is reported already. Throws what compute throws. Returns the exit code.
using ColumnsComputation = std::function<std::optional<analysis::SpectrogramResult>()>;
int WriteSpectrogramPngBeside(const ColumnsComputation& compute, const analysis::SpectrogramColumns& stretch,
                              const SpectrogramOptions& options, double topHz, double lowHz);

} // namespace cli
