// Spectrogram columns as CSV: a header "time_s,<f0>,<f1>,..." with each row's frequency
// in Hz, then a line per time column: its start in seconds and its level at each
// frequency in dB re a full-scale sine (-inf for silence).
#pragma once

#include <QByteArray>

#include "analysis/SpectrogramColumns.h"
#include "analysis/SpectrogramRows.h"

namespace exporting {

// rows frequencies from 0 Hz to topHz, as the picture's rows.
QByteArray SpectrogramCsv(const analysis::SpectrogramColumns& columns, int rows, double topHz);
// The same with rows from the scale's bottom up, on a log scale where it says so.
QByteArray SpectrogramCsv(const analysis::SpectrogramColumns& columns, int rows, const analysis::SpectrogramRowScale& scale);

} // namespace exporting
