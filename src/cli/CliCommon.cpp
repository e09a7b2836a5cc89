#include "cli/CliCommon.h"

#include <QFile>
#include <QLocale>
#include <cmath>
#include <cstdio>
#include <string>

#include "cli/LoadErrorText.h"

namespace cli {

void PrintError(const QString& text)
{
    std::fprintf(stderr, "sonalyx-cli: %s\n", text.toLocal8Bit().constData());
}

bool ParseOrReport(QCommandLineParser& parser, const QStringList& args)
{
    if (!parser.parse(args)) {
        PrintError(parser.errorText());
        return false;
    }
    return true;
}

std::optional<int> ParseWindowKind(const QString& text)
{
    bool ok = false;
    const int kind = text.toInt(&ok);
    if (ok)
        return kind;
    const QString name = text.trimmed().toLower();
    if (name == "rectangle" || name == "none" || name == "rect")
        return 0;
    if (name == "hanning" || name == "hann")
        return 1;
    if (name == "hamming")
        return 2;
    if (name == "blackman")
        return 3;
    if (name == "blackman-harris" || name == "blackmanharris")
        return 4;
    if (name == "bartlett")
        return 5;
    return std::nullopt;
}

const char* WindowName(int kind)
{
    static const char* const kNames[] = {"rectangle", "hanning", "hamming", "blackman", "blackman-harris", "bartlett"};
    return kind >= 1 && kind <= 5 ? kNames[kind] : kNames[0];
}

std::optional<int> ParsePercent(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > 100)
        return std::nullopt;
    return value;
}

namespace {

std::optional<double> ParseNumber(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

} // namespace

void RangeOptions::ApplyTo(CSonalyxView& view) const
{
    if (freqMaxHz)
        view.m_dFreqMax = *freqMaxHz;
    if (dbMax)
        view.m_dDbMax = *dbMax;
}

void AddRangeOptions(QCommandLineParser& parser)
{
    parser.addOption({"freq-max", "Frequency full scale in Hz (default: the sample rate).", "HZ"});
    parser.addOption({"db-max", "Spectrum range in dB (default 160).", "DB"});
}

std::optional<RangeOptions> ReadRangeOptions(const QCommandLineParser& parser, const char* command)
{
    RangeOptions ranges;
    for (const char* name : {"freq-max", "db-max"}) {
        if (!parser.isSet(name))
            continue;
        const std::optional<double> value = ParseNumber(parser.value(name));
        if (!value) {
            PrintError(QString("%1: --%2 takes a number, not '%3'").arg(command, name, parser.value(name)));
            return std::nullopt;
        }
        (QString(name) == "freq-max" ? ranges.freqMaxHz : ranges.dbMax) = value;
    }
    return ranges;
}

void AddWindowOption(QCommandLineParser& parser)
{
    parser.addOption({"window", "Window KIND (0..5 or a name; default rectangle).", "KIND", "0"});
}

void AddPosOption(QCommandLineParser& parser)
{
    parser.addOption({"pos", "Frame position, PERCENT 0..100 (default 20).", "PERCENT", "20"});
}

std::optional<int> ReadWindowOption(const QCommandLineParser& parser, const char* command)
{
    const std::optional<int> kind = ParseWindowKind(parser.value("window"));
    if (!kind)
        PrintError(QString("%1: unknown window kind '%2'").arg(command, parser.value("window")));
    return kind;
}

std::optional<int> ReadPosOption(const QCommandLineParser& parser, const char* command)
{
    const std::optional<int> pos = ParsePercent(parser.value("pos"));
    if (!pos)
        PrintError(QString("%1: PERCENT must be an integer from 0 to 100, not '%2'").arg(command, parser.value("pos")));
    return pos;
}

void PrintFileError(const QString& path, const QString& reason)
{
    std::string name;
    for (const char c : QFile::encodeName(path)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n')
            name += "\\n";
        else if (byte == '\t')
            name += "\\t";
        else if (byte < 0x20 || byte == 0x7F) {
            static const char kHex[] = "0123456789abcdef";
            name += "\\x";
            name += kHex[byte >> 4];
            name += kHex[byte & 0xF];
        } else
            name += c;
    }
    std::fprintf(stderr, "sonalyx-cli: %s: %s\n", name.c_str(), reason.toLocal8Bit().constData());
}

bool ReportLoad(const QString& path, const WaveLoadResult& result)
{
    if (!result) {
        PrintFileError(path, QString::fromStdString(LoadErrorText(result)));
        return false;
    }
    if (const std::string warning = LoadWarningText(result); !warning.empty())
        PrintFileError(path, QString::fromStdString(warning));
    return true;
}

bool LoadOrReport(CSonalyxView& view, const QString& path)
{
    return ReportLoad(path, view.LoadWave(QFile::encodeName(path).constData()));
}

double FullScale(const CSonalyxView& view) { return view.m_nBitsPerSample == 16 ? 32768.0 : 128.0; }

QString FormatDouble17(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    return QString::fromLatin1(buf);
}

} // namespace cli
