/*
 * Prints the header facts of one sound file, as text or as a compact JSON object. RunInfo checks
 * the arguments, lets ReadSoundFileFacts fill a header and, for some files, a set of decoder
 * facts, and then writes either form from those two. Usage errors return before the file is
 * touched.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>


#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "decode/SoundFileFactsReader.h"
#include "plot/NumberFormat.h"

namespace cli {

int RunInfo(const QStringList& args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("The header facts of a sound file, as a load would give them.");
    parser.addPositionalArgument("FILE", "sound file (WAVE, FLAC, MP3, Ogg, AAC, ...)");
    parser.addOption({"json", "One JSON object instead of text."});
    if (const std::optional<int> done = ParseCommandLine(parser, args))
        return *done;
    if (!IsOneFile(parser.positionalArguments(), "info"))
        return kUsageError;
    // The header and the sizes only: the same facts as a load, at once on any size.
    const QString path = parser.positionalArguments().front();
    WaveHeader h;
    std::optional<SoundFileFacts> decoded;
    // The reader fills h and decoded through its arguments, so neither may be used until
    // ReportLoad has accepted the result.
    if (!ReportLoad(path, ReadSoundFileFacts(FileNameBytes(path).constData(), h, decoded)))
        return kFileError;

    if (parser.isSet("json")) {
        QJsonObject o;
        o["channels"] = h.channels;
        o["sample_rate"] = h.sampleRateHz;
        o["bits_per_sample"] = h.bitsPerSample;
        o["block_align"] = h.blockAlign;
        o["byte_rate"] = h.byteRate;
        // QJsonValue has no constructor for unsigned numbers, and an int would turn negative above
        // 2147483647, hence the wider signed type.
        o["riff_size"] = static_cast<qint64>(h.RiffBytes());
        o["data_bytes"] = static_cast<qint64>(h.dataBytes);
        o["bytes_per_sample"] = h.bytesPerSample;
        o["frames"] = static_cast<qint64>(h.frames);
        o["duration_s"] = h.durationS;
        // Without decoder facts both keys are missing, not empty. JSON takes the container and
        // codec fields, while the text form takes containerName and codecName.
        if (decoded) {
            o["container"] = QString::fromStdString(decoded->container);
            o["codec"] = QString::fromStdString(decoded->codec);
        }
        WriteStdout(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString() + "\n");
        return kOk;
    }
    std::printf("channels          %d\n", h.channels);
    std::printf("sample rate       %d Hz\n", h.sampleRateHz);
    std::printf("bits per sample   %d\n", h.bitsPerSample);
    std::printf("block align       %d\n", h.blockAlign);
    std::printf("byte rate         %d\n", h.byteRate);
    std::printf("RIFF size         %u\n", h.RiffBytes());
    // The casts make the arguments match %lld whatever integer type the header uses.
    std::printf("data bytes        %lld\n", static_cast<long long>(h.dataBytes));
    std::printf("bytes per sample  %d\n", h.bytesPerSample);
    std::printf("frames            %lld\n", static_cast<long long>(h.frames));
    std::printf("duration          %s s\n", FormatFixed(h.durationS, 0, 6).c_str());
    if (decoded) {
        std::printf("container         %s\n", decoded->containerName.c_str());
        std::printf("codec             %s\n", decoded->codecName.c_str());
    }
    return kOk;
}

} // namespace cli
