// The damped least-squares refinement of a fit of sinusoids (Levenberg-Marquardt with
// Marquardt's scaling), from starting amplitudes and frequencies to the minimum.
#pragma once

#include <vector>

namespace analysis {

class SinusoidFit;

// The amplitudes at fixed frequencies (the fit is linear in them), then Levenberg-Marquardt
// over everything. A frequency moves at most a bin a step and stays inside the band, off
// its very ends. Once the steps are small the Gram matrix barely changes and is kept: the
// exact gradient alone still leads to the same minimum. polishSteps undamped steps follow.
// Leaves the fit's model and residual at the returned parameters; returns the error.
double Refine(SinusoidFit& fit, std::vector<double>& theta, double binRad, bool amplitudesFirst, int polishSteps = 0);

} // namespace analysis
