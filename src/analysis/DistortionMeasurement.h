// THD, THD+N, SNR, SINAD, ENOB and SFDR of a signal's fundamental: the fundamental and
// its harmonics fitted on the samples (the tone readout's model, the fundamental's
// frequency free, the harmonics at its multiples); what the fit leaves is the noise.
// Levels are by power, in dB against a full-scale sine.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/SignalSource.h"

namespace analysis {

struct DistortionRequest {
    std::int64_t start = 0;        // the first sample analysed
    std::int64_t count = 0;        // how many
    // One frame: its window's coefficients (count of them) weigh the fit. Empty: a span,
    // every sample weighing the same.
    std::vector<double> window;
    ChannelChoice channel;
    std::optional<double> fundamentalHz;  // unset: the strongest tone
    int harmonics = 10;                   // orders 1..harmonics, those below half the rate
    std::optional<double> bandLowHz;      // unset: above DC
    std::optional<double> bandHighHz;     // unset: half the rate
    double fullScale = 1.0;               // the amplitude that reads 0 dBFS
    double quantum = 0.0;                 // the samples' rounding step, 0 for none
};

struct HarmonicReading {
    int order = 0;
    double frequencyHz = 0.0;
    double levelDbc = 0.0;   // against the fundamental
    double snrDb = 0.0;      // against the noise in one bin of the analysed samples
};

struct DistortionReading {
    double fundamentalHz = 0.0;
    double fundamentalDbfs = 0.0;
    double dcOffset = 0.0;        // in full-scale units
    double thdDb = 0.0;
    double thdPercent = 0.0;
    double thdNDb = 0.0;
    double thdNPercent = 0.0;
    double snrDb = 0.0;
    double sinadDb = 0.0;
    double enobBits = 0.0;
    double sfdrDb = 0.0;
    double noiseDbfs = 0.0;
    std::vector<HarmonicReading> harmonics;  // orders 2.. in the band
};

enum class DistortionError {
    None,
    ReadError,      // the source could not be read
    TooShort,       // too few samples to fit a tone
    NoFundamental,  // no tone stands out of the noise (or none near --fundamental)
    BadBand,        // the band holds no frequency above DC and below half the rate
    OutOfMemory,    // a worker could not get its memory
    Failed,         // a worker stopped on an error of no other kind
};

struct DistortionResult {
    DistortionError error = DistortionError::None;
    DistortionReading reading;
};

DistortionResult MeasureDistortion(const SignalSource& source, const DistortionRequest& request);

struct Frame;
// The same for one frame held in memory under window (its length): the view's frame.
DistortionResult MeasureFrameDistortion(const Frame& frame, const std::vector<double>& window, int harmonics, double quantum);

} // namespace analysis
