// Reproducible noise, uniform in -0.5 .. 0.5: signals whose every bin holds some power.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace test {

inline std::vector<double> UniformNoise(std::size_t n, std::uint32_t seed)
{
    std::vector<double> x(n);
    for (double& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
    }
    return x;
}

} // namespace test
