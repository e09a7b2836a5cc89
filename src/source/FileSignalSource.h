// A WAVE file as a signal source, read in place: the header as a load reads it, then only
// the frames asked for, straight from the file. The samples are exactly those a load puts
// into the record (the same frames, the same 2 GiB cut, 0.0 where the file ends early),
// so a file of any size answers with small memory.
#pragma once

#include <atomic>
#include <cstdio>
#include <memory>

#include "source/SignalSource.h"
#include "wave/WaveHeader.h"
#include "wave/WaveLoadResult.h"
#include "wave/WaveSampleDecoder.h"

class FileSignalSource final : public SignalSource {
public:
    // Opens path as a load opens it and reads its header; result is what the load says
    // before it reads a sample: the refusal, or the facts and the warning of a cut data
    // chunk. Null when the file is refused.
    static std::unique_ptr<FileSignalSource> Open(const char* path, WaveLoadResult& result);
    // The same over an open stream, which the source then owns (and closes). The float
    // samples that are no number are counted through scan where given (a stream over the
    // same file that a load watches for its progress and stop), else through fp.
    static std::unique_ptr<FileSignalSource> Adopt(FILE* fp, WaveLoadResult& result, FILE* scan = nullptr);

    ~FileSignalSource() override;
    FileSignalSource(const FileSignalSource&) = delete;
    FileSignalSource& operator=(const FileSignalSource&) = delete;

    const SignalFacts& Facts() const override { return m_facts; }
    const WaveHeader& Header() const { return m_header; }
    // Any channel of the file, and the mid and side of the first two (the right one 0.0
    // for mono, as in the record).
    SourceError Read(const ChannelChoice& channel, std::int64_t start, std::size_t count,
                     double* out) const override;
    int OsError() const override { return m_osError.load(); }

private:
    FileSignalSource(FILE* fp, const WaveHeader& header);

    FILE* m_fp;
    WaveHeader m_header;
    SignalFacts m_facts;
    WaveSampleDecoder m_decoder;
    std::int64_t m_bytesAtOpen = 0;  // the file's size when it was opened
    mutable std::atomic<int> m_osError{0};
};

// What a record loaded from a file with this header knows of its signal.
SignalFacts FactsOfHeader(const WaveHeader& header);
