// The options of sonalyx-cli spectrogram, read and checked.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

#include "source/SignalSource.h"
#include "cli/FrameSpanOptions.h"
#include "export/PictureExport.h"

namespace cli {

struct SpectrogramOptions {
    QString file;
    QString out;
    bool csv = false;                                // OUT ends in .csv
    std::optional<exporting::PictureFormat> format;  // otherwise the picture's
    QSize size;
    ChannelChoice channel;
    FrameSpanOptions window;
    std::optional<int> length;  // unset: one bin per row
    std::optional<double> fromS;
    std::optional<double> toS;
    std::optional<double> freqMaxHz;
    std::optional<double> freqMinHz;
    bool logFrequency = false;  // --log-freq
    double lowDb = -120.0;
    double highDb = 0.0;
};

// The longest transform the spectrogram takes.
constexpr int kSpectrogramMaxLength = 1 << 16;

// Reads the command line into options. Returns the exit code when the command ends here
// (--help, or a usage error it has reported), nothing when the options hold.
std::optional<int> ReadSpectrogramOptions(const QStringList& rawArgs, SpectrogramOptions& options);

} // namespace cli
