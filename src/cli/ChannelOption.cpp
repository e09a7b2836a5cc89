/*
 * Gives commands a shared --channel option, from declaring it to reporting a channel the file
 * lacks. AddChannelOption must run on the parser before ReadChannelOption reads its value, which
 * goes through ParseChannel to ChannelFromName.
 */
#include "cli/ChannelOption.h"

#include "analysis/ChannelName.h"
#include "cli/CliCommon.h"

namespace cli {

void AddChannelOption(QCommandLineParser& parser)
{
    parser.addOption({"channel", "The channel analysed: left, right, mid, side or N (1-based; default left).", "CHANNEL",
                      "left"});
}

std::optional<ChannelChoice> ParseChannel(const QString& text)
{
    // Case and surrounding blanks do not matter: " Left " is read as "left".
    return ChannelFromName(text.trimmed().toLower().toStdString());
}

std::optional<ChannelChoice> ReadChannelOption(const QCommandLineParser& parser, const char* command)
{
    // Without the option on the command line, value() returns the declared default "left", so only
    // a given value can fail here.
    const std::optional<ChannelChoice> choice = ParseChannel(parser.value("channel"));
    if (!choice)
        PrintError(QString("%1: --channel takes left, right, mid, side or a channel number from 1, not '%2'")
                       .arg(command, parser.value("channel")));
    return choice;
}

QString ChannelName(const ChannelChoice& choice) { return QString::fromStdString(ChannelToName(choice)); }

void PrintMissingChannel(const QString& path, const ChannelChoice& choice, int channels)
{
    PrintFileError(path, QString("no channel '%1' (the file has %2 channel%3)")
                             .arg(ChannelName(choice))
                             .arg(channels)
                             .arg(channels == 1 ? "" : "s"));
}

} // namespace cli
