#include "source/OpenSoundFile.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "analysis/OnCores.h"
#include "decode/DecoderLink.h"
#include "decode/SoundFileDecoder.h"
#include "decode/SoundFileOpening.h"
#include "source/FileSignalSource.h"
#include "wave/NonFiniteSamples.h"
#include "wave/SampleBuffers.h"
#include "wave/WaveFileReader.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A stream over an open file that counts the bytes read into a progress and fails every
// read once the progress is told to stop: the reader and the decoder, which read through
// a stream, then end as at a read error, at once.
struct Watched {
    int fd;
    analysis::WorkProgress* progress;
};

ssize_t WatchedRead(void* cookie, char* buffer, size_t size)
{
    auto* w = static_cast<Watched*>(cookie);
    if (w->progress->cancel.load()) {
        errno = ECANCELED;
        return -1;
    }
    const ssize_t got = read(w->fd, buffer, size);
    if (got > 0)
        w->progress->done.fetch_add(got);
    return got;
}

int WatchedSeek(void* cookie, off64_t* offset, int whence)
{
    const off64_t to = lseek64(static_cast<Watched*>(cookie)->fd, *offset, whence);
    if (to < 0)
        return -1;
    *offset = to;
    return 0;
}

int WatchedClose(void* cookie)
{
    delete static_cast<Watched*>(cookie);
    return 0;
}

// The watched stream over fp's file, which stays open beneath it; fp itself when none can be made.
FILE* Watch(FILE* fp, analysis::WorkProgress* progress)
{
    const int fd = fileno(fp);
    struct stat st {};
    if (progress == nullptr || fd < 0 || fstat(fd, &st) != 0)
        return fp;
    progress->total.store(static_cast<std::int64_t>(st.st_size));
    auto* cookie = new (std::nothrow) Watched{fd, progress};
    if (cookie == nullptr)
        return fp;
    FILE* watched = fopencookie(cookie, "rb", cookie_io_functions_t{WatchedRead, nullptr, WatchedSeek, WatchedClose});
    if (watched == nullptr) {
        delete cookie;
        return fp;
    }
    return watched;
}

// The record's two buffers from the decoded samples, in slices on the cores: the copy
// and the first touch of hundreds of MB of fresh pages are most of a load beside the decode.
void FillRecord(const DecodedSignal& decoded, const WaveHeader& header, SampleBuffers& buffers)
{
    const auto frames = static_cast<std::size_t>(header.frames);
    constexpr std::size_t kMinSlice = std::size_t{1} << 20;
    const auto cores = static_cast<std::size_t>(analysis::WorkCores());
    const std::size_t slices = std::clamp<std::size_t>(frames / kMinSlice, 1, std::min<std::size_t>(4, cores));
    const std::size_t step = (frames + slices - 1) / slices;
    analysis::RunPartsOnCores(static_cast<int>(slices), [&](int slice) {
        const std::size_t first = static_cast<std::size_t>(slice) * step;
        if (first >= frames)
            return;
        const std::size_t count = std::min(step, frames - first);
        decoded.CopyChannel(0, static_cast<std::int64_t>(first), count, buffers.Left() + first);
        if (header.channels >= 2)
            decoded.CopyChannel(1, static_cast<std::int64_t>(first), count, buffers.Right() + first);
    });
}

} // namespace

OpenedSoundFile ReadWaveRecord(FILE* fp, const MemorySources& memory)
{
    OpenedSoundFile read;
    WaveFileReader reader(fp);
    read.result = reader.ReadFacts(read.header, WaveFileReader::Extent::Record);
    if (!read.result)
        return read;
    // Two buffers of doubles, the right one also for mono.
    const std::int64_t needBytes = 2 * static_cast<std::int64_t>(sizeof(double)) * read.header.frames;
    if (const MemoryCheck room = MemoryBudget::Check(needBytes, MemoryBudget::Measure(memory)); !room) {
        read.result = {.error = WaveError::NotEnoughMemory,
                       .value = room.needBytes,
                       .availableBytes = room.availableBytes,
                       .limit = room.limit};
        return read;
    }
    auto buffers = std::make_shared<SampleBuffers>();
    if (!buffers->Allocate(static_cast<std::size_t>(read.header.frames))) {
        read.result = {WaveError::OutOfMemory, read.header.frames};
        return read;
    }
    if (const WaveLoadResult r = reader.ReadSamples(read.header, buffers->Left(), buffers->Right()); !r) {
        read.result = r;
        return read;
    }
    read.result.nonFiniteSamples = CountNonFiniteSamples(fp, read.header, &read.result.beyondRangeSamples);
    read.record = std::move(buffers);
    return read;
}

OpenedSoundFile OpenSoundFile(const char* path, const SoundFileOptions& options)
{
    OpenedSoundFile read;
    FILE* file = nullptr;
    if (read.result = WaveFileReader::Open(path, &file); !read.result)
        return read;
    analysis::WorkProgress* const progress = options.progress;
    const MemorySources& memory = options.memory;
    const bool intoRecord = options.intoRecord;
    FILE* fp = Watch(file, progress);
    const auto close = [&] {
        if (fp != file)
            std::fclose(fp);
        std::fclose(file);
    };
    const auto cancelled = [&] { return progress != nullptr && progress->cancel.load(); };
    if (!options.decode) {
        read = ReadWaveRecord(fp, memory);
        close();
        if (read.result)
            read.path = path;
        return read;
    }
    const bool decodedIntoRecord = intoRecord && options.decodedIntoRecord;
    // The decoder's memory check counts the record that will hold its samples.
    const std::int64_t extraBytesPerFrame = decodedIntoRecord ? SoundFileDecoder::kRecordBytesPerFrame : 0;
    SoundFileOpening opening = SoundFileOpening::Open(fp, MemoryBudget::Measure(memory), extraBytesPerFrame);
    const bool pastRecordLimit =
        intoRecord && opening.header.frames > options.recordLimitBytes / SoundFileDecoder::kRecordBytesPerFrame;
    if (opening.useReader && (!intoRecord || !opening.header.FitsRecord() || pastRecordLimit)) {
        // Read in place (for the record: beyond its 32-bit sizes or its limit): every frame
        // read from the file later, so through the file itself rather than the watched
        // stream; the watched one only scans the float samples once, now.
        std::unique_ptr<FileSignalSource> source = FileSignalSource::Adopt(file, read.result, fp);  // owns file now
        if (fp != file)
            std::fclose(fp);
        if (cancelled()) {
            read = OpenedSoundFile{};
            read.result = {.error = WaveError::ReadError, .osError = ECANCELED};
            return read;
        }
        if (source == nullptr)
            return read;
        read.header = source->Header();
        if (intoRecord && !read.header.FitsRecord()) {
            read.result.readInPlace = true;
            read.result.dataBytesInFile = read.header.dataBytes;
        }
        read.result.undecodedTag = opening.result.undecodedTag;
        read.inPlace = std::move(source);
        read.path = path;
        return read;
    }
    if (opening.useReader) {
        read = ReadWaveRecord(fp, memory);
        close();
        if (read.result) {
            read.path = path;
            read.result.undecodedTag = opening.result.undecodedTag;
        }
        return read;
    }
    close();
    if (cancelled()) {
        read.result = {.error = WaveError::ReadError, .osError = ECANCELED};
        return read;
    }
    read.result = opening.result;
    if (opening.decoded == nullptr)
        return read;
    read.header = opening.header;
    read.decodedFormat = DecodedFormatLine(opening.facts);
    read.path = path;
    if (!decodedIntoRecord || !read.header.FitsRecord()) {
        // The decoded samples are the source, once, in their own width: no record of doubles beside them.
        if (intoRecord && !read.header.FitsRecord()) {
            read.result.readInPlace = true;
            read.result.dataBytesInFile = read.header.dataBytes;
        }
        read.inPlace = std::move(opening.decoded);
        return read;
    }
    auto buffers = std::make_shared<SampleBuffers>();
    if (!buffers->Allocate(static_cast<std::size_t>(read.header.frames))) {
        read = OpenedSoundFile{};
        read.result = {WaveError::OutOfMemory, opening.header.frames};
        return read;
    }
    FillRecord(*opening.decoded, read.header, *buffers);
    read.record = std::move(buffers);
    // Channels beyond the record's two stay with the decoded samples; of one or two, the
    // decoded store goes with opening once the record holds them.
    if (read.header.channels > 2)
        read.decoded = std::move(opening.decoded);
    return read;
}


std::unique_ptr<DecodedSignal> DecodeEveryChannel(const char* path)
{
    FILE* fp = nullptr;
    if (!WaveFileReader::Open(path, &fp))
        return nullptr;
    SoundFileFacts facts;
    std::unique_ptr<DecodedSignal> signal;
    if (!DecoderLink::Decode(fp, MemoryBudget::Measure(MemorySources{}), 0, facts, signal))
        signal.reset();
    std::fclose(fp);
    return signal;
}
