#include "analysis/ToneEstimator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "analysis/FrameFit.h"
#include "analysis/NoiseFloor.h"
#include "analysis/StandingMaxima.h"
#include "analysis/ThreadRealFft.h"
#include "analysis/ToneFitBins.h"
#include "analysis/SpectrumLevel.h"

namespace {

using analysis::FitTone;
using analysis::FrameFit;
using analysis::NoiseFloor;
using analysis::kGroupBins;
constexpr double kPi = analysis::kTonePi;
using analysis::PowerOf;
using analysis::StandingMaxima;
using analysis::ThreadRealFft;
using analysis::ToneCandidate;

// Tones the fit may take in beyond those asked for: a strong neighbour left out would
// leak into the fit of the others (the rectangle's side lobes fall only 6 dB/octave).
constexpr int kExtraTones = 2;
constexpr int kMaxPasses = 8;
constexpr double kFirstFitRange = 1e-3;  // 30 dB below the strongest maximum

std::size_t Idx(int i) { return static_cast<std::size_t>(i); }

} // namespace

double ToneEstimator::ThresholdDb(int length)
{
    // White noise's strongest of length / 2 bins exceeds t times the mean with odds about
    // length / 2 * exp(-t): 1 % at t = ln(length / 2) + 4.6. The fit's freedom in frequency
    // and the noise's own estimate (from fewer bins in a short frame) widen that.
    const double n = std::max(length, 2);
    return 10.0 * std::log10(std::log(0.5 * n) + 6.0 + 160.0 / std::sqrt(n));
}

std::vector<ToneEstimate> ToneEstimator::Estimate(const ToneFrame& frame, int count)
{
    std::vector<ToneEstimate> result;
    if (frame.samples == nullptr || frame.window == nullptr || count < 1 || !(frame.sampleRateHz > 0.0) ||
        !(frame.fullScale > 0.0) || frame.length < kMinLength || frame.length > kMaxLength || frame.length % 2 != 0 ||
        !(frame.quantum >= 0.0))
        return result;
    const int n = frame.length;
    const int half = n / 2;
    const int length = std::clamp(frame.sampleCount, 0, n);
    // Too few of the frame's samples to tell a tone from anything else.
    if (length < std::max(kMinLength, n / 4))
        return result;
    for (int i = 0; i < length; ++i)
        if (!std::isfinite(frame.samples[i]) || !std::isfinite(frame.window[i]))
            return result;

    // The spectrum's power, as given or from the frame.
    std::vector<double> magnitude(Idx(half + 1));
    if (frame.spectrum != nullptr) {
        std::copy(frame.spectrum, frame.spectrum + half + 1, magnitude.begin());
    } else {
        std::vector<double> windowed(Idx(n), 0.0);
        for (int i = 0; i < length; ++i)
            windowed[Idx(i)] = frame.samples[i] * frame.window[i];
        ThreadRealFft(n).Magnitude(windowed.data(), magnitude.data());
    }
    std::vector<double> power(Idx(half + 1));
    for (int k = 0; k <= half; ++k)
        power[Idx(k)] = std::isfinite(magnitude[Idx(k)]) ? magnitude[Idx(k)] * magnitude[Idx(k)] : 0.0;

    const double threshold = std::pow(10.0, ThresholdDb(n) / 10.0);
    const double screen = threshold / 2.0;  // a tone's bin may read lower than its fit
    // Three parameters a tone; at least twice as many samples.
    const int fittable = (length / 2 - 2) / 3;
    const int most = std::min(count + kExtraTones, fittable);
    if (most < 1)
        return result;

    FrameFit fit(frame, length);
    const double binRad = fit.BinRad();
    std::vector<FitTone>& tones = fit.Tones();
    // Close to a stronger one a maximum may be its skirt: such a tone is looked for in what
    // the fit of the stronger one leaves.
    const auto takeApart = [&](const std::vector<ToneCandidate>& found) {
        const std::size_t before = tones.size();
        for (const ToneCandidate& c : found) {
            if (static_cast<int>(tones.size()) >= most)
                break;
            const bool close = std::any_of(tones.begin() + static_cast<std::ptrdiff_t>(before), tones.end(), [&](const FitTone& t) {
                return std::fabs(t.omega - c.startBins * binRad) < kGroupBins * binRad;
            });
            if (!close)
                tones.push_back({0.0, 0.0, c.startBins * binRad});
        }
        return tones.size() != before;
    };
    // The first fit takes the strong maxima only: far below them a maximum is as likely
    // one of their side lobes, which their fit takes away.
    std::vector<ToneCandidate> first = StandingMaxima(power, PowerOf::kFrame, half, screen, fit.NoiseFloorPerBin(), {}, binRad);
    if (!first.empty()) {
        const double strongest = first.front().power;
        first.erase(std::remove_if(first.begin(), first.end(), [&](const ToneCandidate& c) { return c.power < kFirstFitRange * strongest; }),
                    first.end());
    }
    takeApart(first);

    std::vector<double> significance;
    std::vector<double> residual;
    const auto fitAll = [&] {
        do
            fit.Fit();
        while (fit.DropDegenerate());
    };
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        fitAll();
        residual = fit.ResidualPower();
        // Tones the fit left out show in what it leaves: a weak tone near a strong one can
        // hide in the strong one's skirt and show no maximum of its own in the spectrum.
        // They go in first: left out, they would count as the others' noise.
        bool changed = false;
        if (static_cast<int>(tones.size()) < most && pass + 1 < kMaxPasses) {
            const std::vector<FitTone> current = tones;
            // In what the fit leaves a maximum reads close to the snr its fit would have.
            changed = takeApart(StandingMaxima(residual, PowerOf::kResidual, half, threshold / 1.25, fit.NoiseFloorPerBin(), current, binRad));
        }
        if (changed)
            continue;
        significance = fit.Significance();
        // Tones that do not stand out are noise the fit took in: out, and fit again.
        std::vector<FitTone> kept;
        const NoiseFloor floor = fit.FloorOf(residual);
        for (std::size_t j = 0; j < tones.size(); ++j) {
            const double variance = fit.NoiseVariance(floor, tones[j].omega / binRad);
            if (significance[j] / variance > threshold)
                kept.push_back(tones[j]);
        }
        if (kept.size() == tones.size())
            break;
        tones.swap(kept);
        fitAll();
        residual = fit.ResidualPower();
        significance = fit.Significance();
    }

    // A half-rate term that does not stand out goes, and the tones are fitted without it.
    if (!significance.empty() && fit.HalfRate() != 0.0 &&
        !(significance.back() / fit.NoiseVariance(fit.FloorOf(residual), half) > threshold)) {
        fit.FixHalfRate();
        fitAll();
        residual = fit.ResidualPower();
        significance = fit.Significance();
    }

    const double centre = 0.5 * (length - 1);
    // The level the plot shows at a bin: the 256-point frame's own formula; a long frame's
    // one-sided level against a full-scale sine, as its CSV's level_dbfs (scipy's
    // scaling='spectrum').
    double windowSum = 0.0;
    for (int i = 0; i < n; ++i)
        windowSum += frame.window[i];
    const auto binLevel = [&](int bin) {
        if (n == kFrameLength)
            return SpectrumLevelDbfs(magnitude[Idx(bin)], n, frame.fullScale);
        const double sides = bin == 0 || bin == half ? 1.0 : 2.0;
        const double binPower = sides * magnitude[Idx(bin)] * magnitude[Idx(bin)] / (windowSum * windowSum);
        return 10.0 * std::log10(binPower / (0.5 * frame.fullScale * frame.fullScale));
    };
    // The tone's power in its bin over the noise's in one bin, whatever the window: a tone
    // of amplitude A puts (A/2 sum w)^2 in its bin, noise of variance s^2 puts s^2 sum w^2.
    double realSum = 0.0, realSquares = 0.0;
    for (int i = 0; i < length; ++i) {
        realSum += frame.window[i];
        realSquares += frame.window[i] * frame.window[i];
    }
    const double binGain = realSquares > 0.0 ? realSum * realSum / realSquares : 0.0;
    auto add = [&](double omega, double amplitude, double phase, double binPowerRatio) {
        ToneEstimate e;
        e.frequencyHz = omega / (2.0 * kPi) * frame.sampleRateHz;
        e.amplitude = amplitude;
        e.levelDbfs = 20.0 * std::log10(amplitude / frame.fullScale);
        e.phaseRad = phase;
        e.bin = std::clamp(static_cast<int>(std::lround(omega / binRad)), 0, half);
        e.binFrequencyHz = static_cast<double>(e.bin) * frame.sampleRateHz / n;
        e.binLevelDbfs = binLevel(e.bin);
        e.snrDb = 10.0 * std::log10(binPowerRatio);
        if (std::isfinite(e.frequencyHz) && std::isfinite(e.levelDbfs) && std::isfinite(e.phaseRad) && std::isfinite(e.snrDb))
            result.push_back(e);
    };
    const NoiseFloor floor = fit.FloorOf(residual);
    for (std::size_t j = 0; j < tones.size() && j + 1 < significance.size(); ++j) {
        const FitTone& t = tones[j];
        const double snr = significance[j] / fit.NoiseVariance(floor, t.omega / binRad);
        const double amplitude = std::hypot(t.a, t.b);
        if (!(snr > threshold) || !(amplitude > 0.0))
            continue;
        // a cos + b sin = A cos(w t + phi) with phi = atan2(-b, a); t = -centre at sample 0.
        const double perBin = 0.25 * amplitude * amplitude * binGain / fit.NoiseVariance(floor, t.omega / binRad, true);
        add(t.omega, amplitude, std::remainder(std::atan2(-t.b, t.a) - t.omega * centre, 2.0 * kPi), perBin);
    }
    if (!significance.empty()) {
        const double snr = significance.back() / fit.NoiseVariance(floor, half);
        const double amplitude = std::fabs(fit.HalfRate());
        if (snr > threshold && amplitude > 0.0)
            add(kPi, amplitude, fit.HalfRate() < 0.0 ? kPi : 0.0, amplitude * amplitude * binGain / fit.NoiseVariance(floor, half, true));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const ToneEstimate& l, const ToneEstimate& r) { return l.amplitude > r.amplitude; });
    if (static_cast<int>(result.size()) > count)
        result.resize(Idx(count));
    return result;
}
