// The sub-commands of sonalyx-cli. Each takes its own arguments (its name first)
// and returns the process's exit code.
#pragma once

#include <QStringList>

namespace cli {

int RunInfo(const QStringList& args);
int RunWindow(const QStringList& args);
int RunSpectrum(const QStringList& args);
int RunRender(const QStringList& args);
int RunCompare(const QStringList& args);
int RunPeaks(const QStringList& args);
int RunSpectrogram(const QStringList& args);
int RunMeasure(const QStringList& args);
int RunBatch(const QStringList& args);
int RunImd(const QStringList& args);

} // namespace cli
