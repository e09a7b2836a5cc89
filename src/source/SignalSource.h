// A signal the analysis reads: its facts and the samples of one channel (or a mix of two)
// from any frame on, read on demand. The window program's record, a file read in place
// and a decoder of other formats are all sources of this one kind, so every analysis
// (one frame, an average, a spectrogram, a measurement) is written once against it.
#pragma once

#include <cstddef>
#include <cstdint>

struct SignalFacts {
    std::int64_t frames = 0;     // sample frames the source holds
    double sampleRateHz = 0.0;
    int channels = 0;
    int bitsPerSample = 0;       // of the samples as loaded (a decoded file: of its PCM)
    bool isFloat = false;
};

// Which samples of each frame the analysis takes.
struct ChannelChoice {
    enum class Kind { Index, Mid, Side };
    Kind kind = Kind::Index;
    int index = 0;  // Kind::Index: 0-based; 0 is the left (or only) channel
};

enum class SourceError {
    None,
    ReadError,      // the file could not be read; the source's OsError() says why
    NoSuchChannel,  // the choice names a channel the signal does not have
};

class SignalSource {
public:
    virtual ~SignalSource() = default;

    virtual const SignalFacts& Facts() const = 0;

    // count samples of channel from frame start into out, 0.0 wherever the signal holds
    // none (start may lie beyond the end). Safe to call from several threads at once.
    virtual SourceError Read(const ChannelChoice& channel, std::int64_t start, std::size_t count,
                             double* out) const = 0;

    // The errno of the last failed read; 0 while none has failed.
    virtual int OsError() const { return 0; }
};
