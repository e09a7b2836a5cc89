// The one-sided spectrum of a long frame or an average as CSV, DC to Nyquist:
// bin,frequency_hz,level_dbfs,density_dbfs_hz. level_dbfs is the bin's power against
// a full-scale sine's, density_dbfs_hz its power density against the same, per Hz.
#pragma once

#include <string>

#include "analysis/WelchAverage.h"

namespace exporting {

std::string AverageSpectrumCsv(const analysis::AveragedSpectrum& spectrum, double fullScale);

} // namespace exporting
