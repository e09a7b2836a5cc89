// The plot's axes beyond the plain ones: a logarithmic frequency axis, and ranges of
// frequency and level zoomed into. Unset, the plot draws its plain axes exactly.
#pragma once

#include <optional>

struct PlotAxes {
    bool logFrequency = false;
    std::optional<double> freqMinHz;  // the left edge; unset: 0 Hz, or kLogFloorHz on a log axis
    std::optional<double> freqMaxHz;  // the right edge; unset: the frequency full scale
    std::optional<double> dbTop;      // the top edge in dB; unset: 0
    std::optional<double> dbBottom;   // the bottom edge; unset: minus the spectrum range

    // The left edge of a log axis when none is set (below the audible band).
    static constexpr double kLogFloorHz = 10.0;

    bool IsPlain() const { return !logFrequency && !freqMinHz && !freqMaxHz && !dbTop && !dbBottom; }
    bool operator==(const PlotAxes&) const = default;
};
