#include "view/SonalyxView.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "view/SonalyxDoc.h"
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

CSonalyxView::~CSonalyxView()
{
    // A signal of the view's own goes with it, announced; the document's stays, unhooked.
    if (m_pSignal != nullptr)
        m_pSignal->beforeFreed = nullptr;
    if (m_pSignal.use_count() == 1 &&
        (m_pSignal->Left() != nullptr || m_pSignal->Shown() != nullptr || m_pSignal->ChosenSamples() != nullptr) &&
        m_fnBeforeBuffersFreed)
        m_fnBeforeBuffersFreed();
}

// Diagnostics: the record's invariants are kept by the code that changes it.
void CSonalyxView::AssertValid() const { CView::AssertValid(); }
void CSonalyxView::Dump() const { CView::Dump(); }

LoadedSignal& CSonalyxView::Signal() const
{
    // The document's signal once the view has one; the view's own without (the CLI, tests).
    if (CSonalyxDoc* doc = GetDocument(); doc != nullptr && doc->Signal() != m_pSignal) {
        if (m_pSignal != nullptr)
            m_pSignal->beforeFreed = nullptr;
        m_pSignal = doc->Signal();
        m_bSignalHooked = false;
    }
    if (m_pSignal == nullptr)
        m_pSignal = std::make_shared<LoadedSignal>();
    if (!m_bSignalHooked) {
        m_pSignal->beforeFreed = [this] {
            m_longTraceKey.reset();
            if (m_fnBeforeBuffersFreed)
                m_fnBeforeBuffersFreed();
        };
        m_bSignalHooked = true;
    }
    return *m_pSignal;
}

namespace {

// A header's value in the record's field: as it is where the field holds it; a size or a
// count beyond a 32-bit field (a file read in place) at the field's largest.
template <class Field, class Value>
Field RecordValue(Value value)
{
    if constexpr (std::is_integral_v<Value> && sizeof(Value) > sizeof(Field))
        return static_cast<Field>(std::min<Value>(value, std::numeric_limits<Field>::max()));
    else
        return value;
}

} // namespace

void CSonalyxView::ShowLoaded()
{
    const LoadedSignal& signal = Signal();
    const WaveHeader& header = signal.Header();
    ForEachLoadedMember([&](const char*, auto member, auto field) {
        this->*member = RecordValue<std::remove_reference_t<decltype(this->*member)>>(header.*field);
    });
    // A load puts the axes back to the file's full scale.
    m_dFreqMax = static_cast<double>(header.sampleRateHz);
    m_dDbMax = 160.0;
    m_pLeft = signal.Left();
    m_pRight = signal.Right();
    m_bAllocated = m_pLeft != nullptr ? TRUE : FALSE;
    m_bLoaded = signal.IsLoaded() ? TRUE : FALSE;
    m_strLoadedPath = signal.Path();
    m_sDecodedFormat = signal.DecodedFormat();
    // What belongs to the old file goes: a frame set to its sample, its average, its trace.
    m_longAnalysis.atSample.reset();
    m_longTraceKey.reset();
    m_average.reset();
    m_averageKey.reset();
}

void CSonalyxView::ReleaseSignal()
{
    Signal().Release();
    // The screen before a load; the other fields of the record keep the last file's facts.
    m_pLeft = nullptr;
    m_pRight = nullptr;
    m_bAllocated = FALSE;
    m_bLoaded = FALSE;
    m_strLoadedPath.clear();
    m_sDecodedFormat.clear();
    m_longAnalysis.atSample.reset();
    m_longTraceKey.reset();
    m_average.reset();
    m_averageKey.reset();
}

void CSonalyxView::AdoptSignal(const WaveHeader& header, SampleBuffers&& buffers)
{
    LoadedSignal::Contents contents;
    contents.header = header;
    contents.record = std::make_shared<const SampleBuffers>(std::move(buffers));
    (void)Signal().Adopt(std::move(contents));
    ShowLoaded();
}

void CSonalyxView::ShowSource(const WaveHeader& header, const SignalSource& source)
{
    Signal().Show(header, source, std::string());
    ShowLoaded();
}

void CSonalyxView::ShowInPlace(std::unique_ptr<const SignalSource> source, const WaveHeader& header)
{
    Signal().Show(header, std::shared_ptr<const SignalSource>(std::move(source)), std::string());
    ShowLoaded();
}

std::int64_t CSonalyxView::SignalFrames() const
{
    const SignalSource* shown = Signal().Shown();
    return shown != nullptr ? shown->Facts().frames : m_nFrames;
}

CSonalyxView::AnalysedRecord CSonalyxView::AnalysedRecordSource() const
{
    const ChannelChoice chosen = HasChannel(Channel()) ? Channel() : ChannelChoice{};
    RecordSignalSource record = RecordSource();
    if (chosen.kind != ChannelChoice::Kind::Index || chosen.index < 2)
        return {record, chosen, Signal().KeepAlive()};
    SignalFacts facts = record.Facts();
    facts.channels = 1;
    // Both pointers set: a record source without a right buffer reads as silence.
    return {RecordSignalSource(AnalysedSignal(), AnalysedSignal(), facts), ChannelChoice{}, Signal().KeepAlive()};
}

RecordSignalSource CSonalyxView::RecordSource() const
{
    SignalFacts facts;
    facts.frames = m_nFrames;
    facts.sampleRateHz = static_cast<double>(m_nSampleRate);
    facts.channels = m_nChannels;
    facts.bitsPerSample = m_nBitsPerSample;
    facts.isFloat = Signal().Header().IsFloat();
    return {m_pLeft, m_pRight, facts};
}
