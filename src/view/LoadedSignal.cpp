/*
 * Moves the loaded signal from one state to the next and makes the samples of the chosen channel.
 * A loaded signal is either a record of two channels of doubles, with m_pShown null, or a source
 * that m_pShown points to. Adopt, Show, ReplaceRecord and Release announce the end of held
 * samples, drop them, set the new state and raise the load number. Adopt and SetChannel finish in
 * RefreshChannel, which fills m_chosen when a record needs a mix or a channel beyond its two.
 */
#include "view/LoadedSignal.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

#include "source/ChannelMix.h"
#include "wave/SampleBuffers.h"

namespace {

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
    return ReadWaveRecord(fp, memory);
}

LoadedSignal::Contents LoadedSignal::Read(const char* path, const MemorySources& memory, bool decode, ReadProgress* progress,
                                          Keeping keeping)
{
    return OpenSoundFile(path, {.intoRecord = true,
                                .decodedIntoRecord = keeping.record,
                                .recordLimitBytes = keeping.record ? INT64_MAX : keeping.recordLimitBytes,
                                .decode = decode,
                                .memory = memory,
                                .progress = progress});
}

bool LoadedSignal::Adopt(Contents&& contents)
{
    // Tested before anything is touched, so a refused read leaves the old signal, its number and
    // its chosen samples as they were.
    if (!contents.result || (contents.record == nullptr && contents.inPlace == nullptr))
        return false;
    // The announcement comes while the old samples are still in place, so the callback can stop
    // their readers before the lines below drop them.
    AnnounceFreeIfHeld();
    m_chosen.reset();
    m_contents = std::move(contents);
    // Taken after the move, from the member that now owns the source; it is null when the load
    // filled a record.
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
    // The other Show empties m_contents, so the source is stored only after it returns. Until then
    // the by-value parameter keeps it alive, even if it is the source already held.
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
    m_contents.inPlace.reset();  // the record is the signal now: the source it replaces goes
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
    // Letting go counts as a change too, so a result keyed by the old number no longer matches.
    ++m_loadNumber;
}

std::int64_t LoadedSignal::HeldBytes() const
{
    const std::int64_t frames = m_contents.record != nullptr ? std::max<std::int64_t>(m_contents.header.frames, 0) : 0;
    const std::int64_t chosen = m_chosen != nullptr ? static_cast<std::int64_t>(m_chosen->size()) : 0;
    std::int64_t decoded = 0;
    // The cast gives null for an empty pointer and for a source that is not a DecodedSignal; such
    // a source adds nothing to the sum.
    for (const SignalSource* source : {m_contents.decoded.get(), m_contents.inPlace.get()})
        if (const auto* samples = dynamic_cast<const DecodedSignal*>(source))
            decoded += samples->BytesForFrames(samples->Facts().frames);
    // A record of 44100 frames holds 8 * 2 * 44100 = 705600 bytes; with a mix chosen, 8 * (88200 +
    // 44100) = 1058400.
    return static_cast<std::int64_t>(sizeof(double)) * (2 * frames + chosen) + decoded;
}

double* LoadedSignal::Left() const { return m_contents.record != nullptr ? m_contents.record->Left() : nullptr; }
double* LoadedSignal::Right() const { return m_contents.record != nullptr ? m_contents.record->Right() : nullptr; }

std::shared_ptr<const void> LoadedSignal::KeepAlive() const
{
    // Copies the four shared pointers into one object, so a later load drops only this class's
    // share. A source shown by plain reference is not among them and stays its owner's to keep.
    return std::make_shared<const Kept>(Kept{m_contents.record, m_contents.decoded, m_contents.inPlace, m_chosen});
}

bool LoadedSignal::HasChannel(const ChannelChoice& choice) const
{
    if (!m_loaded)
        return false;
    // Mid and side are both made from a left and a right sample, so a mono signal has neither.
    if (choice.kind != ChannelChoice::Kind::Index)
        return m_contents.header.channels >= 2;
    return choice.index >= 0 && choice.index < m_contents.header.channels;
}

SourceError LoadedSignal::SetChannel(const ChannelChoice& choice)
{
    // Stored before it is checked, so a choice this signal lacks is tried again at the next Adopt.
    m_channel = choice;
    return RefreshChannel();
}

const double* LoadedSignal::ChosenSamples() const { return m_chosen != nullptr ? m_chosen->data() : nullptr; }

// Drops the old chosen samples, then makes new ones only for a loaded record whose choice is a mix
// or index 2 and up. On each failure m_chosen stays null, so ChosenSamples never returns samples
// of an earlier choice.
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
    // A negative frame count becomes 0 here; cast directly, it would wrap to a huge size.
    const auto frames = static_cast<std::size_t>(m_contents.header.frames > 0 ? m_contents.header.frames : 0);
    // Filled as a local and moved into m_chosen only when complete.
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
        std::unique_ptr<DecodedSignal> signal = DecodeEveryChannel(m_contents.path.c_str());
        // The file is read again by its path, so its channel count must still match the header of
        // the load. The decoded signal is then kept, and choosing another channel beyond the
        // second needs no new decoding.
        if (signal != nullptr && signal->Facts().channels == m_contents.header.channels)
            m_contents.decoded = std::move(signal);
    }
    if (m_contents.decoded == nullptr)
        return SourceError::ReadError;
    const SourceError read = m_contents.decoded->Read(m_channel, 0, frames, chosen->data());
    if (read == SourceError::None)
        m_chosen = std::move(chosen);
    return read;
}
