// The header a PCM WAVE file of decoded samples states: what the record shows of a file
// the decoder read.
#pragma once

#include "source/SignalSource.h"
#include "wave/WaveHeader.h"

// Every frame, also beyond what the record's 32-bit data size holds.
WaveHeader DecodedWaveHeader(const SignalFacts& facts);
