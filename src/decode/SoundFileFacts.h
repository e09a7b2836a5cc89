// What a sound file other than a PCM WAVE is, as its container states it and as its
// samples decode: the facts of the PCM it loads as, and the names of its container and
// codec.
#pragma once

#include <cstdint>
#include <string>

#include "source/SignalSource.h"

struct SoundFileFacts {
    SignalFacts signal;       // frames: as decoded, or as the container states them (info)
    std::string container;    // FFmpeg's short names: "flac", "mov,mp4,m4a,3gp,3g2,mj2"
    std::string codec;        // "flac", "mp3float"
    std::string containerName;  // and their long ones: "raw FLAC", "QuickTime / MOV"
    std::string codecName;      // "FLAC (Free Lossless Audio Codec)"
    std::int64_t statedFrames = -1;  // from the container's length; -1 where it states none
    bool statedExactly = false;      // statedFrames is a PCM data chunk's, to the frame
    std::int64_t framesInFile = -1;  // statedExactly: the frames the file holds of them
};
