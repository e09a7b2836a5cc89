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
    std::string decodedFormat;  // what a decoded file is ("FLAC (可逆圧縮)"); empty for a PCM WAVE
};

// Where the decoded file's line sits above the header's first row, in logical units:
// one text cell (16) above it, clear of the row and of the plot's caption below.
inline constexpr int kDecodedFormatDy = -16;

// "Mono", "Stereo" or "4 ch" and the four facts under their names, from (x, y); for a
// decoded file, what it is on a line above.
void DrawSignalHeader(CDC* pDC, int x, int y, const HeaderFacts& facts);
// The program's name, what it does and how to load a file.
void DrawIdleScreen(CDC* pDC);
