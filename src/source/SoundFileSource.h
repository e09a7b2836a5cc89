// Any sound file as a signal source: a PCM WAVE read in place (FileSignalSource), any
// other file decoded into memory (OpenSoundFile). The samples are those a load puts
// into the record.
#pragma once

#include <memory>
#include <string>

#include "source/OpenSoundFile.h"
#include "source/SignalSource.h"
#include "wave/WaveHeader.h"
#include "wave/WaveLoadResult.h"

class SoundFileSource final : public SignalSource {
public:
    // The source of a file OpenSoundFile opened without the record; null when it was refused.
    static std::unique_ptr<SoundFileSource> Adopt(OpenedSoundFile&& opened);
    // Another handle on an opened file, its samples shared (a batch's products of one file
    // read it once).
    static std::unique_ptr<SoundFileSource> Share(const std::shared_ptr<const SoundFileSource>& opened);

    const SignalFacts& Facts() const override { return m_source->Facts(); }
    SourceError Read(const ChannelChoice& channel, std::int64_t start, std::size_t count,
                     double* out) const override;
    int OsError() const override { return m_source->OsError(); }

    // The header the record takes: the file's own, or that of the PCM of a decoded file.
    const WaveHeader& Header() const { return m_header; }
    // The container and codec of a decoded file; empty for a PCM WAVE.
    const std::string& DecodedFormat() const { return m_decodedFormat; }

private:
    SoundFileSource(std::shared_ptr<const SignalSource> source, const WaveHeader& header, std::string decodedFormat);

    std::shared_ptr<const SignalSource> m_source;
    WaveHeader m_header;
    std::string m_decodedFormat;
};
