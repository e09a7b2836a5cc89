/*
 * Builds the table as one string, a line for each time column and a field for each frequency row.
 * The overload with topHz wraps it in a scale and calls the other, which does the work. One levels
 * buffer is refilled for every column.
 */
#include "export/SpectrogramCsv.h"

#include <cmath>
#include <string>
#include <vector>

#include "analysis/SpectrogramRows.h"
#include "plot/DoubleText.h"
#include "plot/NumberFormat.h"

namespace exporting {

namespace {

// Hundredths of a dB are finer than any reading of a spectrogram needs.
std::string LevelText(float level)
{
    return std::isfinite(level) ? FormatFixed(static_cast<double>(level), 0, 2) : FormatDouble17(static_cast<double>(level));
}

} // namespace

QByteArray SpectrogramCsv(const analysis::SpectrogramColumns& columns, int rows, double topHz)
{
    return SpectrogramCsv(columns, rows, analysis::SpectrogramRowScale{topHz});
}

QByteArray SpectrogramCsv(const analysis::SpectrogramColumns& columns, int rows, const analysis::SpectrogramRowScale& scale)
{
    // A linear scale starting at 0 Hz takes its header frequencies from SpectrogramRowHz, other
    // scales from their own RowHz. With zero rows the header is just "time_s".
    const bool plain = !scale.log && scale.lowHz == 0.0;
    std::string text = "time_s";
    for (int r = 0; r < rows; ++r)
        text += ',' + FormatDouble17(plain ? analysis::SpectrogramRowHz(r, rows, scale.topHz) : scale.RowHz(r, rows));
    text += '\n';
    std::vector<float> levels(static_cast<std::size_t>(rows));
    const double binHz = columns.BinHz(1);
    for (int c = 0; c < columns.columns; ++c) {
        analysis::SpectrogramColumnRows(columns.Column(c), columns.bins, binHz, rows, scale, levels.data());
        text += FormatDouble17(columns.ColumnStartS(c));
        for (const float level : levels)
            text += ',' + LevelText(level);
        text += '\n';
    }
    return QByteArray::fromStdString(text);
}

} // namespace exporting
