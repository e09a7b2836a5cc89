// The tone estimate: how close it reads synthetic tones, beside the nearest bin and the
// parabola through three dB values, and the cost of one estimate.
#pragma once

void RegisterToneBenchmarks();

// Measures the synthetic cases and prints the table of largest errors per window.
void PrintToneAccuracy();
