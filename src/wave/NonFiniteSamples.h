// Float samples that are no number (NaN, infinities: a crashed plug-in, a bad export).
// They read as 0.0; the load counts them so that it can say so.
#pragma once

#include <cstdint>
#include <cstdio>

#include "wave/WaveHeader.h"

// A 64-bit float sample at or beyond 2^128 (past any 32-bit float, +770 dBFS) is no sound:
// the sums of squares of a spectrum would overflow to infinity. It reads as 0.0 too.
inline constexpr double kSampleBeyondRange = 0x1p128;

// How many of the samples in the data chunk of a float WAVE are not finite, over the
// frames the file holds; 0 for integer PCM. Reads the stream from the data on. Where
// beyondRange is given, the finite ones at or beyond kSampleBeyondRange go there.
std::int64_t CountNonFiniteSamples(FILE* fp, const WaveHeader& header, std::int64_t* beyondRange = nullptr);
