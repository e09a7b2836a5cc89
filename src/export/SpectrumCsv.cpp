/*
 * Writes a header and one line for each bin below spectrum.length, taking frequency and level from
 * the spectrum's own methods and the magnitude from its array, which must hold at least that many
 * entries.
 */
#include "export/SpectrumCsv.h"

#include <string>

#include "plot/DoubleText.h"

namespace exporting {

QByteArray SpectrumCsv(const analysis::Spectrum& spectrum)
{
    std::string text = "bin,frequency_hz,magnitude,dbfs\n";
    for (int k = 0; k < spectrum.length; ++k) {
        const double magnitude = spectrum.magnitudes[static_cast<std::size_t>(k)];
        const double frequency = spectrum.BinFrequencyHz(k);
        const double dbfs = spectrum.LevelDbfs(k);
        text += std::to_string(k) + ',' + FormatDouble17(frequency) + ',' + FormatDouble17(magnitude) + ',' +
                FormatDouble17(dbfs) + '\n';
    }
    return QByteArray::fromStdString(text);
}

} // namespace exporting
