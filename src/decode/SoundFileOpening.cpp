/*
 * Opens a sound file for loading: the WAVE reader's facts choose the route, and a routed file is
 * decoded on the spot. Otherwise the stream is handed back at its start for the reader. The caller
 * keeps ownership of the stream.
 */
#include "decode/SoundFileOpening.h"

#include "decode/DecodedWaveHeader.h"
#include "decode/SoundFileDecoder.h"
#include "decode/SoundFileRoute.h"
#include "wave/WaveFileReader.h"

SoundFileOpening SoundFileOpening::Open(FILE* fp, const MemoryHeadroom& headroom, std::int64_t extraBytesPerFrame,
                                       bool asRecord)
{
    SoundFileOpening opening;
    WaveHeader waveHeader;
    const WaveLoadResult reader = WaveFileReader(fp).ReadFacts(waveHeader);
    const SoundFileRoute route = SoundFileRoute::Choose(fp, waveHeader, reader);
    if (route.decode) {
        const WaveLoadResult decoded = SoundFileDecoder::Decode(fp, headroom, extraBytesPerFrame, opening.facts, opening.decoded, asRecord);
        if (decoded) {
            opening.header = DecodedWaveHeader(opening.decoded->Facts());
            // The header may count fewer frames than were decoded; cutting the samples keeps the
            // two equal.
            opening.decoded->Truncate(opening.header.frames);
            opening.result = decoded;
            return opening;
        }
        opening.decoded.reset();
        // Fallback returns a reference to one of its arguments, so the address tells whose answer
        // won.
        if (&route.Fallback(reader, decoded) == &decoded) {
            opening.result = decoded;
            return opening;
        }
    }
    opening.result = reader;
    opening.header = waveHeader;
    opening.useReader = reader.ok();
    std::rewind(fp);
    return opening;
}

std::string DecodedFormatLine(const SoundFileFacts& facts) { return facts.containerName + ", " + facts.codecName; }
