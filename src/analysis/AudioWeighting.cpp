/*
 * Works out how much a noise measurement counts each frequency, and maps the weightings to and
 * from their names. The A and 468 curves are computed as amplitude gains, then scaled to unity at
 * 1 kHz and squared in WeightingPowerGain, whose result WeightingGainDb turns into decibels. The
 * name lookup compares against WeightingName's own strings, so the two directions agree.
 */
#include "analysis/AudioWeighting.h"

#include <cmath>
#include <limits>

namespace analysis {

namespace {

// IEC 61672-1, Annex E: the poles at 20.6, 107.7, 737.9 and 12194 Hz.
double AAmplitude(double hz)
{
    const double f2 = hz * hz;
    const double c1 = 20.598997 * 20.598997, c2 = 107.65265 * 107.65265, c3 = 737.86223 * 737.86223,
                 c4 = 12194.217 * 12194.217;
    // The numerator holds the fourth power of the frequency, so the result is 0 at 0 Hz.
    return c4 * f2 * f2 / ((f2 + c1) * std::sqrt((f2 + c2) * (f2 + c3)) * (f2 + c4));
}

// ITU-R BS.468-4: the network's response (about -18.2 dB at 1 kHz before its normalisation).
double CcirAmplitude(double hz)
{
    const double f = hz, f2 = f * f, f3 = f2 * f, f4 = f2 * f2, f5 = f4 * f, f6 = f3 * f3;
    const double h1 = -4.737338981378384e-24 * f6 + 2.043828333606125e-15 * f4 - 1.363894795463638e-7 * f2 + 1.0;
    const double h2 = 1.306612257412824e-19 * f5 - 2.118150887518656e-11 * f3 + 5.559488023498642e-4 * f;
    return 1.246332637532143e-4 * f / std::sqrt(h1 * h1 + h2 * h2);
}

} // namespace

double WeightingGainDb(Weighting weighting, double hz)
{
    const double p = WeightingPowerGain(weighting, hz);
    // Both curves give 0 at 0 Hz, where minus infinity is returned without taking a logarithm.
    return p > 0.0 ? 10.0 * std::log10(p) : -std::numeric_limits<double>::infinity();
}

double WeightingPowerGain(Weighting weighting, double hz)
{
    switch (weighting) {
    case Weighting::None:
        return 1.0;
    case Weighting::A: {
        // +2.00 dB: 0 dB at 1 kHz.
        const double a = AAmplitude(hz) * 1.2589254117941673;
        return a * a;
    }
    case Weighting::Ccir468: {
        // Computed once, at the first use; dividing by it makes the gain 1 at 1 kHz.
        static const double atKilohertz = CcirAmplitude(1000.0);
        const double a = CcirAmplitude(hz) / atKilohertz;
        return a * a;
    }
    }
    return 1.0;
}

const char* WeightingName(Weighting weighting)
{
    switch (weighting) {
    case Weighting::None:
        return "none";
    case Weighting::A:
        return "a";
    case Weighting::Ccir468:
        return "ccir468-rms";  // the 468 curve read by rms, not by the standard's quasi-peak meter
    }
    return "none";
}

std::optional<Weighting> WeightingFromName(std::string_view name)
{
    for (const Weighting w : {Weighting::None, Weighting::A, Weighting::Ccir468})
        if (name == WeightingName(w))
            return w;
    // A second spelling for input only: WeightingName gives it back as ccir468-rms.
    if (name == "ccir468")
        return Weighting::Ccir468;
    return std::nullopt;
}

} // namespace analysis
