// libFuzzer harness for the decoding glue: any bytes as a sound file, through the choice of
// reader, the decoder's demux and decode loop, the decoded samples as a signal source and
// the header-only facts. FFmpeg's demuxers and decoders are fuzzed upstream; what is
// checked here is our walk over their output: no read outside the samples, no endless
// loop, and a loaded signal whose facts agree with its header and its samples.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "decode/SoundFileDecoder.h"
#include "decode/SoundFileOpening.h"
#include "support/WaveBuilder.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "invariant broken: %s: %s\n", what, detail.c_str());
    std::abort();
}

} // namespace

extern "C" const char* __asan_default_options()
{
    // A small quarantine: FFmpeg frees and allocates its buffers by the thousand, and
    // ASan's default quarter of a GiB held back would climb to the RSS limit by itself.
    return "allocator_may_return_null=1:max_allocation_size_mb=1024:detect_leaks=1:quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const test::Bytes bytes(data, data + size);
    // 256 MiB of room: a stated length past it is refused before the decode.
    MemoryHeadroom headroom;
    headroom.system = std::int64_t{256} << 20;

    test::MemoryFile file(bytes);
    SoundFileOpening opening = SoundFileOpening::Open(file.get(), headroom, SoundFileDecoder::kRecordBytesPerFrame);
    test::MemoryFile again(bytes);
    SoundFileFacts facts;
    const WaveLoadResult header = SoundFileDecoder::ReadFacts(again.get(), facts);

    if (opening.decoded == nullptr) {
        if (opening.result.ok() != opening.useReader)
            Fail("opening", "neither refused nor given to a reader");
        return 0;
    }
    if (!opening.result)
        Fail("opening", "samples decoded for a refused file");
    if (!header)
        Fail("header only", "refused a file that decodes");
    const DecodedSignal& s = *opening.decoded;
    const SignalFacts& f = s.Facts();
    const WaveHeader& h = opening.header;
    if (f.frames < 1 || f.frames != h.frames)
        Fail("frames", std::to_string(f.frames) + " decoded, " + std::to_string(h.frames) + " in the header");
    if (f.channels != h.channels || f.channels < 1)
        Fail("channels", std::to_string(f.channels) + " against " + std::to_string(h.channels));
    if (h.dataBytes != h.frames * h.blockAlign || h.blockAlign != h.channels * (h.bitsPerSample / 8))
        Fail("header", "data bytes, block align and frames disagree");
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16 && f.bitsPerSample != 24 && f.bitsPerSample != 32 &&
        f.bitsPerSample != 64)
        Fail("bits", std::to_string(f.bitsPerSample));

    // Every choice, across both ends of the signal.
    std::vector<double> out(300);
    const std::int64_t starts[] = {-100, 0, f.frames / 2, f.frames - 100, f.frames + 5};
    for (const std::int64_t start : starts) {
        for (int c = 0; c < f.channels && c < 8; ++c) {
            if (s.Read({ChannelChoice::Kind::Index, c}, start, out.size(), out.data()) != SourceError::None)
                Fail("read", "channel " + std::to_string(c));
            for (std::size_t k = 0; k < out.size(); ++k) {
                const std::int64_t frame = start + static_cast<std::int64_t>(k);
                const bool inside = frame >= 0 && frame < f.frames;
                if (!inside && out[k] != 0.0)
                    Fail("read", "a sample outside the signal is not 0.0");
                if (inside && !std::isfinite(out[k]))
                    Fail("read", "a sample that is not finite");  // floats that are no number read as 0
            }
        }
        const SourceError mid = s.Read({ChannelChoice::Kind::Mid, 0}, start, out.size(), out.data());
        if ((mid == SourceError::None) != (f.channels >= 2))
            Fail("read", "mid of " + std::to_string(f.channels) + " channels");
    }
    if (s.Read({ChannelChoice::Kind::Index, f.channels}, 0, out.size(), out.data()) != SourceError::NoSuchChannel)
        Fail("read", "a channel past the last");
    return 0;
}
