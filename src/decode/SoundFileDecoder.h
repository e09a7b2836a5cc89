// Sound files other than PCM WAVE, through FFmpeg's libavformat and libavcodec: the first
// audio stream of any container they read, decoded to the PCM that ffmpeg itself gives
// (integer codecs at their bit depth, lossy ones as 32-bit floats, the encoder's delay and
// padding trimmed as ffmpeg trims them). Everything runs over the stream the caller has
// opened; no other file or URL is ever opened.
#pragma once

#include <cstdio>
#include <memory>

#include "source/DecodedSignal.h"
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
    static WaveLoadResult Decode(FILE* fp, const MemoryHeadroom& headroom, std::int64_t extraBytesPerFrame,
                                 SoundFileFacts& facts, std::unique_ptr<DecodedSignal>& signal);

    // How a decode spreads over the cores.
    struct Plan {
        int codecThreads = 0;  // the codec's threads for a decode in one (0: one a core)
        int parts = 0;         // parts side by side where the file seeks exactly (0: by the cores, 1: none)
        std::int64_t minPartFrames = std::int64_t{1} << 18;
    };
    // Decode as planned; *inParts tells whether the file was decoded in parts.
    static WaveLoadResult DecodeAs(const Plan& plan, FILE* fp, const MemoryHeadroom& headroom, std::int64_t extraBytesPerFrame,
                                   SoundFileFacts& facts, std::unique_ptr<DecodedSignal>& signal, bool* inParts = nullptr);

    // Bytes per frame the window's record takes beside the decoded samples.
    static constexpr std::int64_t kRecordBytesPerFrame = 2 * sizeof(double);
};
