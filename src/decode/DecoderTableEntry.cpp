// The decoder's table, linked into a program or exported by the module.
#include "decode/DecoderLink.h"
#include "decode/SoundFileDecoder.h"

extern "C" const DecoderTable* sonalyx_decoder_table();

extern "C" __attribute__((visibility("default"))) const DecoderTable* sonalyx_decoder_table()
{
    static const DecoderTable table{DecoderAbiTag(), &SoundFileDecoder::ReadFacts, &SoundFileDecoder::Decode};
    return &table;
}
