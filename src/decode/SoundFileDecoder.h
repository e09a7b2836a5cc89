// Sound files other than PCM WAVE, through FFmpeg's libavformat and libavcodec: the first
// audio stream of any container they read, decoded to the PCM that ffmpeg itself gives
// (integer codecs at their bit depth, lossy ones as 32-bit floats, the encoder's delay and
// padding trimmed as ffmpeg trims them). Everything runs over the stream the caller has
// opened; no other file or URL is ever opened.
#pragma once

#include <cstdio>
#include <memory>

#include "decode/DecodedSignal.h"
#include "decode/SoundFileFacts.h"
#include "memory/MemoryBudget.h"
#include "wave/WaveLoadResult.h"

class SoundFileDecoder {
public:
    // The container's header and the codec's set-up only, no full decode, wherever the
    // container states its length; a full decode to count the frames where it does not.
    static WaveLoadResult ReadFacts(FILE* fp, SoundFileFacts& facts);

    // The whole stream into *signal. The memory the samples take, and extraBytesPerFrame
    // beside them (the window's record), is checked against headroom before decoding
    // (from the stated length) and again while decoding (when the stream runs longer, or
    // states no length). A stream that breaks off loads what decoded, with a warning.
    // With asRecord, a stream of one or two channels is decoded straight into the
    // record's buffers (DecodedSignal::KeepAsRecord), and extraBytesPerFrame is not asked for it.
    static WaveLoadResult Decode(FILE* fp, const MemoryHeadroom& headroom, std::int64_t extraBytesPerFrame,
                                 SoundFileFacts& facts, std::unique_ptr<DecodedSignal>& signal, bool asRecord = false);

    // Bytes per frame the window's record takes beside the decoded samples.
    static constexpr std::int64_t kRecordBytesPerFrame = 2 * sizeof(double);
};
