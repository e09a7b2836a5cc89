// THD, THD+N, SNR, SINAD, ENOB and SFDR of a signal's fundamental: the fundamental and
// its harmonics fitted on the samples (the fundamental's frequency refined with the
// harmonics in the model, the harmonics at its multiples); what the fit leaves is the
// noise, taken from the residual itself and limited to a band as a band-limiting filter
// would (nothing outside it counts, rumble and DC included). Levels are by power, in dB
// against a full-scale sine.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/AudioWeighting.h"
#include "source/SignalSource.h"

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
    bool aliased = false;                 // also the orders above half the rate, where they fold back
    std::optional<double> bandLowHz;      // unset: from DC
    std::optional<double> bandHighHz;     // unset: half the rate
    Weighting weighting = Weighting::None;  // of the harmonics and the noise (not the fundamental)
    double fullScale = 1.0;               // the amplitude that reads 0 dBFS
    double quantum = 0.0;                 // the samples' rounding step, 0 for none
    int threads = 0;                      // 0: the cores
};

struct HarmonicReading {
    int order = 0;
    double frequencyHz = 0.0;  // where it lies in the samples (folded back when above half the rate)
    double levelDbc = 0.0;     // against the fundamental
    double snrDb = 0.0;        // against the noise in one bin of the analysed samples
    bool folded = false;       // above half the rate, folded back
};

struct DistortionReading {
    double fundamentalHz = 0.0;
    double fundamentalDbfs = 0.0;
    double dcOffset = 0.0;        // in full-scale units
    double thdDb = 0.0;
    double thdPercent = 0.0;
    double thdNDb = 0.0;          // against the fundamental
    double thdNPercent = 0.0;
    double thdNTotalDb = 0.0;     // against the whole signal (AES17's THD+N ratio)
    double thdNTotalPercent = 0.0;
    double snrDb = 0.0;
    double sinadDb = 0.0;
    double enobBits = 0.0;
    double enobFullScaleBits = 0.0;  // SINAD taken against a full-scale sine
    double sfdrDb = 0.0;
    double noiseDbfs = 0.0;
    double noiseDbfsPerHz = 0.0;  // the noise over the band's (weighted) width
    double bandLowHz = 0.0;       // the band the figures hold
    double bandHighHz = 0.0;
    double noiseBandwidthHz = 0.0;
    // The noise lies below what the sample format can hold: the noise and the figures
    // made of it are the format's floor (SNR and SINAD at least, THD+N at most this).
    bool noiseAtFloor = false;
    std::vector<HarmonicReading> harmonics;  // orders 2.. in the band
};

enum class DistortionError {
    None,
    ReadError,       // the source could not be read
    TooShort,        // too few samples to fit a tone
    NoFundamental,   // no tone stands out of the noise (or none near --fundamental)
    BadBand,         // the band holds no frequency above DC and below half the rate
    ShorterThanPeriod,  // the samples hold less than a period of their strongest content
    NotSteady,       // the fundamental holds a small share of the samples' power (a sweep, speech, music)
    OutOfMemory,     // a worker could not get its memory
    Failed,          // a worker stopped on an error of no other kind
};

struct DistortionResult {
    DistortionError error = DistortionError::None;
    DistortionReading reading;
};

DistortionResult MeasureDistortion(const SignalSource& source, const DistortionRequest& request);

// The span cut in blocks of blockCount samples (the last one shorter, when it holds at
// least half a block), each measured as a span of its own.
struct DistortionTrackRow {
    std::int64_t start = 0;
    std::int64_t count = 0;
    DistortionResult result;
};
std::vector<DistortionTrackRow> MeasureDistortionTrack(const SignalSource& source, const DistortionRequest& request,
                                                       std::int64_t blockCount);

struct Frame;
// The same for one frame held in memory under window (its length): the view's frame.
DistortionResult MeasureFrameDistortion(const Frame& frame, const std::vector<double>& window, int harmonics, double quantum);

} // namespace analysis
