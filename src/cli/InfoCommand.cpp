#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "view/NumberFormat.h"

namespace cli {

int RunInfo(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("The header facts of a WAVE file after loading it.");
    parser.addPositionalArgument("FILE", "WAVE file");
    parser.addOption({"json", "One JSON object instead of text."});
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;
    if (parser.positionalArguments().size() != 1) {
        PrintError("info: give exactly one FILE");
        return kUsageError;
    }
    CSonalyxView view;
    if (!LoadOrReport(view, parser.positionalArguments().front()))
        return kFileError;

    if (parser.isSet("json")) {
        QJsonObject o;
        o["channels"] = view.m_nChannels;
        o["sample_rate"] = view.m_nSampleRate;
        o["bits_per_sample"] = view.m_nBitsPerSample;
        o["block_align"] = view.m_nBlockAlign;
        o["byte_rate"] = view.m_nByteRate;
        o["riff_size"] = view.m_nRiffSize;
        o["data_bytes"] = view.m_nDataBytes;
        o["bytes_per_sample"] = view.m_nBytesPerSample;
        o["frames"] = view.m_nFrames;
        o["duration_s"] = view.m_dDuration;
        std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
        std::fputc('\n', stdout);
        return kOk;
    }
    std::printf("channels          %d\n", view.m_nChannels);
    std::printf("sample rate       %d Hz\n", view.m_nSampleRate);
    std::printf("bits per sample   %d\n", view.m_nBitsPerSample);
    std::printf("block align       %d\n", view.m_nBlockAlign);
    std::printf("byte rate         %d\n", view.m_nByteRate);
    std::printf("RIFF size         %d\n", view.m_nRiffSize);
    std::printf("data bytes        %d\n", view.m_nDataBytes);
    std::printf("bytes per sample  %d\n", view.m_nBytesPerSample);
    std::printf("frames            %d\n", view.m_nFrames);
    std::printf("duration          %s s\n", FormatFixed(view.m_dDuration, 0, 6).c_str());
    return kOk;
}

} // namespace cli
