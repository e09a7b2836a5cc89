#include "source/FileSignalSource.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "source/ChannelMix.h"
#include "source/SourceSpan.h"
#include "wave/NonFiniteSamples.h"
#include "wave/WaveFileReader.h"

namespace {

constexpr std::size_t kReadBytes = std::size_t{64} << 10;

// Reads up to n bytes at offset; fewer only where the file ends. -1 on a failed read.
std::int64_t ReadAt(int fd, unsigned char* to, std::size_t n, std::int64_t offset, int& error)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = pread(fd, to + done, n - done, offset + static_cast<std::int64_t>(done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno != 0 ? errno : EIO;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

} // namespace

SignalFacts FactsOfHeader(const WaveHeader& header)
{
    SignalFacts facts;
    facts.frames = header.frames;
    facts.sampleRateHz = static_cast<double>(header.sampleRateHz);
    facts.channels = header.channels;
    facts.bitsPerSample = header.bitsPerSample;
    facts.isFloat = header.IsFloat();
    return facts;
}

std::unique_ptr<FileSignalSource> FileSignalSource::Open(const char* path, WaveLoadResult& result)
{
    FILE* fp = nullptr;
    result = WaveFileReader::Open(path, &fp);
    if (!result)
        return nullptr;
    return Adopt(fp, result);
}

std::unique_ptr<FileSignalSource> FileSignalSource::Adopt(FILE* fp, WaveLoadResult& result, FILE* scan)
{
    WaveHeader header;
    result = WaveFileReader(fp).ReadFacts(header);
    if (!result) {
        std::fclose(fp);
        return nullptr;
    }
    std::unique_ptr<FileSignalSource> source(new FileSignalSource(fp, header));  // the file's size as it is now
    result.nonFiniteSamples = CountNonFiniteSamples(scan != nullptr ? scan : fp, header, &result.beyondRangeSamples);
    return source;
}

FileSignalSource::FileSignalSource(FILE* fp, const WaveHeader& header)
    : m_fp(fp), m_header(header), m_facts(FactsOfHeader(header)),
      m_decoder(header.bytesPerSample, header.channels, header.IsFloat(), header.sampleStepBytes)
{
    struct stat st {};
    if (fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode))
        m_bytesAtOpen = st.st_size;
}

FileSignalSource::~FileSignalSource() { std::fclose(m_fp); }

SourceError FileSignalSource::Read(const ChannelChoice& channel, std::int64_t start, std::size_t count,
                                   double* out) const
{
    const bool isIndex = channel.kind == ChannelChoice::Kind::Index;
    if (isIndex && (channel.index < 0 || channel.index >= m_facts.channels))
        return SourceError::NoSuchChannel;
    std::fill(out, out + count, 0.0);
    const analysis::SourceSpan span = analysis::SpanInside(m_facts.frames, start, count);
    if (span.length == 0)
        return SourceError::None;

    // The samples taken from each frame: one channel, or the first two for a mix.
    const auto step = static_cast<std::size_t>(m_header.sampleStepBytes);
    const auto frameBytes = static_cast<std::size_t>(m_decoder.BytesPerFrame());
    const bool mix = !isIndex;
    const std::size_t first = mix ? 0 : static_cast<std::size_t>(channel.index);
    const bool hasRight = m_facts.channels >= 2;

    // Frames that begin past what the regular file held when it was opened are the silence
    // its warning told of: no read is made for them (a read per frame of silence costs
    // every thread the shared file table).
    std::size_t length = span.length;
    if (m_bytesAtOpen > 0) {
        const std::int64_t present = std::max<std::int64_t>(0, m_bytesAtOpen - m_header.dataOffset);
        const std::int64_t framesBegun = (present + static_cast<std::int64_t>(frameBytes) - 1) / static_cast<std::int64_t>(frameBytes);
        length = static_cast<std::size_t>(std::clamp<std::int64_t>(framesBegun - span.first, 0, static_cast<std::int64_t>(length)));
        if (length == 0)
            return SourceError::None;
    }
    const std::size_t framesPerRead = std::max<std::size_t>(1, kReadBytes / frameBytes);
    std::vector<unsigned char> block(std::min(framesPerRead, length) * frameBytes);
    const int fd = fileno(m_fp);
    double* to = out + span.offset;
    // A failed read gives no sample at all, and keeps its reason.
    const auto fail = [&](int error) {
        int expected = 0;
        m_osError.compare_exchange_strong(expected, error);
        std::fill(out, out + count, 0.0);
        return SourceError::ReadError;
    };
    for (std::size_t done = 0; done < length;) {
        const std::size_t want = std::min(framesPerRead, length - done);
        const std::int64_t offset =
            m_header.dataOffset + (span.first + static_cast<std::int64_t>(done)) * static_cast<std::int64_t>(frameBytes);
        int error = 0;
        const std::int64_t got = ReadAt(fd, block.data(), want * frameBytes, offset, error);
        if (got < 0)
            return fail(error);
        const auto bytes = static_cast<std::size_t>(got);
        // Fewer bytes than the file held when opened: it was cut underneath, and its
        // samples are gone, not silence.
        if (bytes < want * frameBytes && offset + got < std::min(m_bytesAtOpen, offset + static_cast<std::int64_t>(want * frameBytes)))
            return fail(kFileChangedError);
        if (!mix && bytes == want * frameBytes) {
            m_decoder.DecodeChannel(block.data() + first * step, want, frameBytes, to + done);
            done += want;
            continue;
        }
        // A sample counts where the file holds its whole container, as in a load.
        for (std::size_t f = 0; f < want; ++f) {
            const std::size_t at = f * frameBytes;
            const auto whole = [&](std::size_t c) { return at + (c + 1) * step <= bytes; };
            if (!mix) {
                if (whole(first))
                    to[done + f] = m_decoder.DecodeSample(block.data() + at + first * step);
                continue;
            }
            const double left = whole(0) ? m_decoder.DecodeSample(block.data() + at) : 0.0;
            const double right = hasRight && whole(1) ? m_decoder.DecodeSample(block.data() + at + step) : 0.0;
            to[done + f] = analysis::MixSample(channel.kind, left, right);
        }
        if (bytes < want * frameBytes)
            break;  // the file ends before the data chunk says
        done += want;
    }
    return SourceError::None;
}
