#include "export/SpectrumCsv.h"

#include <cmath>
#include <string>

#include "export/DoubleText.h"

namespace exporting {

double SpectrumFullScale(const CSonalyxView& view) { return view.m_nBitsPerSample == 16 ? 32768.0 : 128.0; }

QByteArray SpectrumCsv(CSonalyxView& view)
{
    view.MakeWindow(view.m_nWinType);
    view.Fft(view.m_pLeft, view.m_dSpectrum);

    const double fullScale = SpectrumFullScale(view);
    std::string text = "bin,frequency_hz,magnitude,dbfs\n";
    for (int k = 0; k < CSonalyxView::kFftLength; ++k) {
        const double magnitude = view.m_dSpectrum[k];
        const double frequency = static_cast<double>(k) * view.m_nSampleRate / CSonalyxView::kFftLength;
        const double dbfs = magnitude == 0.0 ? -INFINITY : 20.0 * std::log10(magnitude / 256.0 / fullScale);
        text += std::to_string(k) + ',' + FormatDouble17(frequency) + ',' + FormatDouble17(magnitude) + ',' +
                FormatDouble17(dbfs) + '\n';
    }
    return QByteArray::fromStdString(text);
}

} // namespace exporting
