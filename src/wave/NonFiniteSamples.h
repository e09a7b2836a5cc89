// Float samples that are no number (NaN, infinities: a crashed plug-in, a bad export).
// They read as 0.0; the load counts them so that it can say so.
#pragma once

#include <cstdint>
#include <cstdio>

#include "source/SampleRange.h"
#include "wave/WaveHeader.h"

// How many of the samples in the data chunk of a float WAVE are not finite, over the
// frames the file holds; 0 for integer PCM. Reads the stream from the data on. Where
// beyondRange is given, the finite ones at or beyond kSampleBeyondRange go there.
std::int64_t CountNonFiniteSamples(FILE* fp, const WaveHeader& header, std::int64_t* beyondRange = nullptr);
