// Which reader takes a file: the PCM WAVE reader for what it reads (its record, its mends,
// its messages), the decoder for the rest (other containers, compressed or companded
// WAVE tags, sample bits that are not whole bytes, a data chunk before "fmt ").
#pragma once

#include <cstdio>

#include "wave/WaveHeader.h"
#include "wave/WaveLoadResult.h"

struct SoundFileRoute {
    bool decode = false;  // try the decoder first
    bool isWave = false;  // a RIFF, RF64 or BW64 WAVE file

    // Whether the header's format is PCM, integer or float.
    static bool IsPcm(const WaveHeader& header);
    // From the reader's header facts of the file at fp (read from its start).
    static SoundFileRoute Choose(FILE* fp, const WaveHeader& header, const WaveLoadResult& readerFacts);

    // The answer for a file the decoder refused: the reader's where it has one to give,
    // else the decoder's.
    const WaveLoadResult& Fallback(const WaveLoadResult& reader, const WaveLoadResult& decoder) const;
};
