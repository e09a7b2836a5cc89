// Float samples that are no number (NaN, infinities: a crashed plug-in, a bad export).
// They read as 0.0; the load counts them so that it can say so.
#pragma once

#include <cstdint>
#include <cstdio>

#include "wave/WaveHeader.h"

// How many of the samples in the data chunk of a float WAVE are not finite, over the
// frames the file holds; 0 for integer PCM. Reads the stream from the data on.
std::int64_t CountNonFiniteSamples(FILE* fp, const WaveHeader& header);
