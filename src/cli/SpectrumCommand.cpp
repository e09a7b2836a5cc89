#include <cmath>
#include <cstdio>

#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "view/SpectrumLevel.h"

namespace cli {

int RunSpectrum(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("The 256 FFT bins of the analysed frame, as CSV.");
    parser.addPositionalArgument("FILE", "WAVE file");
    AddWindowOption(parser);
    AddPosOption(parser);
    if (!ParseOrReport(parser, args))
        return kUsageError;
    if (parser.positionalArguments().size() != 1) {
        PrintError("spectrum: give exactly one FILE");
        return kUsageError;
    }
    const std::optional<int> kind = ReadWindowOption(parser, "spectrum");
    if (!kind)
        return kUsageError;
    const std::optional<int> pos = ReadPosOption(parser, "spectrum");
    if (!pos)
        return kUsageError;

    CSonalyxView view;
    if (!LoadOrReport(view, parser.positionalArguments().front()))
        return kFileError;
    view.m_nWinType = *kind;
    view.m_nFftPos = *pos;
    view.MakeWindow(view.m_nWinType);
    view.Fft(view.m_pLeft, view.m_dSpectrum);

    const double fullScale = FullScale(view);
    std::printf("bin,frequency_hz,magnitude,dbfs\n");
    for (int k = 0; k < CSonalyxView::kFftLength; ++k) {
        const double magnitude = view.m_dSpectrum[k];
        const double frequency = static_cast<double>(k) * view.m_nSampleRate / CSonalyxView::kFftLength;
        const double dbfs = SpectrumLevelDbfs(magnitude, CSonalyxView::kFftLength, fullScale);
        std::printf("%d,%s,%s,%s\n", k, FormatDouble17(frequency).toLatin1().constData(),
                    FormatDouble17(magnitude).toLatin1().constData(), FormatDouble17(dbfs).toLatin1().constData());
    }
    return kOk;
}

} // namespace cli
