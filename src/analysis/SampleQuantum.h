// The rounding step of the samples a source gives, on the scale it gives them: what
// separates rounding residue from a tone.
#pragma once

#include "source/SignalSource.h"

namespace analysis {

// 1 for 8- and 16-bit samples, 128 / 2^(bits - 1) for wider integers (which arrive on
// the 8-bit scale), 0 for float samples.
double SampleQuantum(const SignalFacts& facts);

} // namespace analysis
