// The average spectrum of a span of a signal: frames of one length, stepped by a hop,
// each windowed and transformed, their powers averaged (Welch's method, without
// detrending). The result is one-sided, as scipy.signal.welch gives it, in two scalings:
// power (a sine of amplitude A on a bin reads A^2 / 2) and power density per Hz.
// The signal is read frame by frame through its source; frames are spread over threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "source/SignalSource.h"
#include "analysis/WorkError.h"

namespace analysis {

enum class AverageKind {
    Mean,    // of the powers
    Median,  // of the powers, over the bias of the median of chi-squared values
    Max,     // the greatest power of each bin: a peak hold
};

struct AverageRequest {
    ChannelChoice channel;
    std::int64_t start = 0;   // the span's first sample
    std::int64_t count = 0;   // its samples; a span shorter than a frame is one frame padded with zeros
    std::vector<double> window;  // the frame length's coefficients (16..2^20 of them)
    int hop = 0;              // samples from one frame's start to the next (1..length)
    AverageKind average = AverageKind::Mean;
    int threads = 0;          // 0: one per core the system grants
    // The median holds one power per frame for a band of bins at a time (as a float, 4
    // bytes, or a double where a float cannot hold it), the band as wide as this allows:
    // all bins in one pass while the store fits, more passes over the frames beyond.
    std::size_t medianBandBytes = std::size_t{128} << 20;
};

// Read by another thread while the average runs: frames done of total, and a stop.
using AverageProgress = WorkProgress;

using AverageError = WorkError;

struct AveragedSpectrum {
    AverageError error = AverageError::None;
    int osError = 0;              // ReadError: the source's errno
    int length = 0;
    double sampleRateHz = 0.0;
    std::int64_t frames = 0;      // averaged
    std::vector<double> power;    // length / 2 + 1 bins, scipy's scaling='spectrum'
    std::vector<double> density;  // scaling='density', per Hz
};

// The hop of an overlap fraction 0 <= R < 1: length - floor(R * length), at least 1.
int OverlapHop(int length, double overlap);
// The frames a span of count samples holds: floor((count - length) / hop) + 1, at least 1.
std::int64_t AverageFrameCount(std::int64_t count, int length, int hop);
// scipy's bias of the median of n powers (chi-squared with two degrees of freedom).
double MedianBias(std::int64_t n);

AveragedSpectrum AverageSpectrum(const SignalSource& source, const AverageRequest& request,
                                 AverageProgress* progress = nullptr);

} // namespace analysis
