#include "wave/WaveFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "wave/WaveSampleDecoder.h"

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
constexpr std::uint32_t kNoSize = 0xFFFFFFFF;  // a size not known when the chunk was written

bool IsTag(const unsigned char* tag, const char (&name)[5]) { return std::memcmp(tag, name, 4) == 0; }

// Chunk tags are four printable ASCII characters; anything else (zeros, noise) is no
// chunk, and walking on through it could take 8 bytes at a time across gigabytes.
bool IsPrintableTag(const unsigned char* tag)
{
    for (int i = 0; i < 4; ++i)
        if (tag[i] < 0x20 || tag[i] > 0x7E)
            return false;
    return true;
}

// PCM samples may sit in containers wider than their bits (24 bits in 4 bytes); the block
// align tells. Other formats step by the sample's own bytes.
std::int32_t SampleStepBytes(const WaveHeader& h)
{
    if (h.formatTag == 1) {
        const int container = h.blockAlign / h.channels;
        if (container > h.bytesPerSample && container <= 8)
            return container;
    }
    return h.bytesPerSample;
}

} // namespace

WaveFileReader::WaveFileReader(FILE* fp) : m_file(fp) {}

WaveLoadResult WaveFileReader::Failure(WaveError error) const
{
    // A read that failed, rather than a file that ended, is the cause.
    if (m_file.Error() != 0)
        return {.error = WaveError::ReadError, .osError = m_file.Error()};
    return {.error = error};
}

WaveLoadResult WaveFileReader::ReadHeader(WaveHeader& h)
{
    h.riffSize = m_file.Int32(4);

    // Recording programs put a JUNK or bext chunk first; the format follows it. Without a
    // "fmt " chunk the one at offset 12 is taken for it, whatever its tag.
    const std::int64_t format = FindPadded("fmt ", 12);
    h.formatOffset = format >= 0 ? format : 12;

    const std::int64_t body = h.formatOffset + 8;
    h.formatSize = m_file.Int32(h.formatOffset + 4);
    h.formatTag = static_cast<std::uint16_t>(m_file.Int16(body));
    h.channels = static_cast<std::int16_t>(m_file.Int16(body + 2));
    h.sampleRateHz = m_file.Int32(body + 4);
    h.byteRate = m_file.Int32(body + 8);
    h.blockAlign = static_cast<std::int16_t>(m_file.Int16(body + 12));
    h.bitsPerSample = static_cast<std::int16_t>(m_file.Int16(body + 14));
    // The fifth extra word of an extensible format is the start of its sub-format.
    const std::int64_t extraWords = (static_cast<std::int64_t>(h.formatSize) - 16) / 2;
    h.subFormat = extraWords >= 5 ? static_cast<std::uint16_t>(m_file.Int16(body + 24)) : 0;
    return Failure(WaveError::None);
}

// The chunk walk as the format's readers have always done it: chunk sizes taken as
// stated, no pad byte skipped. Ends at a tag that is no chunk's, a size pointing
// backwards or past the end, or the end of the file.
bool WaveFileReader::WalkAsStated(WaveHeader& h, std::int64_t at)
{
    for (;;) {
        const unsigned char* tag = m_file.At(at, 4);
        if (tag == nullptr)
            return false;
        if (IsTag(tag, "data")) {
            h.dataOffset = at + 8;
            return true;
        }
        if (!IsPrintableTag(tag))
            return false;
        if (m_file.At(at + 4, 4) == nullptr)
            return false;
        const std::int32_t size = m_file.Int32(at + 4);
        if (size < 0 || at + 8 + static_cast<std::int64_t>(size) > m_file.Size())
            return false;
        at += 8 + static_cast<std::int64_t>(size);
    }
}

// The RIFF-aligned walk: each chunk's size and its pad byte skipped. Ends at a tag that
// is no chunk's, a negative size or the end of the file.
std::int64_t WaveFileReader::FindPadded(const char (&tag)[5], std::int64_t at)
{
    while (at >= 0) {
        const unsigned char* head = m_file.At(at, 8);
        if (head == nullptr || !IsPrintableTag(head))
            return -1;
        if (IsTag(head, tag))
            return at;
        const std::int32_t size = m_file.Int32(at + 4);
        if (size < 0)
            return -1;
        at += 8 + static_cast<std::int64_t>(size) + (size & 1);
    }
    return -1;
}

// The second walk to the data, for files whose chunks only line up with RIFF's pad bytes.
bool WaveFileReader::WalkWithPadding(WaveHeader& h, std::int64_t start)
{
    const std::int64_t data = FindPadded("data", start);
    if (data < 0)
        return false;
    h.dataOffset = data + 8;
    return true;
}

WaveLoadResult WaveFileReader::FindData(WaveHeader& h)
{
    const std::int64_t body = h.formatOffset + 8;
    const std::int64_t extraWords = (static_cast<std::int64_t>(h.formatSize) - 16) / 2;
    const std::int64_t afterWords = body + 16 + (extraWords > 0 ? 2 * extraWords : 0);
    // Then from the end of the format chunk: first as stated, then after its pad byte.
    const std::int64_t formatEnd = body + h.formatSize;
    const bool found = WalkAsStated(h, afterWords) || WalkWithPadding(h, formatEnd) ||
                       ((h.formatSize & 1) != 0 && WalkWithPadding(h, formatEnd + 1));
    if (!found)
        return Failure(m_file.Empty() ? WaveError::EmptyFile : WaveError::NoDataChunk);

    // Sizes are unsigned: a RIFF's data chunk holds up to 4 GiB.
    const auto stated = static_cast<std::uint32_t>(m_file.Int32(h.dataOffset - 4));
    const std::int64_t rest = std::max<std::int64_t>(0, m_file.Size() - h.dataOffset);
    std::int64_t bytes = stated;
    if (const std::int64_t ds64 = Ds64DataBytes(); ds64 > 0 && (stated == kNoSize || static_cast<std::uint32_t>(ds64) == stated)) {
        // An RF64 or BW64 states its data size in its ds64 chunk. Beyond what the file holds
        // it is believed no further than a RIFF's size could reach: a cut file reads as a
        // cut WAVE, a size the file could never have had runs no analysis for days.
        bytes = std::min(ds64, rest + std::int64_t{kNoSize});
    } else if (stated == kNoSize) {
        bytes = rest;  // a streamed file's size: the data runs to the end
    }
    h.dataBytes = bytes;
    h.dataBytesInFile = bytes;
    return Failure(WaveError::None);
}

std::int64_t WaveFileReader::Ds64DataBytes()
{
    const unsigned char* magic = m_file.At(0, 4);
    if (magic == nullptr || !(IsTag(magic, "RF64") || IsTag(magic, "BW64")))
        return -1;
    const std::int64_t ds64 = FindPadded("ds64", 12);
    if (ds64 < 0 || m_file.Int32(ds64 + 4) < 16)
        return -1;
    // The RIFF size, then the data size, each as two little-endian 32-bit halves.
    const auto low = static_cast<std::uint32_t>(m_file.Int32(ds64 + 16));
    const auto high = static_cast<std::uint32_t>(m_file.Int32(ds64 + 20));
    const std::uint64_t size = (std::uint64_t{high} << 32) | low;
    return size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? -1 : static_cast<std::int64_t>(size);
}

WaveLoadResult WaveFileReader::Validate(WaveHeader& h)
{
    if (h.channels < 1)
        return {WaveError::BadChannels, h.channels};
    if (h.bitsPerSample < 8)
        return {WaveError::BadBitsPerSample, h.bitsPerSample};
    if (h.bitsPerSample / 8 > 8)
        return {WaveError::BadBytesPerSample, h.bitsPerSample};
    if (h.sampleRateHz < 1)
        return {WaveError::BadSampleRate, h.sampleRateHz};

    h.bytesPerSample = static_cast<std::int16_t>(h.bitsPerSample / 8);
    h.sampleStepBytes = SampleStepBytes(h);
    h.frames = h.dataBytes / (h.channels * h.sampleStepBytes);
    if (h.frames == 0)
        return {WaveError::NoFrames, h.dataBytes};
    h.durationS = static_cast<double>(h.frames) / static_cast<double>(h.sampleRateHz);
    return {};
}

WaveLoadResult WaveFileReader::ReadFacts(WaveHeader& h, Extent extent)
{
    if (const WaveLoadResult r = ReadHeader(h); !r)
        return r;
    if (const WaveLoadResult r = FindData(h); !r)
        return r;
    WaveLoadResult facts = Validate(h);
    if (!facts)
        return facts;
    const std::int64_t framesStated = h.frames;
    if (extent == Extent::Record)
        h.CutToRecord();
    // A recording cut short: the header states more than the file holds.
    const std::int64_t present = m_file.Size() - h.dataOffset;
    const std::int64_t frameBytes = static_cast<std::int64_t>(h.channels) * h.sampleStepBytes;
    const std::int64_t framesInFile = present > 0 ? present / frameBytes : 0;
    if (framesInFile < h.frames) {
        facts.warning = WaveWarning::DataShort;
        facts.framesInFile = framesInFile;
        facts.framesStated = framesStated;
    } else if (h.DataCut()) {
        facts.warning = WaveWarning::DataCut;
        facts.dataBytesInFile = h.dataBytesInFile;
    }
    return facts;
}

WaveLoadResult WaveFileReader::ReadSamples(const WaveHeader& h, double* left, double* right)
{
    if (!m_file.SeekTo(h.dataOffset))
        return Failure(WaveError::None);
    FILE* fp = m_file.Stream();

    // In blocks of whole frames, no larger than the data needs and not zeroed: fread
    // fills what is decoded.
    const WaveSampleDecoder decoder(h.bytesPerSample, h.channels, h.IsFloat(), h.sampleStepBytes);
    const std::size_t frameBytes = static_cast<std::size_t>(decoder.BytesPerFrame());
    const std::size_t framesPerBlock = kBlockBytes / frameBytes > 0 ? kBlockBytes / frameBytes : 1;
    const auto totalFrames = static_cast<std::size_t>(h.frames);
    const std::size_t blockFrames = totalFrames < framesPerBlock ? totalFrames : framesPerBlock;
    const auto blockBytes = std::make_unique_for_overwrite<unsigned char[]>(blockFrames * frameBytes);
    unsigned char* const block = blockBytes.get();
    // What the file held when its facts were read: a read that ends before it means the
    // file was cut underneath, and the rest would read as silence.
    const std::int64_t present = m_file.Size() - h.dataOffset;
    const auto heldBytes = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(totalFrames * frameBytes), present > 0 ? present : 0));
    std::size_t readBytes = 0;
    for (std::size_t done = 0; done < totalFrames;) {
        const std::size_t want = totalFrames - done < framesPerBlock ? totalFrames - done : framesPerBlock;
        const std::size_t got = std::fread(block, 1, want * frameBytes, fp);
        readBytes += got;
        const std::size_t whole = got / frameBytes;
        decoder.DecodeFrames(block, whole, left + done, right + done);
        done += whole;
        if (whole < want) {
            if (std::ferror(fp)) {
                m_file.NoteError(errno);
                break;
            }
            if (readBytes < heldBytes)
                return {.error = WaveError::ReadError, .osError = kFileChangedError};
            // The whole samples of a cut frame still count, channel by channel.
            const std::size_t rest = got - whole * frameBytes;
            const auto step = static_cast<std::size_t>(h.sampleStepBytes);
            const unsigned char* tail = block + whole * frameBytes;
            if (rest >= step)
                left[done] = decoder.DecodeSample(tail);
            if (h.channels >= 2 && rest >= 2 * step)
                right[done] = decoder.DecodeSample(tail + step);
            break;
        }
    }
    return Failure(WaveError::None);
}

WaveLoadResult WaveFileReader::Open(const char* path, FILE** fp)
{
    *fp = nullptr;
    if (path == nullptr)
        return {.error = WaveError::CannotOpen, .osError = ENOENT};
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {.error = WaveError::CannotOpen, .osError = errno};
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return {.error = WaveError::CannotOpen, .osError = error};
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        if (S_ISDIR(st.st_mode))
            return {.error = WaveError::IsDirectory};
        return {.error = WaveError::NotRegularFile, .value = static_cast<std::int64_t>(st.st_mode & S_IFMT)};
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);  // a regular file never blocks anyway
    *fp = fdopen(fd, "rb");
    if (*fp == nullptr) {
        const int error = errno;
        close(fd);
        return {.error = WaveError::CannotOpen, .osError = error};
    }
    return {};
}

WaveLoadResult WaveFileReader::ReadFacts(const char* path, WaveHeader& header, Extent extent)
{
    FILE* fp = nullptr;
    if (const WaveLoadResult r = Open(path, &fp); !r)
        return r;
    const WaveLoadResult result = WaveFileReader(fp).ReadFacts(header, extent);
    std::fclose(fp);
    return result;
}
