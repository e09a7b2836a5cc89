// The decoder of every sound file but a PCM WAVE, reached through one table: linked into
// the window and the tests, loaded from its own module at its first use in sonalyx-cli, so
// that a command on a WAVE file never pays for loading FFmpeg's and libmagic's libraries.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "source/DecodedSignal.h"
#include "decode/SoundFileFacts.h"
#include "memory/MemoryBudget.h"
#include "wave/WaveLoadResult.h"

// What the module hands over. abiTag must equal the loader's: a module of another build
// is refused rather than called.
struct DecoderTable {
    const char* abiTag;
    WaveLoadResult (*readFacts)(FILE* fp, SoundFileFacts& facts);
    // oneCore: the caller's thread works on one core (a batch's job), as the module's own
    // copy of that thread's setting cannot know.
    WaveLoadResult (*decode)(FILE* fp, const MemoryHeadroom& headroom, std::int64_t extraBytesPerFrame,
                             SoundFileFacts& facts, std::unique_ptr<DecodedSignal>& signal, bool oneCore);
};

// The tag of this build's table: the version and the sizes of what crosses the table.
const char* DecoderAbiTag();

// The module's file name (see ProgramModule for where it is looked for).
inline constexpr const char* kDecoderModuleName = "sonalyx-decoder.so";

namespace DecoderLink {
// SoundFileDecoder's two calls, through the table. Without a decoder (the module missing
// or of another build) both refuse with WaveError::DecoderMissing and the reason.
// Loads the module now (where it is not linked in), so that what it maps counts in the
// process's size before a batch measures the room it has.
void LoadNow();
WaveLoadResult ReadFacts(FILE* fp, SoundFileFacts& facts);
WaveLoadResult Decode(FILE* fp, const MemoryHeadroom& headroom, std::int64_t extraBytesPerFrame,
                      SoundFileFacts& facts, std::unique_ptr<DecodedSignal>& signal);
} // namespace DecoderLink
