// A frame of uniform noise under an uneven window, its last samples past the span (zeros),
// and the powers of FFTW's whole transform of it: the truth for the transforms that take
// a frame by chunks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/RealFft.h"
#include "support/UniformNoise.h"

namespace test {

struct WindowedNoiseFrame {
    std::vector<double> samples;
    std::vector<double> window;
    std::size_t inside = 0;       // samples within the span
    std::vector<double> powers;   // |X_k|^2, k = 0 .. length / 2

    WindowedNoiseFrame(int length, std::uint32_t seed)
        : samples(UniformNoise(static_cast<std::size_t>(length), seed)), window(samples.size()),
          inside(samples.size() - 5)
    {
        const std::size_t n = samples.size();
        for (std::size_t i = 0; i < n; ++i)
            window[i] = 0.5 + 0.25 * static_cast<double>(i % 3);
        std::vector<double> frame(n, 0.0);
        for (std::size_t i = 0; i < inside; ++i)
            frame[i] = samples[i] * window[i];
        analysis::RealFft whole(length);
        powers.resize(static_cast<std::size_t>(whole.Bins()));
        whole.Power(frame.data(), powers.data());
        double total = 0.0;
        for (const double p : powers)
            total += p;
        m_floor = 1e-13 * total / static_cast<double>(powers.size());
    }

    // The frame into transform, chunk samples at a time.
    template <class Transform>
    void StoreByChunks(Transform& transform, std::size_t chunk) const
    {
        const std::size_t n = samples.size();
        for (std::size_t at = 0; at < n; at += chunk) {
            const std::size_t count = std::min(chunk, n - at);
            transform.StoreWindowed(at, samples.data() + at, window.data() + at,
                                    std::clamp<std::size_t>(inside, at, at + count) - at, count);
        }
    }

    // The bound of a split transform's rounding for bin k.
    double Tolerance(std::size_t k) const { return 1e-11 * powers[k] + m_floor; }

private:
    double m_floor = 0.0;  // a bin's error beside the mean power, where a bin holds little
};

} // namespace test
