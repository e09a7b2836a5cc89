// The header above the plot: the facts of the loaded signal, and the screen shown
// before any signal is.
#pragma once

#include <cstdint>

class CDC;

struct HeaderFacts {
    std::int16_t channels = 0;
    std::int32_t sampleRateHz = 0;
    std::int16_t bitsPerSample = 0;
    std::int32_t dataBytes = 0;
    double durationS = 0.0;
};

// "Mono" or "Stereo" and the four facts under their names, from (x, y).
void DrawSignalHeader(CDC* pDC, int x, int y, const HeaderFacts& facts);
// The program's name, what it does and how to load a file.
void DrawIdleScreen(CDC* pDC);
