// Every analysis parameter's valid range and default, in one table: the command line's
// parser, the analysis settings dialog and the settings store all read it, so a value
// one of them takes the others take too.
#pragma once

namespace analysis {

struct ParameterRange {
    double low;
    double high;
    bool lowOpen;   // the low end itself is refused
    bool highOpen;  // the high end itself is refused
    double defaultValue;
    double step;    // the dialog's step

    constexpr bool Accepts(double v) const
    {
        return v >= low && v <= high && !(lowOpen && v == low) && !(highOpen && v == high);
    }
    // The ends a box showing decimals places can offer: an open end moves in by one place.
    constexpr double ShownLow(double place) const { return lowOpen ? low + place : low; }
    constexpr double ShownHigh(double place) const { return highOpen ? high - place : high; }
};

inline constexpr ParameterRange kFrameLengthRange{16, 1048576, false, false, 256, 1};
inline constexpr ParameterRange kKaiserBetaRange{0.0, 700.0, false, false, 8.6, 0.5};  // I0 of more overflows a double
inline constexpr ParameterRange kGaussianSigmaRange{0.0, 1e6, true, false, 0.4, 0.05};
inline constexpr ParameterRange kTukeyAlphaRange{0.0, 1.0, false, false, 0.5, 0.05};
inline constexpr ParameterRange kOverlapRange{0.0, 1.0, false, true, 0.5, 0.05};

} // namespace analysis
