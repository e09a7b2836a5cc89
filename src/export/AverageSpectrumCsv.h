// The one-sided spectrum of a long frame or an average as CSV, DC to Nyquist:
// bin,frequency_hz,level_dbfs,density_dbfs_hz. level_dbfs is the bin's power against
// a full-scale sine's, density_dbfs_hz its power density against the same, per Hz.
#pragma once

#include <string>
#include <vector>

#include "analysis/WelchAverage.h"

namespace exporting {

std::string AverageSpectrumCsv(const analysis::AveragedSpectrum& spectrum, double fullScale);
// The same text in consecutive parts, formatted on the cores: a 2^20-point frame's table
// is 30 MB, which a writer can send part by part instead of joining it first.
std::vector<std::string> AverageSpectrumCsvParts(const analysis::AveragedSpectrum& spectrum, double fullScale);

} // namespace exporting
