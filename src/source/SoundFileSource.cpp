/*
 * Pairs a source of samples with the header and format text of its file, and passes reads on to
 * it. Adopt takes the source out of an opened file, while Share builds a further object whose
 * reads go through the first one.
 */
#include "source/SoundFileSource.h"

SoundFileSource::SoundFileSource(std::shared_ptr<const SignalSource> source, const WaveHeader& header, std::string decodedFormat)
    : m_source(std::move(source)), m_header(header), m_decodedFormat(std::move(decodedFormat))
{
}

std::unique_ptr<SoundFileSource> SoundFileSource::Adopt(OpenedSoundFile&& opened)
{
    // A file loaded only into the record has no inPlace and gives null too; nothing has been moved
    // from opened by then.
    if (!opened.result || opened.inPlace == nullptr)
        return nullptr;
    return std::unique_ptr<SoundFileSource>(
        new SoundFileSource(std::move(opened.inPlace), opened.header, std::move(opened.decodedFormat)));
}

namespace {

class SharedSource final : public SignalSource {
public:
    explicit SharedSource(std::shared_ptr<const SoundFileSource> opened) : m_opened(std::move(opened)) {}
    const SignalFacts& Facts() const override { return m_opened->Facts(); }
    SourceError Read(const ChannelChoice& channel, std::int64_t start, std::size_t count, double* out) const override
    {
        return m_opened->Read(channel, start, count, out);
    }
    int OsError() const override { return m_opened->OsError(); }

private:
    // Shared ownership keeps the first object, and so its samples, alive until the last share is
    // gone.
    std::shared_ptr<const SoundFileSource> m_opened;
};

} // namespace

std::unique_ptr<SoundFileSource> SoundFileSource::Share(const std::shared_ptr<const SoundFileSource>& opened)
{
    // opened must not be null, as its header is read here.
    return std::unique_ptr<SoundFileSource>(
        new SoundFileSource(std::make_unique<SharedSource>(opened), opened->Header(), opened->DecodedFormat()));
}

SourceError SoundFileSource::Read(const ChannelChoice& channel, std::int64_t start, std::size_t count, double* out) const
{
    return m_source->Read(channel, start, count, out);
}
