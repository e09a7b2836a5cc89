// The band a measurement's noise and harmonics are limited to: the audio band of AES17
// (20 Hz to 20 kHz, as far as half the rate reaches) unless the whole band from DC to
// half the rate or a band of the user's is asked for. sonalyx-cli measure and the
// window's 測定 take it the same way.
#pragma once

#include <algorithm>

namespace analysis {

inline constexpr double kAudioBandLowHz = 20.0;
inline constexpr double kAudioBandHighHz = 20000.0;

struct MeasurementBand {
    enum class Kind { Audio, Full, Given };
    Kind kind = Kind::Audio;
    double lowHz = kAudioBandLowHz;  // of a given band
    double highHz = kAudioBandHighHz;

    // A given band holds frequencies from lowHz up: 0 <= LO < HI.
    bool IsValid() const { return kind != Kind::Given || (lowHz >= 0.0 && highHz > lowHz); }
    bool operator==(const MeasurementBand&) const = default;
};

// Sets the band of a request (AnalysisRequest or DistortionRequest) at a rate; the whole
// band leaves it unset, DC to half the rate.
template <class Request>
void ApplyMeasurementBand(const MeasurementBand& band, double sampleRateHz, Request& request)
{
    switch (band.kind) {
    case MeasurementBand::Kind::Audio:
        request.bandLowHz = kAudioBandLowHz;
        request.bandHighHz = std::min(kAudioBandHighHz, 0.5 * sampleRateHz);
        break;
    case MeasurementBand::Kind::Full:
        request.bandLowHz.reset();
        request.bandHighHz.reset();
        break;
    case MeasurementBand::Kind::Given:
        request.bandLowHz = band.lowHz;
        request.bandHighHz = band.highHz;
        break;
    }
}

} // namespace analysis
