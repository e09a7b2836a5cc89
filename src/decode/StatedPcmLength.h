// The length a W64 or CAF file of PCM states in its own header. FFmpeg clamps a data
// chunk to what the file holds, so that a cut file would state no more than it has;
// read here first, the cut is told as a cut WAVE's is.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

struct StatedPcm {
    std::int64_t frames = 0;        // as the data chunk states them
    std::int64_t framesInFile = 0;  // the whole frames the file holds of them
};

// What the data chunk of a W64 or CAF file of PCM (or µ-law, A-law) states; none for
// other files, other codecs, or a CAF whose data runs to the end of the file. Leaves the
// stream at its start.
std::optional<StatedPcm> StatedPcmFrames(FILE* fp);
