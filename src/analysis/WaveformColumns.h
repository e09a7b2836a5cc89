// The smallest and largest sample of each time column of a stretch of a signal: the
// waveform of a whole file drawn a column at a time. Read in blocks.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "source/SignalSource.h"
#include "analysis/WorkError.h"

namespace analysis {

struct WaveformColumns {
    std::vector<float> low;   // per column, against the full scale (-1 .. 1 for a fitting signal)
    std::vector<float> high;
};

struct WaveformResult {
    SourceError error = SourceError::None;
    bool cancelled = false;  // also when the columns could not all be measured:
    WorkError failure = WorkError::None;  // then why (OutOfMemory, Failed), if not a stop
    WaveformColumns columns;
};

// columns slices of [fromFrame, toFrame), as SpectrogramColumnStart cuts them.
WaveformResult ComputeWaveformColumns(const SignalSource& source, const ChannelChoice& channel, std::int64_t fromFrame,
                                      std::int64_t toFrame, int columns, const std::atomic<bool>* cancel = nullptr);

} // namespace analysis
