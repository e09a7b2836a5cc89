/*
 * Loads a sound file through the view class and offers its sample buffers as a SignalSource.
 * OpenSignalOrReport creates a LoadedSignal and hands it out only after Load has succeeded, which
 * matters because Facts and Read go straight through a pointer that Load sets.
 */
#include "cli/OpenSignal.h"

#include "analysis/BufferSignalSource.h"
#include "cli/CliCommon.h"
#include "view/SonalyxView.h"

namespace cli {

namespace {

// The file as the view loads it, its buffers read in place.
class LoadedSignal : public SignalSource {
public:
    bool Load(const QString& path)
    {
        if (!LoadOrReport(m_view, path))
            return false;
        SignalFacts facts;
        facts.frames = m_view.m_nFrames;
        facts.sampleRateHz = m_view.m_nSampleRate;
        facts.channels = m_view.m_nChannels;
        facts.bitsPerSample = m_view.m_nBitsPerSample;
        // With fewer than two channels the right buffer is passed as null.
        m_buffers = std::make_unique<analysis::BufferSignalSource>(facts, m_view.m_pLeft,
                                                                   m_view.m_nChannels >= 2 ? m_view.m_pRight : nullptr);
        return true;
    }
    const SignalFacts& Facts() const override { return m_buffers->Facts(); }
    SourceError Read(const ChannelChoice& channel, std::int64_t start, std::size_t count, double* out) const override
    {
        return m_buffers->Read(channel, start, count, out);
    }

private:
    // Declared before m_buffers and so destroyed after it, which keeps the sample pointers valid
    // for as long as the source exists.
    CSonalyxView m_view;
    std::unique_ptr<analysis::BufferSignalSource> m_buffers;
};

} // namespace

std::unique_ptr<SignalSource> OpenSignalOrReport(const QString& path)
{
    auto signal = std::make_unique<LoadedSignal>();
    if (!signal->Load(path))
        return nullptr;
    return signal;
}

} // namespace cli
