// cos and sin of omega t along a run of samples, t = t0, t0 + 1, ...: by rotation, in
// interleaved chains restarted now and then, so that neither the chains' waits nor the
// rounding of the steps build up. The fits of sinusoids all build their columns so.
#pragma once

namespace analysis {

// restart (a multiple of 4) is how many samples the chains run between exact values: the
// rounding of the steps grows with it (about restart x 1e-16).
void CosSinTable(double omega, double t0, int length, double* c, double* s, int restart = 4096);

} // namespace analysis
