// Why a WAVE file was not taken, or what the user should hear about one that was: a value
// that the edges turn into text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "memory/MemoryLimit.h"

enum class WaveError {
    None,
    CannotOpen,      // the file could not be opened for reading; osError says why
    IsDirectory,     // the path names a directory
    NotRegularFile,  // a FIFO, device or socket; value holds the file type bits (S_IFMT)
    ReadError,       // reading failed (not the end of the file); osError says why
    NoDataChunk,     // no "data" chunk was found
    EmptyFile,       // the file holds no byte at all
    BadChannels,     // channel count below 1
    BadBitsPerSample,  // fewer than 8 bits per sample
    BadBytesPerSample, // more than 8 bytes per sample
    BadSampleRate,   // sample rate below 1
    NoFrames,        // the data chunk holds no whole frame
    NotEnoughMemory, // the sample buffers would not fit: value bytes needed, availableBytes left
    OutOfMemory,     // the sample buffers could not be allocated
    // Files the decoder reads (any sound file but a PCM WAVE); detail names what was met.
    NotSoundFile,     // no sound file the decoder can read; detail: what the file is, if known
    UnreadableContainer, // a container recognised but not read (cut, damaged); detail: which, and why
    UnsupportedCodec, // an audio stream whose codec cannot be decoded; detail: the codec
    NothingDecoded,   // the audio stream gave no sample; detail: the codec
    DecoderStalled,   // the decoder went on without reading or giving anything
    BadDecodedFormat, // decoded samples the record cannot take; detail: their format
    DecoderMissing,   // the decoder's module cannot be loaded; detail: why
    NamesOtherInputs, // a playlist, manifest or stream description (HLS, DASH, SDP); detail: which
};

// The osError of a read from a file that no longer holds the samples it held when it
// was opened (cut or rewritten underneath): no errno, a fault of its own.
inline constexpr int kFileChangedError = -1;

enum class WaveWarning {
    None,
    DataCut,        // the data chunk runs beyond what the record's 32-bit size can hold: loaded up to it (a record load)
    DataShort,      // the file ends before the data its header states: the missing samples are 0.0
    StreamCut,      // the decoded stream breaks off before the length its container states
    DamagedStream,  // packets that would not demux or decode were skipped
    FormatChanged,  // the stream changes its rate, channels or sample format: loaded up to there
};

struct WaveLoadResult {
    WaveError error = WaveError::None;
    std::int64_t value = 0;           // the offending header value, where there is one
    std::int64_t availableBytes = 0;  // NotEnoughMemory: what the tightest limit leaves
    MemoryLimit limit = MemoryLimit::None;  // NotEnoughMemory: which limit that is
    int osError = 0;                  // CannotOpen, ReadError: the errno of the failure
    WaveWarning warning = WaveWarning::None;  // of an accepted load
    std::int64_t dataBytesInFile = 0;         // DataCut: the bytes the data chunk holds
    std::int64_t framesInFile = 0;            // DataShort: the whole frames the file holds
    std::int64_t framesStated = 0;            // DataShort, StreamCut: frames the header or container states
    std::string detail = {};                  // the decoder's refusals: what was met
    std::int64_t framesDecoded = 0;           // the decoder's warnings: frames loaded
    std::int64_t damagedPackets = 0;          // DamagedStream: packets skipped
    std::int64_t nonFiniteSamples = 0;        // of an accepted load: float samples that were no number, read as 0
    std::optional<std::uint16_t> undecodedTag = std::nullopt;  // of an accepted load: a WAVE's format tag (not PCM) the decoder refused, its bytes read as PCM
    std::int64_t beyondRangeSamples = 0;      // of an accepted load: finite float samples too large to analyse, read as 0
    bool readInPlace = false;  // the window's record cannot hold the file: it reads it in place

    bool ok() const { return error == WaveError::None; }
    explicit operator bool() const { return ok(); }
};
