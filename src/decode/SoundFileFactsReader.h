// The facts of any sound file without its samples, as a load would give them: what
// `sonalyx-cli info` prints.
#pragma once

#include <optional>

#include "decode/SoundFileFacts.h"
#include "wave/WaveHeader.h"
#include "wave/WaveLoadResult.h"

// header: the PCM WAVE's own, or the one of the PCM a decoded file loads as; decoded: the
// container and codec of a file the decoder reads, nothing for a PCM WAVE.
WaveLoadResult ReadSoundFileFacts(const char* path, WaveHeader& header, std::optional<SoundFileFacts>& decoded);
