// What the plot shows at one bin, read under the pointer: number, frequency and level
// in dB on the plot's axis.
#pragma once

#include <optional>
#include <string>

#include "analysis/Spectrum.h"
#include "plot/SpectrumPlot.h"

struct BinReading {
    int bin = 0;
    double frequencyHz = 0.0;
    double levelDb = 0.0;
};

// The bin of spectrum drawn under (x, y), measured from the plot's top-left corner;
// none outside the plot or beyond the drawn part of the frequency axis.
std::optional<BinReading> ReadBinAt(const PlotSettings& settings, const analysis::Spectrum& spectrum, int x, int y);
// "bin 23  990.53 Hz  −21.07 dB", the numbers without the user's locale.
std::string FormatBinReading(const BinReading& reading);
