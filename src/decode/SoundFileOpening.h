// The first steps of every load of a sound file, over a stream the caller opened: the PCM
// WAVE reader's header facts, the choice of reader or decoder, and the decode where the
// decoder takes the file.
#pragma once

#include <cstdio>
#include <memory>

#include "source/DecodedSignal.h"
#include "decode/SoundFileFacts.h"
#include "memory/MemoryBudget.h"
#include "wave/WaveHeader.h"
#include "wave/WaveLoadResult.h"

struct SoundFileOpening {
    // The PCM WAVE reader takes the file: result holds its header facts (accepted).
    bool useReader = false;
    // What the load says: the refusal, or the facts of an accepted file and their warning.
    WaveLoadResult result;
    // Of a decoded file: the header of the PCM WAVE of its samples, its container and
    // codec, and the samples, cut to what the record holds.
    WaveHeader header;
    SoundFileFacts facts;
    std::unique_ptr<DecodedSignal> decoded;

    // extraBytesPerFrame: what the caller keeps per frame beside the decoded samples, for
    // the memory check (the window's record of doubles).
    static SoundFileOpening Open(FILE* fp, const MemoryHeadroom& headroom, std::int64_t extraBytesPerFrame);
};

// "raw FLAC, FLAC (Free Lossless Audio Codec)": the line the header shows for a decoded file.
std::string DecodedFormatLine(const SoundFileFacts& facts);
