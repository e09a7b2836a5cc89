#include "export/AverageSpectrumCsv.h"

#include "analysis/SampleFullScale.h"
#include "plot/DoubleText.h"

namespace exporting {

std::string AverageSpectrumCsv(const analysis::AveragedSpectrum& spectrum, double fullScale)
{
    std::string text = "bin,frequency_hz,level_dbfs,density_dbfs_hz\n";
    text.reserve(spectrum.power.size() * 64);
    for (std::size_t k = 0; k < spectrum.power.size(); ++k) {
        const double frequency = static_cast<double>(k) * spectrum.sampleRateHz / spectrum.length;
        text += std::to_string(k) + ',' + FormatDouble17(frequency) + ',' +
                FormatDouble17(analysis::PowerLevelDb(spectrum.power[k], fullScale)) + ',' +
                FormatDouble17(analysis::PowerLevelDb(spectrum.density[k], fullScale)) + '\n';
    }
    return text;
}

} // namespace exporting
