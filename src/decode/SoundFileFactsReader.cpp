/*
 * Gives a sound file's facts by asking the PCM WAVE reader first and the decoder only where the
 * route picks it. The function opens the stream and closes it itself.
 */
#include "decode/SoundFileFactsReader.h"

#include "decode/DecodedWaveHeader.h"
#include "decode/DecoderLink.h"
#include "decode/SoundFileDecoder.h"
#include "decode/SoundFileRoute.h"
#include "wave/WaveFileReader.h"

WaveLoadResult ReadSoundFileFacts(const char* path, WaveHeader& header, std::optional<SoundFileFacts>& decoded)
{
    // Cleared before anything can fail, so a value here means the decoder took the file.
    decoded.reset();
    FILE* fp = nullptr;
    if (const WaveLoadResult r = WaveFileReader::Open(path, &fp); !r)
        return r;
    WaveHeader waveHeader;
    const WaveLoadResult reader = WaveFileReader(fp).ReadFacts(waveHeader);
    const SoundFileRoute route = SoundFileRoute::Choose(fp, waveHeader, reader);
    WaveLoadResult result = reader;
    header = waveHeader;
    if (route.decode) {
        SoundFileFacts facts;
        const WaveLoadResult fromDecoder = DecoderLink::ReadFacts(fp, facts);
        if (fromDecoder) {
            header = DecodedWaveHeader(facts.signal);
            decoded = facts;
            result = fromDecoder;
        } else {
            // The header stays the WAVE reader's here, and the route picks which of the two
            // refusals is told.
            result = route.Fallback(reader, fromDecoder);
        }
    }
    std::fclose(fp);
    return result;
}
