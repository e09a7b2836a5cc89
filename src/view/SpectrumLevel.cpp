/*
 * Converts a magnitude to decibels relative to full scale: a ratio of 0.1 gives -20.
 */
#include "view/SpectrumLevel.h"

#include <cmath>

double SpectrumLevelDbfs(double magnitude, int frameLength, double fullScale)
{
    if (magnitude == 0.0)
        return -INFINITY;
    return 20.0 * std::log10(magnitude / static_cast<double>(frameLength) / fullScale);
}
