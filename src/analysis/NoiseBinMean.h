// The mean power of noise bins, estimated from an order statistic of them so that the
// bins tones hold do not raise it: a noise bin's power is exponentially distributed.
#pragma once

#include <vector>

namespace analysis {

// From the lower quartile (ln(4/3) times the mean): where tones stand close, most bins of
// a stretch may be theirs. values are reordered; 0 for none.
double LowQuartileMean(std::vector<double>& values);

} // namespace analysis
