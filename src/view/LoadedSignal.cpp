#include "view/LoadedSignal.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

#include "source/ChannelMix.h"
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
    LoadedSignal::ReadProgress* progress;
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
FILE* Watch(FILE* fp, LoadedSignal::ReadProgress* progress)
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

// Everything a worker may still read of one load.
struct Kept {
    std::shared_ptr<const SampleBuffers> record;
    std::shared_ptr<const SignalSource> decoded;
    std::shared_ptr<const SignalSource> inPlace;
    std::shared_ptr<const std::vector<double>> chosen;
};

} // namespace

LoadedSignal::~LoadedSignal() { AnnounceFreeIfHeld(); }

void LoadedSignal::AnnounceFreeIfHeld()
{
    if (m_contents.record != nullptr || m_contents.inPlace != nullptr || m_chosen != nullptr)
        AnnounceFree();
}

void LoadedSignal::AnnounceFree()
{
    if (beforeFreed)
        beforeFreed();
}

LoadedSignal::Contents LoadedSignal::ReadStream(FILE* fp, const MemorySources& memory)
{
    Contents read;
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

LoadedSignal::Contents LoadedSignal::Read(const char* path, const MemorySources& memory, bool decode, ReadProgress* progress)
{
    Contents read;
    FILE* file = nullptr;
    if (read.result = WaveFileReader::Open(path, &file); !read.result)
        return read;
    FILE* fp = Watch(file, progress);
    const auto close = [&] {
        if (fp != file)
            std::fclose(fp);
        std::fclose(file);
    };
    const auto cancelled = [&] { return progress != nullptr && progress->cancel.load(); };
    if (!decode) {
        read = ReadStream(fp, memory);
        close();
        if (read.result)
            read.path = path;
        return read;
    }
    SoundFileOpening opening = SoundFileOpening::Open(fp, MemoryBudget::Measure(memory), SoundFileDecoder::kRecordBytesPerFrame);
    if (opening.useReader && !opening.header.FitsRecord()) {
        // Beyond the record's 32-bit sizes: every frame read from the file in place, later,
        // so through the file itself rather than the watched stream.
        if (fp != file)
            std::fclose(fp);
        if (cancelled()) {
            std::fclose(file);
            read.result = {.error = WaveError::ReadError, .osError = ECANCELED};
            return read;
        }
        std::unique_ptr<FileSignalSource> source = FileSignalSource::Adopt(file, read.result);  // owns file now
        if (source == nullptr)
            return read;
        read.header = source->Header();
        read.result.readInPlace = true;
        read.result.dataBytesInFile = read.header.dataBytes;
        read.result.undecodedTag = opening.result.undecodedTag;
        read.inPlace = std::move(source);
        read.path = path;
        return read;
    }
    if (opening.useReader) {
        read = ReadStream(fp, memory);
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
    if (!read.header.FitsRecord()) {
        // The decoded samples are the source: no record of doubles beside them.
        read.result.readInPlace = true;
        read.result.dataBytesInFile = read.header.dataBytes;
        read.inPlace = std::move(opening.decoded);
        return read;
    }
    auto buffers = std::make_shared<SampleBuffers>();
    if (!buffers->Allocate(static_cast<std::size_t>(read.header.frames))) {
        read = Contents{};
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

bool LoadedSignal::Adopt(Contents&& contents)
{
    if (!contents.result || (contents.record == nullptr && contents.inPlace == nullptr))
        return false;
    AnnounceFreeIfHeld();
    m_chosen.reset();
    m_contents = std::move(contents);
    m_pShown = m_contents.inPlace.get();
    m_loaded = true;
    ++m_loadNumber;
    (void)RefreshChannel();
    return true;
}

void LoadedSignal::Show(const WaveHeader& header, const SignalSource& source, std::string decodedFormat)
{
    AnnounceFreeIfHeld();
    m_chosen.reset();
    m_contents = Contents{};
    m_contents.header = header;
    m_contents.decodedFormat = std::move(decodedFormat);
    m_pShown = &source;
    m_loaded = true;
    ++m_loadNumber;
}

void LoadedSignal::Show(const WaveHeader& header, std::shared_ptr<const SignalSource> source, std::string decodedFormat)
{
    const SignalSource& shown = *source;
    Show(header, shown, std::move(decodedFormat));
    m_contents.inPlace = std::move(source);
}

void LoadedSignal::ReplaceRecord(const WaveHeader& header, SampleBuffers&& buffers)
{
    AnnounceFreeIfHeld();
    m_chosen.reset();
    m_contents.header = header;
    m_contents.record = std::make_shared<const SampleBuffers>(std::move(buffers));
    m_contents.decoded.reset();
    m_pShown = nullptr;
    ++m_loadNumber;
}

void LoadedSignal::Release()
{
    AnnounceFreeIfHeld();
    m_chosen.reset();
    m_contents = Contents{};
    m_pShown = nullptr;
    m_loaded = false;
    ++m_loadNumber;
}

std::int64_t LoadedSignal::HeldBytes() const
{
    const std::int64_t frames = m_contents.record != nullptr ? std::max<std::int64_t>(m_contents.header.frames, 0) : 0;
    const std::int64_t chosen = m_chosen != nullptr ? static_cast<std::int64_t>(m_chosen->size()) : 0;
    return static_cast<std::int64_t>(sizeof(double)) * (2 * frames + chosen);
}

double* LoadedSignal::Left() const { return m_contents.record != nullptr ? m_contents.record->Left() : nullptr; }
double* LoadedSignal::Right() const { return m_contents.record != nullptr ? m_contents.record->Right() : nullptr; }

std::shared_ptr<const void> LoadedSignal::KeepAlive() const
{
    return std::make_shared<const Kept>(Kept{m_contents.record, m_contents.decoded, m_contents.inPlace, m_chosen});
}

bool LoadedSignal::HasChannel(const ChannelChoice& choice) const
{
    if (!m_loaded)
        return false;
    if (choice.kind != ChannelChoice::Kind::Index)
        return m_contents.header.channels >= 2;
    return choice.index >= 0 && choice.index < m_contents.header.channels;
}

SourceError LoadedSignal::SetChannel(const ChannelChoice& choice)
{
    m_channel = choice;
    return RefreshChannel();
}

const double* LoadedSignal::ChosenSamples() const { return m_chosen != nullptr ? m_chosen->data() : nullptr; }

SourceError LoadedSignal::RefreshChannel()
{
    if (m_chosen != nullptr) {
        AnnounceFree();
        m_chosen.reset();
    }
    if (!HasChannel(m_channel))
        return m_loaded ? SourceError::NoSuchChannel : SourceError::None;
    // A signal read in place gives each frame's channel itself; the buffers hold the first two.
    const bool buffer = m_channel.kind == ChannelChoice::Kind::Index && m_channel.index < 2;
    const double* left = Left();
    const double* right = Right();
    if (buffer || m_pShown != nullptr || left == nullptr)
        return SourceError::None;
    const auto frames = static_cast<std::size_t>(m_contents.header.frames > 0 ? m_contents.header.frames : 0);
    auto chosen = std::make_shared<std::vector<double>>();
    try {
        chosen->resize(frames);
    } catch (const std::bad_alloc&) {
        return SourceError::ReadError;
    }
    if (m_channel.kind != ChannelChoice::Kind::Index) {
        for (std::size_t i = 0; i < frames; ++i)
            (*chosen)[i] = analysis::MixSample(m_channel.kind, left[i], right[i]);
        m_chosen = std::move(chosen);
        return SourceError::None;
    }
    // A channel beyond the second: from the decoded samples, or the WAVE file decoded
    // once more for it (the record keeps two channels).
    if (m_contents.decoded == nullptr && !m_contents.path.empty()) {
        FILE* fp = nullptr;
        if (WaveFileReader::Open(m_contents.path.c_str(), &fp)) {
            SoundFileFacts facts;
            std::unique_ptr<DecodedSignal> signal;
            if (DecoderLink::Decode(fp, MemoryBudget::Measure(MemorySources{}), 0, facts, signal) &&
                signal->Facts().channels == m_contents.header.channels)
                m_contents.decoded = std::move(signal);
            std::fclose(fp);
        }
    }
    if (m_contents.decoded == nullptr)
        return SourceError::ReadError;
    const SourceError read = m_contents.decoded->Read(m_channel, 0, frames, chosen->data());
    if (read == SourceError::None)
        m_chosen = std::move(chosen);
    return read;
}
