#include "view/SonalyxView.h"

#include <cstdlib>

#include "wave/SampleBuffers.h"

IMPLEMENT_DYNCREATE(CSonalyxView, CView)

CSonalyxView::CSonalyxView()
    : m_nFftPos(20),
      m_nWinType(0),
      m_dFreqMax(44100.0),
      m_dDbMax(160.0),
      m_nChannels(1),
      m_nSampleRate(44100),
      m_nBitsPerSample(8),
      m_nDataBytes(44100),
      m_nRiffSize(44100),
      m_nBlockAlign(1),
      m_nBytesPerSample(1),
      m_nByteRate(44100),
      m_nFrames(44100),
      m_dDuration(1.0),
      m_pLeft(nullptr),
      m_pRight(nullptr),
      m_bAllocated(FALSE),
      m_bLoaded(FALSE)
{
}

CSonalyxView::~CSonalyxView() { ReleaseBuffers(); }

// Diagnostics: the record's invariants are kept by the code that changes it.
void CSonalyxView::AssertValid() const { CView::AssertValid(); }
void CSonalyxView::Dump() const { CView::Dump(); }

void CSonalyxView::ReleaseBuffers()
{
    if (m_fnBeforeBuffersFreed && m_pLeft != nullptr)
        m_fnBeforeBuffersFreed();
    if (m_bAllocated) {
        std::free(m_pLeft);
        std::free(m_pRight);
    }
    m_pLeft = nullptr;
    m_pRight = nullptr;
    m_bAllocated = FALSE;
    m_longTraceKey.reset();  // new buffers may reuse the old addresses
}

void CSonalyxView::TakeBuffers(SampleBuffers& buffers)
{
    ReleaseBuffers();
    buffers.Release(m_pLeft, m_pRight);
    m_bAllocated = TRUE;
}

void CSonalyxView::AdoptSignal(const WaveHeader& header, SampleBuffers&& buffers)
{
    ForEachLoadedMember([&](const char*, auto member, auto field) { this->*member = header.*field; });
    // A load puts the axes back to the file's full scale.
    m_dFreqMax = static_cast<double>(header.sampleRateHz);
    m_dDbMax = 160.0;

    m_bFloatSamples = header.IsFloat();

    TakeBuffers(buffers);
    m_pShownSource = nullptr;
    m_bLoaded = TRUE;
    ++m_nLoadNumber;
    // A frame set to a sample belongs to the old file: the new one starts at the percent.
    m_longAnalysis.atSample.reset();
    m_longTraceKey.reset();
    m_average.reset();  // of the signal shown before
    m_averageSettings.reset();
    m_pDecoded.reset();
    m_sDecodedFormat.clear();
    m_strLoadedPath.clear();
    (void)RefreshChannel();
}

void CSonalyxView::ShowSource(const WaveHeader& header, const SignalSource& source)
{
    AdoptSignal(header, SampleBuffers{});
    m_bAllocated = FALSE;
    m_pShownSource = &source;
}

CSonalyxView::AnalysedRecord CSonalyxView::AnalysedRecordSource() const
{
    const ChannelChoice chosen = HasChannel(m_channel) ? m_channel : ChannelChoice{};
    RecordSignalSource record = RecordSource();
    if (chosen.kind != ChannelChoice::Kind::Index || chosen.index < 2)
        return {record, chosen};
    SignalFacts facts = record.Facts();
    facts.channels = 1;
    // Both pointers set: a record source without a right buffer reads as silence.
    return {RecordSignalSource(AnalysedSignal(), AnalysedSignal(), facts), ChannelChoice{}};
}

RecordSignalSource CSonalyxView::RecordSource() const
{
    SignalFacts facts;
    facts.frames = m_nFrames;
    facts.sampleRateHz = static_cast<double>(m_nSampleRate);
    facts.channels = m_nChannels;
    facts.bitsPerSample = m_nBitsPerSample;
    facts.isFloat = m_bFloatSamples;
    return {m_pLeft, m_pRight, facts};
}
