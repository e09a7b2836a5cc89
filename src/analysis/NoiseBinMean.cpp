/*
 * Selects the lower quartile without a full sort and divides it by ln(4/3), about 0.288, to get
 * the mean.
 */
#include "analysis/NoiseBinMean.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace analysis {

double LowQuartileMean(std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    const auto quartile = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 4);
    std::nth_element(values.begin(), quartile, values.end());
    return *quartile / std::log(4.0 / 3.0);
}

} // namespace analysis
