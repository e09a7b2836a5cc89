/*
 * Finds the length that the data chunk of a W64 or CAF file states, beside the part of it that the
 * file holds. StatedPcmFrames tells the container by its first bytes and hands over to that
 * container's chunk walk. The walk must meet the format chunk before the data chunk, since the
 * block size found there turns bytes into frames in Held.
 */
#include "decode/StatedPcmLength.h"

#include <algorithm>
#include <cstring>

namespace {

// Bounds the walk, so a file of countless tiny chunks ends with no length.
constexpr int kMaxChunks = 1024;

// Little-endian, from the last byte down: 10 02 (hex) gives 0x0210. n may be at most 8.
std::uint64_t Le(const unsigned char* p, int n)
{
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

std::uint64_t Be(const unsigned char* p, int n)
{
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

bool ReadAt(FILE* fp, std::int64_t offset, unsigned char* to, std::size_t n)
{
    return offset >= 0 && fseeko(fp, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(to, 1, n, fp) == n;
}

// Sony Wave64: GUID-tagged chunks with 64-bit little-endian sizes that count their own
// 24-byte head, each padded to 8 bytes.
std::optional<StatedPcm> Held(FILE* fp, std::int64_t dataBytes, std::int64_t firstSample, std::int64_t framesPerBlock,
                              std::int64_t blockBytes)
{
    if (fseeko(fp, 0, SEEK_END) != 0)
        return std::nullopt;
    const std::int64_t size = ftello(fp);
    // A file that ends before its first sample gives 0, and bytes after the data chunk are not
    // counted. dataBytes must not be negative, which both callers check.
    const std::int64_t present = std::clamp<std::int64_t>(size - firstSample, 0, dataBytes);
    std::int64_t frames = 0, held = 0;
    // Division drops a partial block. With 4-byte blocks of one frame, 4000 stated bytes of which
    // 1002 are present give 1000 frames stated and 250 held.
    if (__builtin_mul_overflow(dataBytes / blockBytes, framesPerBlock, &frames) ||
        __builtin_mul_overflow(present / blockBytes, framesPerBlock, &held))
        return std::nullopt;  // more frames than any count holds: no length to trust
    return StatedPcm{frames, held};
}

std::optional<StatedPcm> W64Frames(FILE* fp)
{
    static constexpr unsigned char kTail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    std::int64_t blockAlign = 0;
    // The first chunk follows the 16-byte riff GUID, an 8-byte size and the 16-byte wave GUID.
    std::int64_t at = 40;
    for (int i = 0; i < kMaxChunks; ++i) {
        unsigned char head[24];
        if (!ReadAt(fp, at, head, sizeof head) || std::memcmp(head + 4, kTail, sizeof kTail) != 0)
            return std::nullopt;
        const std::uint64_t size = Le(head + 16, 8);
        // A size below 24 could not cover the chunk's own head, and the walk might stand still.
        // The upper bound keeps the sum in at from overflowing.
        if (size < 24 || size > (std::uint64_t{1} << 62))
            return std::nullopt;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            unsigned char format[16];
            if (!ReadAt(fp, at + 24, format, sizeof format))
                return std::nullopt;
            const std::uint64_t tag = Le(format, 2);
            if (tag != 1 && tag != 3 && tag != 6 && tag != 7 && tag != 0xFFFE)
                return std::nullopt;
            blockAlign = static_cast<std::int64_t>(Le(format + 12, 2));
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (blockAlign <= 0)
                return std::nullopt;
            return Held(fp, static_cast<std::int64_t>(size - 24), at + 24, 1, blockAlign);
        }
        // Rounds up to a multiple of 8: a size of 25 moves on by 32.
        at += static_cast<std::int64_t>((size + 7) & ~std::uint64_t{7});
    }
    return std::nullopt;
}

// Core Audio Format: chunks with 64-bit big-endian sizes; the data chunk opens with a
// 4-byte edit count, and a size of -1 runs to the end of the file.
std::optional<StatedPcm> CafFrames(FILE* fp)
{
    std::int64_t bytesPerPacket = 0;
    std::int64_t framesPerPacket = 0;
    // Skips the 4-byte file type, the 2-byte version and the 2-byte flags.
    std::int64_t at = 8;
    for (int i = 0; i < kMaxChunks; ++i) {
        unsigned char head[12];
        if (!ReadAt(fp, at, head, sizeof head))
            return std::nullopt;
        const auto size = static_cast<std::int64_t>(Be(head + 4, 8));
        if (std::memcmp(head, "desc", 4) == 0) {
            unsigned char desc[32];
            if (size < 32 || !ReadAt(fp, at + 12, desc, sizeof desc))
                return std::nullopt;
            const bool pcm = std::memcmp(desc + 8, "lpcm", 4) == 0 || std::memcmp(desc + 8, "ulaw", 4) == 0 ||
                             std::memcmp(desc + 8, "alaw", 4) == 0;
            if (!pcm)
                return std::nullopt;
            bytesPerPacket = static_cast<std::int64_t>(Be(desc + 16, 4));
            framesPerPacket = static_cast<std::int64_t>(Be(desc + 20, 4));
        } else if (std::memcmp(head, "data", 4) == 0) {
            // Both counts are still 0 if no "desc" chunk came first, so that order gives no length
            // either.
            if (size < 4 || bytesPerPacket <= 0 || framesPerPacket <= 0)
                return std::nullopt;  // -1: to the end of the file, which states nothing
            // The samples begin after the 12-byte chunk head and the 4-byte edit count, and the
            // size covers that count but not the head.
            return Held(fp, size - 4, at + 16, framesPerPacket, bytesPerPacket);
        }
        if (size < 0 || size > (std::int64_t{1} << 62))
            return std::nullopt;
        at += 12 + size;
    }
    return std::nullopt;
}

} // namespace

std::optional<StatedPcm> StatedPcmFrames(FILE* fp)
{
    static constexpr unsigned char kRiffGuid[16] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11,
                                                    0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    unsigned char magic[40] = {};
    std::optional<StatedPcm> frames;
    // A file shorter than 40 bytes fails the read, but magic starts zeroed, so the comparisons
    // below stay defined.
    if (ReadAt(fp, 0, magic, sizeof magic) && std::memcmp(magic, kRiffGuid, sizeof kRiffGuid) == 0 &&
        std::memcmp(magic + 24, "wave", 4) == 0)
        frames = W64Frames(fp);
    else if (std::memcmp(magic, "caff", 4) == 0)
        frames = CafFrames(fp);
    std::rewind(fp);
    return frames;
}
