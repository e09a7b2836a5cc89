// The analysed frame's 256 FFT bins as CSV: bin,frequency_hz,magnitude,dbfs.
// sonalyx-cli spectrum prints it; the window's CSV export writes the same text.
#pragma once

#include <QByteArray>

#include "analysis/Spectrum.h"

namespace exporting {

// One row a bin: bin,frequency_hz,magnitude,dbfs, every number to 17 digits; dbfs is
// 20 log10(magnitude / 256 / full scale), -inf for 0. The view's: explore/ViewPictureExport.h.
QByteArray SpectrumCsv(const analysis::Spectrum& spectrum);

} // namespace exporting
