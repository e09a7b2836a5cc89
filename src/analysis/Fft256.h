// The 256-point FFT of the window program: its own angle constant, its own twiddle table
// and order of operations, so that every magnitude is the same to the last bit.
#pragma once

namespace analysis {

constexpr int kFft256Length = 256;

// The magnitudes of the 256 bins of frame multiplied by window (256 values each).
void Fft256Magnitudes(const double* frame, const double* window, double* magnitudes);

} // namespace analysis
