// Seeded noise whose floor slopes as real recordings' do: pink (-3 dB an octave, Paul
// Kellet's filter, within 0.05 dB from 10 Hz at 44.1 kHz), brown (-6 dB an octave, a
// leaky integrator with its corner at 2 Hz) and tape hiss over a turntable's rumble
// (white noise plus noise below 20 Hz, 40 dB stronger). Header only, for the tests and
// the benchmarks alike.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace test {

enum class NoiseColour { kPink, kBrown, kHissWithRumble };

inline const char* NoiseColourName(NoiseColour c)
{
    return c == NoiseColour::kPink ? "pink" : c == NoiseColour::kBrown ? "brown" : "hiss with rumble";
}

// count samples of the noise at rateHz, scaled to rms (before any rounding), from seed.
// The filters run in for a second first, so that the record starts in their steady state.
inline std::vector<double> ColouredNoise(NoiseColour colour, int count, double rateHz, double rms, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> white(0.0, 1.0);
    const double pi = std::acos(-1.0);
    const int warm = static_cast<int>(rateHz);
    std::vector<double> out(static_cast<std::size_t>(count));
    std::vector<double> rumble;
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;  // pink's poles
    double level = 0.0;                                            // brown's integrator
    double r1 = 0.0, r2 = 0.0;                                     // rumble's two poles
    const double leak = std::exp(-2.0 * pi * 2.0 / rateHz);
    const double rumblePole = std::exp(-2.0 * pi * 20.0 / rateHz);
    for (int n = -warm; n < count; ++n) {
        const double w = white(rng);
        double y = 0.0;
        switch (colour) {
        case NoiseColour::kPink:
            b0 = 0.99886 * b0 + w * 0.0555179;
            b1 = 0.99332 * b1 + w * 0.0750759;
            b2 = 0.96900 * b2 + w * 0.1538520;
            b3 = 0.86650 * b3 + w * 0.3104856;
            b4 = 0.55000 * b4 + w * 0.5329522;
            b5 = -0.7616 * b5 - w * 0.0168980;
            y = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
            b6 = w * 0.115926;
            break;
        case NoiseColour::kBrown:
            level = leak * level + w;
            y = level;
            break;
        case NoiseColour::kHissWithRumble:
            r1 = rumblePole * r1 + (1.0 - rumblePole) * white(rng);
            r2 = rumblePole * r2 + (1.0 - rumblePole) * r1;
            y = w;
            if (n >= 0)
                rumble.push_back(r2);
            break;
        }
        if (n >= 0)
            out[static_cast<std::size_t>(n)] = y;
    }
    if (!rumble.empty()) {
        // The rumble 40 dB over the hiss, in power.
        double hiss = 0.0, low = 0.0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            hiss += out[i] * out[i];
            low += rumble[i] * rumble[i];
        }
        const double gain = low > 0.0 ? 100.0 * std::sqrt(hiss / low) : 0.0;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] += gain * rumble[i];
    }
    double power = 0.0;
    for (const double x : out)
        power += x * x;
    const double scale = power > 0.0 ? rms / std::sqrt(power / count) : 0.0;
    for (double& x : out)
        x *= scale;
    return out;
}

} // namespace test
