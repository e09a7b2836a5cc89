/*
 * Resamples each column's bins onto evenly spaced rows. SpectrogramRows walks the columns and
 * SpectrogramColumnRows picks each row's level, by maximum where bins are dense and by
 * interpolation where they are sparse.
 */
#include "analysis/SpectrogramRows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analysis {

double SpectrogramRowHz(int row, int rows, double topHz)
{
    return rows > 1 ? topHz * row / (rows - 1) : 0.0;
}

void SpectrogramColumnRows(const float* levels, int bins, double binHz, int rows, double topHz, float* out)
{
    const float none = -std::numeric_limits<float>::infinity();
    const double halfRowHz = rows > 1 ? topHz / (rows - 1) / 2.0 : 0.0;
    for (int r = 0; r < rows; ++r) {
        const double f = SpectrogramRowHz(r, rows, topHz);
        const double position = f / binHz;  // in bins
        // The small tolerance keeps a row that lies exactly on the last bin from being lost to
        // rounding.
        if (position > bins - 1 + 1e-9) {
            out[r] = none;
            continue;
        }
        // With bins 10 Hz apart and rows 25 Hz apart, the row at 50 Hz spans 37.5 to 62.5 Hz and
        // takes the strongest of bins 4 to 6. When no bin falls inside, lo exceeds hi.
        const int lo = std::max(0, static_cast<int>(std::ceil((f - halfRowHz) / binHz - 1e-9)));
        const int hi = std::min(bins - 1, static_cast<int>(std::floor((f + halfRowHz) / binHz + 1e-9)));
        if (lo <= hi) {
            float strongest = levels[lo];
            for (int b = lo + 1; b <= hi; ++b)
                strongest = std::max(strongest, levels[b]);
            out[r] = strongest;
            continue;
        }
        const int below = std::clamp(static_cast<int>(std::floor(position)), 0, bins - 1);
        const int above = std::min(below + 1, bins - 1);
        const double t = position - below;
        const float a = levels[below];
        const float b = levels[above];
        // Interpolating with minus infinity could give NaN or spread the silence, so the nearer
        // bin's level is taken as it is.
        if (!std::isfinite(a) || !std::isfinite(b))
            out[r] = t < 0.5 ? a : b;
        else
            out[r] = static_cast<float>(a + (b - a) * t);
    }
}

std::vector<float> SpectrogramRows(const SpectrogramColumns& columns, int rows, double topHz)
{
    std::vector<float> out(static_cast<std::size_t>(columns.columns) * static_cast<std::size_t>(std::max(rows, 0)));
    if (rows <= 0 || columns.bins <= 0)
        return out;
    const double binHz = columns.BinHz(1);
    for (int c = 0; c < columns.columns; ++c)
        SpectrogramColumnRows(columns.Column(c), columns.bins, binHz, rows, topHz,
                              out.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(rows));
    return out;
}

} // namespace analysis
