// Distances in bins that the parts of the tone fit share: where a tone has become the
// constant or the half-rate term, how far its own lobe reaches, which tones fit together.
#pragma once

namespace analysis {

constexpr double kTonePi = 3.14159265358979323846;
// A tone that reaches this close to 0 or half the rate has become the constant or the
// half-rate component, which the model holds on their own.
constexpr double kEdgeBins = 0.1;
constexpr double kLobeBins = 4.0;  // bins around a tone its own fit shapes (widest main lobe)
// Tones closer than this many bins are fitted together; farther ones in turn, each against
// what the others leave (their coupling is weak, so the turns converge in a few sweeps).
constexpr double kGroupBins = 6.0;

} // namespace analysis
