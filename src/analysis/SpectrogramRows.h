// The levels of spectrogram columns at evenly spaced frequencies from 0 Hz to a top
// frequency: the rows a picture or a CSV shows, whatever the transform's bins.
#pragma once

#include <vector>

#include "analysis/SpectrogramColumns.h"

namespace analysis {

// The frequencies of the rows: evenly spaced from lowHz (0 unless set) to topHz, or on a
// log scale from lowHz (above 0) to topHz.
struct SpectrogramRowScale {
    double topHz = 0.0;
    double lowHz = 0.0;
    bool log = false;

    // The frequency at a row position (row 0 lowHz, rows - 1 topHz; halves between rows).
    double RowHz(double row, int rows) const;
};

// The frequency of row r of rows (row 0 is 0 Hz, the last one topHz).
double SpectrogramRowHz(int row, int rows, double topHz);

// rows levels per column, column after column. A row takes the strongest bin within
// half a row of its frequency, or the level between the two nearest bins where no bin
// is that close; above the bins it is -inf.
std::vector<float> SpectrogramRows(const SpectrogramColumns& columns, int rows, double topHz);
std::vector<float> SpectrogramRows(const SpectrogramColumns& columns, int rows, const SpectrogramRowScale& scale);
// The same for one column (levels: columns.bins of them) into out (rows of them).
void SpectrogramColumnRows(const float* levels, int bins, double binHz, int rows, double topHz, float* out);
void SpectrogramColumnRows(const float* levels, int bins, double binHz, int rows, const SpectrogramRowScale& scale,
                           float* out);

} // namespace analysis
