// Sound files other than PCM WAVE, and the channel the analysis reads.
#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "analysis/ChannelMix.h"
#include "decode/SoundFileDecoder.h"
#include "decode/SoundFileOpening.h"
#include "memory/MemoryBudget.h"
#include "wave/SampleBuffers.h"
#include "view/SonalyxView.h"
#include "wave/WaveFileReader.h"

namespace {

// The record's two buffers from the decoded samples, in slices on a few threads: the copy
// and the first touch of hundreds of MB of fresh pages are most of a load beside the decode.
void FillRecord(const DecodedSignal& decoded, const WaveHeader& header, SampleBuffers& buffers)
{
    const auto frames = static_cast<std::size_t>(header.frames);
    constexpr std::size_t kMinSlice = std::size_t{1} << 20;
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    const std::size_t slices = std::clamp<std::size_t>(frames / kMinSlice, 1, std::min(4U, cores));
    const std::size_t step = (frames + slices - 1) / slices;
    auto fill = [&](std::size_t first) {
        const std::size_t count = std::min(step, frames - first);
        decoded.CopyChannel(0, static_cast<std::int64_t>(first), count, buffers.Left() + first);
        if (header.channels >= 2)
            decoded.CopyChannel(1, static_cast<std::int64_t>(first), count, buffers.Right() + first);
    };
    std::vector<std::thread> helpers;
    for (std::size_t first = step; first < frames; first += step) {
        try {
            helpers.emplace_back(fill, first);
        } catch (const std::system_error&) {
            fill(first);  // no thread to be had: this one does the slice
        }
    }
    fill(0);
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace

WaveLoadResult CSonalyxView::LoadSound(const char* path) { return LoadSound(path, MemorySources{}); }

WaveLoadResult CSonalyxView::LoadSound(const char* path, const MemorySources& memory)
{
    FILE* fp = nullptr;
    if (const WaveLoadResult opened = WaveFileReader::Open(path, &fp); !opened)
        return opened;
    SoundFileOpening opening = SoundFileOpening::Open(fp, MemoryBudget::Measure(memory), SoundFileDecoder::kRecordBytesPerFrame);
    if (opening.useReader) {
        const WaveLoadResult result = LoadWave(fp, memory);
        std::fclose(fp);
        if (result && path != nullptr)
            AdoptLoadedPath(path);
        return result;
    }
    std::fclose(fp);
    if (opening.decoded == nullptr)
        return opening.result;

    const WaveHeader& header = opening.header;
    SampleBuffers buffers;
    if (!buffers.Allocate(static_cast<std::size_t>(header.frames)))
        return {WaveError::OutOfMemory, header.frames};
    FillRecord(*opening.decoded, header, buffers);
    AdoptSignal(header, std::move(buffers));
    m_sDecodedFormat = DecodedFormatLine(opening.facts);
    // Channels beyond the record's two stay with the decoded samples.
    if (header.channels > 2)
        m_pDecoded = std::move(opening.decoded);
    if (path != nullptr)
        m_strLoadedPath = path;
    (void)RefreshChannel();
    return opening.result;
}

void CSonalyxView::AdoptLoadedPath(const char* path)
{
    m_strLoadedPath = path;
    // The path is also where channels beyond the record's two are decoded from: a channel
    // the load could not make without it is made now.
    if (!m_bChosenValid && m_channel.kind == ChannelChoice::Kind::Index && m_channel.index >= 2)
        (void)RefreshChannel();
}

void CSonalyxView::ShowSoundSource(const WaveHeader& header, const SignalSource& source, const std::string& decodedFormat)
{
    ShowSource(header, source);
    m_sDecodedFormat = decodedFormat;
}

bool CSonalyxView::HasChannel(const ChannelChoice& choice) const
{
    if (!m_bLoaded)
        return false;
    if (choice.kind != ChannelChoice::Kind::Index)
        return m_nChannels >= 2;
    return choice.index >= 0 && choice.index < m_nChannels;
}

SourceError CSonalyxView::SetChannel(const ChannelChoice& choice)
{
    m_channel = choice;
    return RefreshChannel();
}

SourceError CSonalyxView::RefreshChannel()
{
    m_longTraceKey.reset();  // the chosen channel's buffer is made again
    if (m_fnBeforeBuffersFreed && !m_chosen.empty())
        m_fnBeforeBuffersFreed();
    m_chosen.clear();
    m_chosen.shrink_to_fit();
    m_bChosenValid = false;
    if (!HasChannel(m_channel))
        return m_bLoaded ? SourceError::NoSuchChannel : SourceError::None;
    // A signal read in place gives each frame's channel itself; the buffers hold the first two.
    const bool buffer = m_channel.kind == ChannelChoice::Kind::Index && m_channel.index < 2;
    if (buffer || m_pShownSource != nullptr || m_pLeft == nullptr)
        return SourceError::None;
    const auto frames = static_cast<std::size_t>(m_nFrames > 0 ? m_nFrames : 0);
    try {
        m_chosen.resize(frames);
    } catch (const std::bad_alloc&) {
        return SourceError::ReadError;
    }
    if (m_channel.kind != ChannelChoice::Kind::Index) {
        for (std::size_t i = 0; i < frames; ++i)
            m_chosen[i] = analysis::MixSample(m_channel.kind, m_pLeft[i], m_pRight[i]);
        m_bChosenValid = true;
        return SourceError::None;
    }
    // A channel beyond the second: from the decoded samples, or the WAVE file decoded
    // once more for it (the record keeps two channels).
    if (m_pDecoded == nullptr && !m_strLoadedPath.empty()) {
        FILE* fp = nullptr;
        if (WaveFileReader::Open(m_strLoadedPath.c_str(), &fp)) {
            SoundFileFacts facts;
            std::unique_ptr<DecodedSignal> signal;
            if (SoundFileDecoder::Decode(fp, MemoryBudget::Measure(MemorySources{}), 0, facts, signal) &&
                signal->Facts().channels == m_nChannels)
                m_pDecoded = std::move(signal);
            std::fclose(fp);
        }
    }
    if (m_pDecoded == nullptr)
        return SourceError::ReadError;
    const SourceError read = m_pDecoded->Read(m_channel, 0, frames, m_chosen.data());
    m_bChosenValid = read == SourceError::None;
    return read;
}

const double* CSonalyxView::AnalysedSignal() const
{
    if (m_bChosenValid)
        return m_chosen.data();
    if (m_channel.kind == ChannelChoice::Kind::Index && m_channel.index == 1 && HasChannel(m_channel))
        return m_pRight;
    return m_pLeft;
}
