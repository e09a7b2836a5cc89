// Sound files of any kind, and the channel the analysis reads: thin wrappers of the
// loaded signal.
#include "view/SonalyxView.h"

WaveLoadResult CSonalyxView::LoadSound(const char* path) { return LoadSound(path, MemorySources{}); }

WaveLoadResult CSonalyxView::LoadSound(const char* path, const MemorySources& memory)
{
    // Into the record, as the Parts' fields hold a file; the window's loads keep decoded files compact.
    LoadedSignal::Contents read = LoadedSignal::Read(path, memory, true, nullptr, LoadedSignal::Keeping{.record = true});
    const WaveLoadResult result = read.result;
    if (Signal().Adopt(std::move(read)))
        ShowLoaded();
    return result;
}

void CSonalyxView::ShowSoundSource(const WaveHeader& header, const SignalSource& source, const std::string& decodedFormat)
{
    Signal().Show(header, source, decodedFormat);
    ShowLoaded();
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
    m_longTraceKey.reset();  // the chosen channel's samples are made again
    return Signal().SetChannel(choice);
}

const double* CSonalyxView::AnalysedSignal() const
{
    if (const double* chosen = Signal().ChosenSamples())
        return chosen;
    const ChannelChoice& channel = Channel();
    if (channel.kind == ChannelChoice::Kind::Index && channel.index == 1 && HasChannel(channel))
        return m_pRight;
    return m_pLeft;
}
