// The decoder's table, linked into a program or exported by the module.
#include "decode/DecoderLink.h"
#include "decode/SoundFileDecoder.h"

#include "analysis/OnCores.h"

extern "C" const DecoderTable* sonalyx_decoder_table();

extern "C" __attribute__((visibility("default"))) const DecoderTable* sonalyx_decoder_table()
{
    static const DecoderTable table{
        DecoderAbiTag(), &SoundFileDecoder::ReadFacts,
        [](FILE* fp, const MemoryHeadroom& headroom, std::int64_t extraBytesPerFrame, SoundFileFacts& facts,
           std::unique_ptr<DecodedSignal>& signal, bool oneCore) {
            // The module keeps its own copy of the thread's setting: the caller's comes along.
            const bool before = analysis::t_onOneCore;
            analysis::t_onOneCore = oneCore;
            const WaveLoadResult result = SoundFileDecoder::Decode(fp, headroom, extraBytesPerFrame, facts, signal);
            analysis::t_onOneCore = before;
            return result;
        }};
    return &table;
}
