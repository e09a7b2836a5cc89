#include "decode/SoundFileRoute.h"

#include <cstring>

namespace {

std::uint32_t Le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Whether the padded walk over the chunks meets "data" before "fmt ".
bool DataBeforeFormat(FILE* fp)
{
    // The first chunk follows the 12 bytes of RIFF id, size and form type.
    std::int64_t at = 12;
    // The cap bounds the walk over a file made of very many small chunks.
    for (int chunk = 0; chunk < 256; ++chunk) {
        unsigned char head[8];
        if (fseeko(fp, static_cast<off_t>(at), SEEK_SET) != 0 || std::fread(head, 1, 8, fp) != 8)
            return false;
        if (std::memcmp(head, "fmt ", 4) == 0)
            return false;
        if (std::memcmp(head, "data", 4) == 0)
            return true;
        const std::uint32_t size = Le32(head + 4);
        // Chunks are padded to even length: a size of 5 at offset 12 leads to 12 + 8 + 5 + 1 = 26.
        // The 64-bit sum holds sizes near 4 GiB.
        at += 8 + static_cast<std::int64_t>(size) + (size & 1);
    }
    return false;
}

} // namespace

SoundFileRoute SoundFileRoute::Choose(FILE* fp, const WaveHeader& h, const WaveLoadResult& facts)
{
    SoundFileRoute route;
    unsigned char magic[12] = {};
    const bool whole = std::fseek(fp, 0, SEEK_SET) == 0 && std::fread(magic, 1, 12, fp) == 12;
    route.isWave = whole && std::memcmp(magic + 8, "WAVE", 4) == 0 &&
                   (std::memcmp(magic, "RIFF", 4) == 0 || std::memcmp(magic, "RF64", 4) == 0 ||
                    std::memcmp(magic, "BW64", 4) == 0);
    if (!route.isWave) {
        route.decode = true;
        return route;
    }
    if (!IsPcm(h))
        route.decode = true;
    else if (facts)
        route.decode = h.bitsPerSample > 8 && h.bitsPerSample % 8 != 0;  // samples in the high bits
    else
        route.decode = facts.error == WaveError::NoDataChunk && DataBeforeFormat(fp);
    return route;
}

bool SoundFileRoute::IsPcm(const WaveHeader& h)
{
    return h.formatTag == 1 || h.formatTag == 3 || (h.formatTag == 0xFFFE && (h.subFormat == 1 || h.subFormat == 3));
}

const WaveLoadResult& SoundFileRoute::Fallback(const WaveLoadResult& reader, const WaveLoadResult& decoder) const
{
    if (reader || isWave)
        return reader;
    // Bytes nobody can place are no sound file, not a WAVE without its data chunk; an
    // empty file and a failed read keep the reader's word for them.
    if (decoder.error == WaveError::NotSoundFile && decoder.detail.empty() && reader.error != WaveError::NoDataChunk)
        return reader;
    return decoder;
}
