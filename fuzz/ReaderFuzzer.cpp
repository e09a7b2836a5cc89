// libFuzzer harness: any bytes as a WAVE file, through the reader, its header-only reading
// and one paint.
// A refused file must leave the loaded signal as it was; an accepted one must give a record
// whose members follow its header and a spectrum the FFT can compute without reading outside
// the signal.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gdi/CDC.h"
#include "docview/CPrintInfo.h"
#include "support/FileSourceCheck.h"
#include "support/RecordSnapshot.h"
#include "support/ReferenceWaveReader.h"
#include "support/WaveBuilder.h"
#include "wave/SampleBuffers.h"
#include "view/SonalyxView.h"
#include "wave/WaveFileReader.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "invariant broken: %s: %s\n", what, detail.c_str());
    std::abort();
}

// A signal on screen before the fuzzed file is opened, put in place as a load does it but
// from a header made here: a load would double the cost of every run.
void ShowBaseline(CSonalyxView& view)
{
    WaveHeader h;
    h.channels = 2;
    h.sampleRateHz = 8000;
    h.bitsPerSample = 16;
    h.bytesPerSample = 2;
    h.dataBytes = 1200;
    h.riffSize = 1236;
    h.blockAlign = 4;
    h.byteRate = 32000;
    h.frames = 300;
    h.durationS = 300.0 / 8000.0;
    SampleBuffers buffers;
    if (!buffers.Allocate(300))
        Fail("baseline", "no buffers for 300 frames");
    for (int i = 0; i < h.frames; ++i) {
        buffers.Left()[i] = 1000.0 * std::sin(0.3 * i);
        buffers.Right()[i] = -buffers.Left()[i];
    }
    view.AdoptSignal(h, std::move(buffers));
    view.m_dFreqMax = 4000.0;  // as the user set it
    view.m_dDbMax = 90.0;
}

// Takes the device coordinates and texts of a paint and keeps none of them.
class DiscardingSurface : public CDrawingSurface {
public:
    void DrawLine(const SurfaceLine&) override {}
    void DrawText(const SurfaceText&) override {}
};

constexpr std::int32_t kWinType = 3;
constexpr std::int32_t kFftPos = 50;

} // namespace

// Huge stated sizes allocate lazily; past this the allocator says no and the reader refuses.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=1024:detect_leaks=1";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CSonalyxView view;
    ShowBaseline(view);
    view.m_nWinType = kWinType;
    view.m_nFftPos = kFftPos;
    view.MakeWindow(view.m_nWinType);
    view.Fft(view.m_pLeft, view.m_dSpectrum);
    const test::RecordSnapshot before(view);

    const test::Bytes bytes(data, data + size);
    test::MemoryFile file(bytes);
    const WaveLoadResult result = view.LoadWave(file.get());
    const test::ReferenceWaveReader reference(bytes);

    // What `sonalyx-cli info` reads: the header and the sizes, the samples untouched.
    test::MemoryFile again(bytes);
    WaveHeader header;
    const WaveLoadResult facts = WaveFileReader(again.get()).ReadFacts(header, WaveFileReader::Extent::Record);
    if (const std::string fault = test::HeaderFactsFault(facts, header, result, view); !fault.empty())
        Fail("header only", fault);
    if (const std::string fault = test::FileSourceFault(bytes, result, view); !fault.empty())
        Fail("the file read in place", fault);
    // An empty file has its own reason; like a file without a data chunk it has none to find.
    const bool noDataChunk = result.error == WaveError::NoDataChunk || result.error == WaveError::EmptyFile;
    if (noDataChunk == reference.FoundData())
        Fail("walk", reference.FoundData() ? "refused, yet the data chunk can be reached" : "found a data chunk the walk cannot reach");
    if (!result) {
        if (result.error == WaveError::CannotOpen)
            Fail("refusal", "an open stream reported as unopenable");
        const std::string diff = test::RecordSnapshot(view).DifferenceFrom(before);
        if (!diff.empty())
            Fail("a refused load changed the record", diff);
        return 0;
    }

    if (view.m_nWinType != kWinType || view.m_nFftPos != kFftPos)
        Fail("settings", "a load changed the window kind or the frame position");
    const std::string fault = test::LoadedRecordFault(view, size);
    if (!fault.empty())
        Fail("loaded record", fault);
    const std::string differs = reference.DifferenceFrom(view);
    if (!differs.empty())
        Fail("samples as read one at a time", differs);

    // One paint's analysis for every window kind, and the frame at both ends.
    const bool integerSamples = view.m_nBytesPerSample != 4 && view.m_nBytesPerSample != 8;
    auto paint = [&](int kind, std::int32_t pos) {
        view.MakeWindow(kind);
        view.m_nFftPos = pos;
        view.Fft(view.m_pLeft, view.m_dSpectrum);
        for (const double m : view.m_dSpectrum) {
            if (m < 0.0 || (integerSamples && !std::isfinite(m)))
                Fail("spectrum", "magnitude " + std::to_string(m));
        }
    };
    for (int kind = 0; kind < WindowKind::kCount; ++kind)
        paint(kind, kFftPos);
    paint(kWinType, 0);
    paint(kWinType, 100);

    // The whole paint, on screen and on paper: the header's texts and the plot's
    // coordinates from whatever the file stated.
    view.m_nFftPos = kFftPos;
    DiscardingSurface surface;
    CDC screen(&surface);
    view.OnDraw(&screen);
    CDC paper(&surface);
    CPrintInfo info;
    view.OnPrint(&paper, &info);
    return 0;
}
