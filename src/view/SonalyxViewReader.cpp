// Reading a WAVE file into the signal record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include <sys/mman.h>

#include "dialog/AfxMessageBox.h"
#include "dialog/CFileDialog.h"
#include "res/Messages.h"
#include "view/SonalyxView.h"
#include "view/WaveSampleDecoder.h"

namespace {

constexpr unsigned char kDataTag[4] = {0x64, 0x61, 0x74, 0x61};  // "data"
constexpr std::uint16_t kFormatIeeeFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

std::int64_t FileSize(FILE* fp)
{
    const long here = std::ftell(fp);
    if (here < 0 || std::fseek(fp, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(fp);
    std::fseek(fp, here, SEEK_SET);
    return size;
}

bool IsDataTag(const unsigned char* tag) { return std::memcmp(tag, kDataTag, 4) == 0; }

std::int32_t LittleEndian32(const unsigned char* b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                     (static_cast<std::uint32_t>(b[2]) << 16) |
                                     (static_cast<std::uint32_t>(b[3]) << 24));
}

// The chunk walk as the format's readers have always done it: chunk sizes taken as
// stated, no pad byte skipped. Leaves fp at the data chunk's size field, or returns
// false where that walk cannot go on (end of file, a size pointing backwards or past
// the end).
bool WalkAsStated(FILE* fp, std::int64_t fileSize)
{
    unsigned char tag[4];
    for (;;) {
        if (std::fread(tag, 1, 4, fp) != 4)
            return false;
        if (IsDataTag(tag))
            return true;
        const std::int32_t size = CSonalyxView::ReadInt32(fp);
        const long here = std::ftell(fp);
        if (size < 0 || here < 0 || here + static_cast<std::int64_t>(size) > fileSize)
            return false;
        std::fseek(fp, size, SEEK_CUR);
    }
}

// The second walk, for files whose chunks only line up with RIFF's pad bytes.
bool WalkWithPadding(FILE* fp, std::int64_t start, std::int64_t fileSize)
{
    unsigned char head[8];
    for (std::int64_t offset = start; offset >= 0 && offset + 8 <= fileSize;) {
        if (std::fseek(fp, static_cast<long>(offset), SEEK_SET) != 0 || std::fread(head, 1, 8, fp) != 8)
            return false;
        if (IsDataTag(head)) {
            std::fseek(fp, static_cast<long>(offset + 4), SEEK_SET);
            return true;
        }
        const std::int32_t size = LittleEndian32(head + 4);
        if (size < 0)
            return false;
        offset += 8 + static_cast<std::int64_t>(size) + (size & 1);
    }
    return false;
}

// Zero-filled samples. Large buffers ask for transparent huge pages before their first
// touch: faulting in hundreds of MB 4 KiB at a time costs more than decoding into them.
double* CallocSamples(std::size_t n)
{
    auto* samples = static_cast<double*>(std::calloc(n, sizeof(double)));
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
    if (samples != nullptr && n * sizeof(double) >= 2 * kHugePage) {
        const auto first = reinterpret_cast<std::uintptr_t>(samples);
        const std::uintptr_t begin = (first + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t end = (first + n * sizeof(double)) & ~(kHugePage - 1);
        if (end > begin)
            (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint only
    }
#endif
    return samples;
}

} // namespace

std::int32_t CSonalyxView::ReadInt32(FILE* fp)
{
    unsigned char b[4];
    if (std::fread(b, 4, 1, fp) != 1)
        return 0;
    return LittleEndian32(b);
}

std::int32_t CSonalyxView::ReadInt16(FILE* fp)
{
    unsigned char b[2];
    if (std::fread(b, 2, 1, fp) != 1)
        return 0;
    return static_cast<std::int32_t>(b[0]) + 256 * static_cast<std::int32_t>(b[1]);
}

BOOL CSonalyxView::AllocBuffers()
{
    const std::size_t n = static_cast<std::size_t>(m_nFrames > 0 ? m_nFrames : 0);
    double* left = CallocSamples(n);
    double* right = left != nullptr ? CallocSamples(n) : nullptr;
    if (left == nullptr || right == nullptr) {
        std::free(left);
        return FALSE;
    }
    ReleaseBuffers();
    m_pLeft = left;
    m_pRight = right;
    m_bAllocated = TRUE;
    return TRUE;
}

void CSonalyxView::OnWaveLoad()
{
    LoadWave();
    InvalidateRect(nullptr, TRUE);
}

void CSonalyxView::LoadWave()
{
    CString path;
    // Beside the "*.wav" of the initial name, every file: a WAVE file need not be named so.
    CFileDialog dlg(TRUE, "NULL", "*.wav", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "すべてのファイル|*||", nullptr);
    if (dlg.DoModal() != IDOK)
        return;
    path = dlg.GetPathName();
    LoadWaveAndReport(path.GetString());
}

void CSonalyxView::LoadWaveAndReport(const char* path)
{
    const WaveLoadResult result = LoadWave(path);
    // A file that cannot be opened changes nothing and says nothing; a refused one says why.
    if (!result && result.error != WaveError::CannotOpen)
        AfxMessageBox(WaveLoadErrorText(path, result));
}

WaveLoadResult CSonalyxView::LoadWave(const char* path)
{
    FILE* fp = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (fp == nullptr)
        return {WaveError::CannotOpen, 0};
    const WaveLoadResult result = LoadWave(fp);
    std::fclose(fp);
    return result;
}

WaveLoadResult CSonalyxView::LoadWave(FILE* fp)
{
    const std::int64_t fileSize = FileSize(fp);
    unsigned char scratch[8];

    // Read into a fresh record: the view's own changes only once the file is accepted.
    CSonalyxView fresh;
    (void)std::fread(scratch, 1, 4, fp);  // "RIFF", not compared
    fresh.m_nRiffSize = ReadInt32(fp);
    (void)std::fread(scratch, 1, 8, fp);  // "WAVE" and the first chunk's tag, not compared
    const std::int32_t formatSize = ReadInt32(fp);
    const auto formatTag = static_cast<std::uint16_t>(ReadInt16(fp));
    fresh.m_nChannels = static_cast<std::int16_t>(ReadInt16(fp));
    fresh.m_nSampleRate = ReadInt32(fp);
    fresh.m_nByteRate = ReadInt32(fp);
    fresh.m_nBlockAlign = static_cast<std::int16_t>(ReadInt16(fp));
    fresh.m_nBitsPerSample = static_cast<std::int16_t>(ReadInt16(fp));

    // The rest of the format chunk, two bytes at a time; the fifth word of an
    // extensible format is the start of its sub-format.
    const std::int64_t extraWords = (static_cast<std::int64_t>(formatSize) - 16) / 2;
    std::uint16_t subFormat = 0;
    if (extraWords > 0) {
        for (std::int64_t w = 0; w < extraWords && w < 5; ++w) {
            const std::int32_t value = ReadInt16(fp);
            if (w == 4)
                subFormat = static_cast<std::uint16_t>(value);
        }
        if (extraWords > 5) {
            // Reads past the end return nothing, so a long skip ends at the end of the file.
            const long here = std::ftell(fp);
            const std::int64_t target = here + 2 * (extraWords - 5);
            std::fseek(fp, static_cast<long>(target < fileSize ? target : fileSize), SEEK_SET);
        }
    }

    if (!WalkAsStated(fp, fileSize)) {
        const std::int64_t start = 20 + static_cast<std::int64_t>(formatSize) + (formatSize & 1);
        if (!WalkWithPadding(fp, start, fileSize))
            return {WaveError::NoDataChunk, 0};
    }

    fresh.m_nDataBytes = ReadInt32(fp);
    const long dataStart = std::ftell(fp);
    if (fresh.m_nDataBytes < 0) {
        // A size of 2^31 or more (a streamed file's 0xFFFFFFFF): the data runs to the end.
        const std::int64_t rest = fileSize - dataStart;
        fresh.m_nDataBytes = static_cast<std::int32_t>(
            rest < 0 ? 0 : (rest > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max() : rest));
    }

    if (fresh.m_nChannels < 1)
        return {WaveError::BadChannels, fresh.m_nChannels};
    if (fresh.m_nBitsPerSample < 8)
        return {WaveError::BadBitsPerSample, fresh.m_nBitsPerSample};
    if (fresh.m_nBitsPerSample / 8 > 8)
        return {WaveError::BadBytesPerSample, fresh.m_nBitsPerSample};
    if (fresh.m_nSampleRate < 1)
        return {WaveError::BadSampleRate, fresh.m_nSampleRate};

    fresh.m_nBytesPerSample = static_cast<std::int16_t>(fresh.m_nBitsPerSample / 8);
    fresh.m_nFrames = fresh.m_nDataBytes / (fresh.m_nChannels * fresh.m_nBytesPerSample);
    if (fresh.m_nFrames == 0)
        return {WaveError::NoFrames, fresh.m_nDataBytes};
    fresh.m_dDuration = static_cast<double>(fresh.m_nFrames) / static_cast<double>(fresh.m_nSampleRate);
    fresh.m_dFreqMax = static_cast<double>(fresh.m_nSampleRate);
    fresh.m_dDbMax = 160.0;

    if (!fresh.AllocBuffers())
        return {WaveError::OutOfMemory, fresh.m_nFrames};

    // Samples, in blocks of whole frames. The first sample that cannot be read whole
    // ends the data; what was not read stays 0.0.
    const bool isFloat = formatTag == kFormatIeeeFloat || (formatTag == kFormatExtensible && subFormat == kFormatIeeeFloat);
    const WaveSampleDecoder decoder(fresh.m_nBytesPerSample, fresh.m_nChannels, isFloat);
    const std::size_t frameBytes = static_cast<std::size_t>(decoder.BytesPerFrame());
    const std::size_t framesPerBlock = kBlockBytes / frameBytes > 0 ? kBlockBytes / frameBytes : 1;
    const std::size_t totalFrames = static_cast<std::size_t>(fresh.m_nFrames);
    // No larger than the data needs, and not zeroed: fread fills what is decoded.
    const std::size_t blockFrames = totalFrames < framesPerBlock ? totalFrames : framesPerBlock;
    const auto blockBytes = std::make_unique_for_overwrite<unsigned char[]>(blockFrames * frameBytes);
    unsigned char* const block = blockBytes.get();
    for (std::size_t done = 0; done < totalFrames;) {
        const std::size_t want = totalFrames - done < framesPerBlock ? totalFrames - done : framesPerBlock;
        const std::size_t got = std::fread(block, 1, want * frameBytes, fp);
        const std::size_t whole = got / frameBytes;
        decoder.DecodeFrames(block, whole, fresh.m_pLeft + done, fresh.m_pRight + done);
        done += whole;
        if (whole < want) {
            // The whole samples of a cut frame still count, channel by channel.
            const std::size_t rest = got - whole * frameBytes;
            const std::size_t bps = static_cast<std::size_t>(fresh.m_nBytesPerSample);
            const unsigned char* tail = block + whole * frameBytes;
            if (rest >= bps)
                fresh.m_pLeft[done] = decoder.DecodeSample(tail);
            if (fresh.m_nChannels >= 2 && rest >= 2 * bps)
                fresh.m_pRight[done] = decoder.DecodeSample(tail + bps);
            break;
        }
    }

    AdoptSignal(fresh);
    return {};
}
