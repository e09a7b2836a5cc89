// The power |X[k]|^2 of bins 0..length/2 of a real sequence of any length, by FFTW.
// Safe to call from several threads at once.
#pragma once

namespace analysis {

// x holds length values (length >= 2); power receives length / 2 + 1.
void RealPowerSpectrum(const double* x, int length, double* power);

} // namespace analysis
