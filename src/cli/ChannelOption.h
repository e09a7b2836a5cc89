// --channel left|right|mid|side|N: which channel of the file a command analyses.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <optional>

#include "source/SignalSource.h"

namespace cli {

void AddChannelOption(QCommandLineParser& parser);
// left (the default), right, mid (L+R)/2, side (L-R)/2, or N, the 1-based channel of a
// multichannel file. On a bad value prints why, prefixed with the command's name.
std::optional<ChannelChoice> ReadChannelOption(const QCommandLineParser& parser, const char* command);
std::optional<ChannelChoice> ParseChannel(const QString& text);
// The choice as --channel names it: "left", "right", "mid", "side", "3".
QString ChannelName(const ChannelChoice& choice);
// "FILE: no channel 'right' (the file has 1 channel)" on stderr.
void PrintMissingChannel(const QString& path, const ChannelChoice& choice, int channels);

} // namespace cli
