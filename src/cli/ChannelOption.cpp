#include "cli/ChannelOption.h"

#include "cli/CliCommon.h"

namespace cli {

void AddChannelOption(QCommandLineParser& parser)
{
    parser.addOption({"channel", "The channel analysed: left, right, mid, side or N (1-based; default left).", "CHANNEL",
                      "left"});
}

std::optional<ChannelChoice> ParseChannel(const QString& text)
{
    const QString name = text.trimmed().toLower();
    if (name == "left")
        return ChannelChoice{ChannelChoice::Kind::Index, 0};
    if (name == "right")
        return ChannelChoice{ChannelChoice::Kind::Index, 1};
    if (name == "mid")
        return ChannelChoice{ChannelChoice::Kind::Mid, 0};
    if (name == "side")
        return ChannelChoice{ChannelChoice::Kind::Side, 0};
    bool ok = false;
    const int number = name.toInt(&ok);
    if (!ok || number < 1)
        return std::nullopt;
    return ChannelChoice{ChannelChoice::Kind::Index, number - 1};
}

std::optional<ChannelChoice> ReadChannelOption(const QCommandLineParser& parser, const char* command)
{
    const std::optional<ChannelChoice> choice = ParseChannel(parser.value("channel"));
    if (!choice)
        PrintError(QString("%1: --channel takes left, right, mid, side or a channel number from 1, not '%2'")
                       .arg(command, parser.value("channel")));
    return choice;
}

QString ChannelName(const ChannelChoice& choice)
{
    switch (choice.kind) {
    case ChannelChoice::Kind::Mid:
        return "mid";
    case ChannelChoice::Kind::Side:
        return "side";
    case ChannelChoice::Kind::Index:
        break;
    }
    if (choice.index == 0)
        return "left";
    if (choice.index == 1)
        return "right";
    return QString::number(choice.index + 1);
}

void PrintMissingChannel(const QString& path, const ChannelChoice& choice, int channels)
{
    PrintFileError(path, QString("no channel '%1' (the file has %2 channel%3)")
                             .arg(ChannelName(choice))
                             .arg(channels)
                             .arg(channels == 1 ? "" : "s"));
}

} // namespace cli
