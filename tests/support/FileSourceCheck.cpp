#include "support/FileSourceCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "view/SonalyxView.h"
#include "source/FileSignalSource.h"

namespace test {

namespace {

// The bytes as a regular file in memory, open for reading; null when none can be made.
FILE* InMemoryFile(const Bytes& bytes)
{
    const int fd = memfd_create("wave", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // write may take fewer bytes than asked, so each round goes on from done; a result of zero
    // counts as failure, which keeps the loop from spinning.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            close(fd);
            return nullptr;
        }
        done += static_cast<std::size_t>(n);
    }
    // On success the stream owns the descriptor, so it is closed here only when fdopen fails.
    FILE* fp = fdopen(fd, "rb");
    if (fp == nullptr)
        close(fd);
    return fp;
}

} // namespace

std::string FileSourceFault(const Bytes& bytes, const WaveLoadResult& load, const CSonalyxView& view)
{
    FILE* fp = InMemoryFile(bytes);
    if (fp == nullptr)
        return "no file in memory";
    WaveLoadResult opened;
    const std::unique_ptr<FileSignalSource> source = FileSignalSource::Adopt(fp, opened);
    // The memory check and the buffers are the record's alone.
    const bool memory = load.error == WaveError::NotEnoughMemory || load.error == WaveError::OutOfMemory;
    if (memory)
        return source != nullptr ? "" : "a file the load only lacked memory for was refused";
    if (opened.error != load.error || opened.value != load.value)
        return "refused or accepted otherwise than the load";
    if (opened.warning != load.warning || opened.dataBytesInFile != load.dataBytesInFile)
        return "warned otherwise than the load";
    if (!load)
        return source == nullptr ? "" : "a refusal with a source";
    if (source == nullptr)
        return "accepted without a source";

    const RecordSignalSource record = view.RecordSource();
    const SignalFacts& f = source->Facts();
    const SignalFacts& r = record.Facts();
    // The record holds a data chunk to 2 GiB; read in place, the file is read to its end.
    const std::int64_t blockAlign = static_cast<std::int64_t>(r.channels) * (r.bitsPerSample / 8);
    const bool cutToRecord = blockAlign > 0 && (r.frames + 1) * blockAlign > std::numeric_limits<std::int32_t>::max();
    if ((cutToRecord ? f.frames < r.frames : f.frames != r.frames) || f.sampleRateHz != r.sampleRateHz ||
        f.channels != r.channels || f.bitsPerSample != r.bitsPerSample || f.isFloat != r.isFloat)
        return "facts other than the record's";
    // The first frames and the last (a header may state far more than the file holds,
    // and the record's pages past the file's end are never touched by a load).
    constexpr std::int64_t kHead = std::int64_t{1} << 16;
    constexpr std::int64_t kTail = 256;
    struct Span {
        std::int64_t start, count;
    };
    const std::int64_t frames = r.frames;  // what both hold
    const Span spans[] = {{-1, (frames < kHead ? frames : kHead) + 2},
                          {(frames > kTail ? frames - kTail : 0) - 1, (frames < kTail ? frames : kTail) + (cutToRecord ? 0 : 2)}};
    std::vector<ChannelChoice> choices{{ChannelChoice::Kind::Index, 0}, {ChannelChoice::Kind::Mid, 0}};
    if (f.channels >= 2)
        choices.push_back({ChannelChoice::Kind::Index, 1});
    for (const Span& span : spans)
        for (const ChannelChoice& c : choices) {
            const auto n = static_cast<std::size_t>(span.count);
            std::vector<double> fromFile(n), fromRecord(n);
            if (source->Read(c, span.start, n, fromFile.data()) != SourceError::None ||
                record.Read(c, span.start, n, fromRecord.data()) != SourceError::None)
                return "a read failed";
            if (std::memcmp(fromFile.data(), fromRecord.data(), n * sizeof(double)) != 0)
                return "samples other than the record's";
        }
    return "";
}

} // namespace test
