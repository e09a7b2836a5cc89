// Synthetic tones on the 16-bit scale in one frame, analysed as the view analyses its
// frame: the cases of the tone estimator's tests and of its benchmark. Header only, so
// that the benchmark uses it without the test framework.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "view/SonalyxView.h"
#include "analysis/ToneEstimator.h"

namespace test {

struct SyntheticTone {
    double bin;        // frequency in bins
    double levelDbfs;
    double phaseRad;   // of the cosine at the first sample
};

// frames samples of the tones' sum, rounded and clipped as a 16-bit file holds them; the
// view's window of kind and the spectrum of the frame at position 0.
struct SyntheticToneFrame {
    static constexpr int kN = CSonalyxView::kFftLength;
    static constexpr double kFullScale = 32768.0;

    CSonalyxView view;
    std::vector<double> signal;
    double samples[kN];  // the frame as the estimator reads it, zeros past real
    int real = 0;
    double sampleRateHz;

    SyntheticToneFrame(int kind, const std::vector<SyntheticTone>& tones, double rateHz, int frames = kN)
        : signal(static_cast<std::size_t>(frames)), sampleRateHz(rateHz)
    {
        const double pi = std::acos(-1.0);
        for (int n = 0; n < frames; ++n) {
            double x = 0.0;
            for (const SyntheticTone& t : tones)
                x += kFullScale * std::pow(10.0, t.levelDbfs / 20.0) * std::cos(2.0 * pi * t.bin * n / kN + t.phaseRad);
            signal[static_cast<std::size_t>(n)] = std::clamp(std::nearbyint(x), -32768.0, 32767.0);
        }
        view.m_nFrames = frames;
        view.m_nFftPos = 0;
        view.MakeWindow(kind);
        view.Fft(signal.data(), view.m_dSpectrum);
        real = view.CopyFrame(signal.data(), samples);
    }

    ToneFrame Tones() const
    {
        ToneFrame f;
        f.samples = samples;
        f.sampleCount = real;
        f.window = view.m_dWindow;
        f.spectrum = view.m_dSpectrum;
        f.sampleRateHz = sampleRateHz;
        f.fullScale = kFullScale;
        f.length = kN;
        f.quantum = 1.0;  // rounded to integers
        return f;
    }

    std::vector<ToneEstimate> Estimate(int count) const { return ToneEstimator::Estimate(Tones(), count); }
};

} // namespace test
