// The frequency weightings of noise measurements: A (IEC 61672-1) and the CCIR / ITU-R
// BS.468 curve, as the standards' analytic responses (A normalised to 0 dB at 1 kHz by
// its +2.00 dB constant, 468 with its own 0 dB at 1 kHz).
#pragma once

#include <optional>
#include <string_view>

namespace analysis {

enum class Weighting { None, A, Ccir468 };

// The gain in dB at hz; minus infinity at 0 Hz for A and 468.
double WeightingGainDb(Weighting weighting, double hz);
// The power gain (the square of the amplitude gain) at hz.
double WeightingPowerGain(Weighting weighting, double hz);
// "none", "a", "ccir468-rms" (also read as "ccir468").
const char* WeightingName(Weighting weighting);
std::optional<Weighting> WeightingFromName(std::string_view name);

} // namespace analysis
