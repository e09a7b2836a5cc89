// Why a WAVE file was not taken, or what the user should hear about one that was: a value
// that the edges turn into text.
#pragma once

#include <cstdint>

#include "memory/MemoryLimit.h"

enum class WaveError {
    None,
    CannotOpen,      // the file could not be opened for reading; osError says why
    IsDirectory,     // the path names a directory
    NotRegularFile,  // a FIFO, device or socket; value holds the file type bits (S_IFMT)
    ReadError,       // reading failed (not the end of the file); osError says why
    NoDataChunk,     // no "data" chunk was found
    BadChannels,     // channel count below 1
    BadBitsPerSample,  // fewer than 8 bits per sample
    BadBytesPerSample, // more than 8 bytes per sample
    BadSampleRate,   // sample rate below 1
    NoFrames,        // the data chunk holds no whole frame
    NotEnoughMemory, // the sample buffers would not fit: value bytes needed, availableBytes left
    OutOfMemory,     // the sample buffers could not be allocated
};

enum class WaveWarning {
    None,
    DataCut,  // the data chunk runs beyond what the record's 32-bit size can hold: loaded up to it
};

struct WaveLoadResult {
    WaveError error = WaveError::None;
    std::int64_t value = 0;           // the offending header value, where there is one
    std::int64_t availableBytes = 0;  // NotEnoughMemory: what the tightest limit leaves
    MemoryLimit limit = MemoryLimit::None;  // NotEnoughMemory: which limit that is
    int osError = 0;                  // CannotOpen, ReadError: the errno of the failure
    WaveWarning warning = WaveWarning::None;  // of an accepted load
    std::int64_t dataBytesInFile = 0;         // DataCut: the bytes the data chunk holds

    bool ok() const { return error == WaveError::None; }
    explicit operator bool() const { return ok(); }
};
