// Why a WAVE file was not taken: an error value that the edges turn into text.
#pragma once

#include <cstdint>

enum class WaveError {
    None,
    CannotOpen,      // the file could not be opened for reading
    NoDataChunk,     // no "data" chunk was found
    BadChannels,     // channel count below 1
    BadBitsPerSample,  // fewer than 8 bits per sample
    BadBytesPerSample, // more than 8 bytes per sample
    BadSampleRate,   // sample rate below 1
    NoFrames,        // the data chunk holds no whole frame
    OutOfMemory,     // the sample buffers could not be allocated
};

struct WaveLoadResult {
    WaveError error = WaveError::None;
    std::int64_t value = 0;  // the offending header value, where there is one

    bool ok() const { return error == WaveError::None; }
    explicit operator bool() const { return ok(); }
};
