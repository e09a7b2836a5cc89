#include "cli/CliCommon.h"

#include <QLocale>
#include <cmath>
#include <cstdio>

#include "res/Messages.h"
#include "view/NumberFormat.h"
#include "view/WindowKind.h"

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
    return WindowKind::FromName(text.trimmed().toLower().toStdString());
}

const char* WindowName(int kind) { return WindowKind::Name(kind); }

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

bool LoadOrReport(CSonalyxView& view, const QString& path)
{
    const QByteArray encoded = path.toLocal8Bit();
    const WaveLoadResult result = view.LoadWave(encoded.constData());
    if (!result) {
        PrintError(path + ": " + QString::fromUtf8(WaveLoadReasonText(result).GetString()));
        return false;
    }
    return true;
}

QString FormatDouble17(double value)
{
    if (std::isnan(value))
        return "nan";
    return QString::fromStdString(FormatGeneral(value, 0, 17));
}

} // namespace cli
