#include "source/SoundFileSource.h"

#include "decode/SoundFileOpening.h"
#include "source/FileSignalSource.h"
#include "wave/WaveFileReader.h"

SoundFileSource::SoundFileSource(std::unique_ptr<SignalSource> source, const WaveHeader& header, std::string decodedFormat)
    : m_source(std::move(source)), m_header(header), m_decodedFormat(std::move(decodedFormat))
{
}

std::unique_ptr<SoundFileSource> SoundFileSource::Open(const char* path, WaveLoadResult& result, const MemorySources& memory)
{
    FILE* fp = nullptr;
    result = WaveFileReader::Open(path, &fp);
    if (!result)
        return nullptr;
    SoundFileOpening opening = SoundFileOpening::Open(fp, MemoryBudget::Measure(memory), 0);
    result = opening.result;
    if (opening.decoded != nullptr) {
        std::fclose(fp);
        return std::unique_ptr<SoundFileSource>(
            new SoundFileSource(std::move(opening.decoded), opening.header, DecodedFormatLine(opening.facts)));
    }
    if (!opening.useReader) {
        std::fclose(fp);
        return nullptr;
    }
    std::unique_ptr<FileSignalSource> file = FileSignalSource::Adopt(fp, result);  // owns fp now
    if (file == nullptr)
        return nullptr;
    result.undecodedTag = opening.result.undecodedTag;
    const WaveHeader header = file->Header();
    return std::unique_ptr<SoundFileSource>(new SoundFileSource(std::move(file), header, ""));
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
    std::shared_ptr<const SoundFileSource> m_opened;
};

} // namespace

std::unique_ptr<SoundFileSource> SoundFileSource::Share(const std::shared_ptr<const SoundFileSource>& opened)
{
    return std::unique_ptr<SoundFileSource>(
        new SoundFileSource(std::make_unique<SharedSource>(opened), opened->Header(), opened->DecodedFormat()));
}

SourceError SoundFileSource::Read(const ChannelChoice& channel, std::int64_t start, std::size_t count, double* out) const
{
    return m_source->Read(channel, start, count, out);
}
