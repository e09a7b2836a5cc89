// The header above the plot: the facts of the loaded signal, and the screen shown
// before any signal is.
#pragma once

#include <cstdint>
#include <string>

class CDC;

struct HeaderFacts {
    std::int16_t channels = 0;
    std::int32_t sampleRateHz = 0;
    std::int16_t bitsPerSample = 0;
    std::int64_t dataBytes = 0;  // also beyond the record's 32-bit field, for a file read in place
    double durationS = 0.0;
    std::string decodedFormat;  // container and codec of a decoded file; empty for a PCM WAVE
};

// "Mono" or "Stereo" and the four facts under their names, from (x, y); for a decoded
// file, its container and codec on a line below.
void DrawSignalHeader(CDC* pDC, int x, int y, const HeaderFacts& facts);
// The program's name, what it does and how to load a file.
void DrawIdleScreen(CDC* pDC);
