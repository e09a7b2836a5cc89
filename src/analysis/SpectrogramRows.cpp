/*
 * Maps spectrogram columns from frequency bins to display rows, lowest frequency first.
 * SpectrogramColumnRows handles one column: a row that spans bins takes the strongest, a row
 * between bins is interpolated, and a row above the last bin is -inf. SpectrogramRows applies it
 * to all columns in parallel, each writing its own stretch of the output, so no lock is needed.
 */
#include "analysis/SpectrogramRows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/OnCores.h"

namespace analysis {

double SpectrogramRowHz(int row, int rows, double topHz)
{
    return rows > 1 ? topHz * row / (rows - 1) : 0.0;
}

double SpectrogramRowScale::RowHz(double row, int rows) const
{
    if (rows <= 1)
        return lowHz;
    // Equal steps in row are equal ratios, so lowHz must be above zero. From 20 Hz to 20 kHz, 4
    // rows lie at 20, 200, 2000 and 20000 Hz. Fractional rows give the edges between rows.
    if (log)
        return lowHz * std::exp(row / (rows - 1) * std::log(topHz / lowHz));
    return lowHz + (topHz - lowHz) * row / (rows - 1);
}

void SpectrogramColumnRows(const float* levels, int bins, double binHz, int rows, double topHz, float* out)
{
    SpectrogramColumnRows(levels, bins, binHz, rows, SpectrogramRowScale{topHz}, out);
}

void SpectrogramColumnRows(const float* levels, int bins, double binHz, int rows, const SpectrogramRowScale& scale,
                           float* out)
{
    const float none = -std::numeric_limits<float>::infinity();
    // The plain rows exactly as they always were: 0 Hz up, half a row either side.
    const bool plain = !scale.log && scale.lowHz == 0.0;
    const double halfRowHz = rows > 1 ? scale.topHz / (rows - 1) / 2.0 : 0.0;
    for (int r = 0; r < rows; ++r) {
        const double f = plain ? SpectrogramRowHz(r, rows, scale.topHz) : scale.RowHz(r, rows);
        const double position = f / binHz;  // in bins
        if (position > bins - 1 + 1e-9) {
            out[r] = none;
            continue;
        }
        const double belowHz = plain ? f - halfRowHz : scale.RowHz(r - 0.5, rows);
        const double aboveHz = plain ? f + halfRowHz : scale.RowHz(r + 0.5, rows);
        // The 1e-9 keeps a bin lying exactly on an edge despite rounding, so it counts for both
        // rows. With 10 Hz bins and rows 100 Hz apart, row 1 spans 50 to 150 Hz and takes bins 5
        // to 15.
        const int lo = std::max(0, static_cast<int>(std::ceil(belowHz / binHz - 1e-9)));
        const int hi = std::min(bins - 1, static_cast<int>(std::floor(aboveHz / binHz + 1e-9)));
        if (lo <= hi) {
            float strongest = levels[lo];
            for (int b = lo + 1; b <= hi; ++b)
                strongest = std::max(strongest, levels[b]);
            out[r] = strongest;
            continue;
        }
        // No bin falls inside the row. With 100 Hz bins and rows 25 Hz apart, row 1 lies at
        // position 0.25, a quarter of the way from bin 0 to bin 1.
        const int below = std::clamp(static_cast<int>(std::floor(position)), 0, bins - 1);
        const int above = std::min(below + 1, bins - 1);
        const double t = position - below;
        const float a = levels[below];
        const float b = levels[above];
        // Interpolating between two -inf levels would give NaN, so the nearer bin is taken
        // instead.
        if (!std::isfinite(a) || !std::isfinite(b))
            out[r] = t < 0.5 ? a : b;
        else
            out[r] = static_cast<float>(a + (b - a) * t);
    }
}

std::vector<float> SpectrogramRows(const SpectrogramColumns& columns, int rows, double topHz)
{
    return SpectrogramRows(columns, rows, SpectrogramRowScale{topHz});
}

std::vector<float> SpectrogramRows(const SpectrogramColumns& columns, int rows, const SpectrogramRowScale& scale)
{
    std::vector<float> out(static_cast<std::size_t>(columns.columns) * static_cast<std::size_t>(std::max(rows, 0)));
    // Without bins, the output keeps its full size, filled with zeros.
    if (rows <= 0 || columns.bins <= 0)
        return out;
    const double binHz = columns.BinHz(1);
    // Each column on its own: spread over the cores, the same rows on any count of them.
    RunInChunks(columns.columns, [&](int c) {
        SpectrogramColumnRows(columns.Column(c), columns.bins, binHz, rows, scale,
                              out.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(rows));
    });
    return out;
}

} // namespace analysis
