// A transform of one length kept for the calling thread, so that a run of frames of the
// same length plans and allocates once.
#pragma once

#include "analysis/RealFft.h"

namespace analysis {

// The thread's transform of length n (made anew when the length changes).
RealFft& ThreadRealFft(int n);

} // namespace analysis
