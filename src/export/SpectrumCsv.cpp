#include "export/SpectrumCsv.h"

#include <string>

#include "export/DoubleText.h"
#include "view/SpectrumPlot.h"

namespace exporting {

QByteArray SpectrumCsv(CSonalyxView& view)
{
    view.AnalyseFrame();

    std::string text = "bin,frequency_hz,magnitude,dbfs\n";
    for (int k = 0; k < CSonalyxView::kFftLength; ++k) {
        const double magnitude = view.m_dSpectrum[k];
        const double frequency = static_cast<double>(k) * view.m_nSampleRate / CSonalyxView::kFftLength;
        const double dbfs = SpectrumPlot::MagnitudeDb(magnitude, view.m_nBitsPerSample);
        text += std::to_string(k) + ',' + FormatDouble17(frequency) + ',' + FormatDouble17(magnitude) + ',' +
                FormatDouble17(dbfs) + '\n';
    }
    return QByteArray::fromStdString(text);
}

} // namespace exporting
