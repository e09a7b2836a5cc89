// The spectrogram of a stretch of a signal: a number of time columns, each the power
// mean of all the frames in its slice of time, so that a short event shows however
// wide the slice is. Read from a signal source in blocks and spread over the cores.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "source/SignalSource.h"
#include "analysis/WorkError.h"
#include "analysis/WindowTable.h"

namespace analysis {

struct SpectrogramRequest {
    ChannelChoice channel;
    int windowKind = 1;           // FillWindowTable's kinds
    WindowParameters parameters;  // of the kinds that take one
    int fftLength = 1024;         // even, RealFft's lengths
    std::int64_t fromFrame = 0;   // the stretch of the signal, [fromFrame, toFrame)
    std::int64_t toFrame = 0;
    int columns = 1;              // 1 .. kMaxSpectrogramColumns
    int threads = 0;              // 0: one per core the system grants
};

inline constexpr int kMaxSpectrogramColumns = 1 << 16;

// The transform length that gives each of rows evenly spaced rows from 0 Hz to topHz a
// bin of its own: the next even length with no prime factor above 5, at least 16 and
// at most maxLength.
int SpectrogramLengthForRows(int rows, double sampleRateHz, double topHz, int maxLength);

// Where column c lies: [ColumnStart(c), ColumnStart(c + 1)) of the request's stretch.
std::int64_t SpectrogramColumnStart(const SpectrogramRequest& request, int column);

// Levels in dB re a full-scale sine, column after column, fftLength / 2 + 1 bins each.
struct SpectrogramColumns {
    int columns = 0;
    int bins = 0;
    int fftLength = 0;
    double sampleRateHz = 0.0;
    std::int64_t fromFrame = 0;
    std::int64_t toFrame = 0;
    std::vector<float> levelsDb;  // column c, bin b at c * bins + b; -inf for silence

    const float* Column(int c) const { return levelsDb.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(bins); }
    double BinHz(int bin) const { return bin * sampleRateHz / fftLength; }
    double ColumnStartS(int c) const;
};

// BadRequest: a length, count or stretch outside the limits above; NoSignal: the stretch
// holds no sample.
using SpectrogramError = WorkError;

// What a long computation reports and obeys. progress is called from the worker
// threads, one at a time, with the number of columns done so far.
struct SpectrogramHooks {
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(int columnsDone)> progress;
};

// Computes the columns [firstColumn, firstColumn + count) of request into out (count *
// (fftLength / 2 + 1) levels), so that a caller can show a long one as it grows.
SpectrogramError ComputeSpectrogramColumns(const SignalSource& source, const SpectrogramRequest& request,
                                           int firstColumn, int count, float* out,
                                           const SpectrogramHooks& hooks = {});

struct SpectrogramResult {
    SpectrogramError error = SpectrogramError::None;
    SpectrogramColumns columns;
};

// All the columns of request.
SpectrogramResult ComputeSpectrogram(const SignalSource& source, const SpectrogramRequest& request,
                                     const SpectrogramHooks& hooks = {});

} // namespace analysis
