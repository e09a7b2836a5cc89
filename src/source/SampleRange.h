// The largest sample any source reads as sound, shared by the WAVE reader and the decoded store.
#pragma once

// A 64-bit float sample at or beyond 2^128 (past any 32-bit float, +770 dBFS) is no sound:
// the sums of squares of a spectrum would overflow to infinity. It reads as 0.0 too.
inline constexpr double kSampleBeyondRange = 0x1p128;
