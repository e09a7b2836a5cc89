// The window table and the FFT of the analysed frame, into the record's two tables.
#include "analysis/AnalysisProducts.h"
#include "analysis/Fft256.h"
#include "analysis/Frame.h"
#include "analysis/SampleQuantum.h"
#include "analysis/SpectrumLevel.h"
#include "analysis/ToneEstimator.h"
#include "analysis/WindowTable.h"
#include "plot/HarmonicMarks.h"
#include "view/SonalyxView.h"

#include <cmath>

// Cuts one frame of kFftLength samples out of the signal at the FFT position and derives a window
// table, magnitudes, tones and distortion from it. AnalyseFrame stores its results in m_dWindow
// and m_dSpectrum, while the const methods read the frame again and leave both tables as they are.
// Fft multiplies by whatever m_dWindow holds, so MakeWindow has to run before it.
// DrawHarmonicMarks mixes both sources: levels from a fresh spectrum, and m_dSpectrum as last
// filled.
static_assert(analysis::kFft256Length == CSonalyxView::kFftLength, "the record's tables hold one transform");

void CSonalyxView::MakeWindow(int nWinType)
{
    analysis::FillWindowTable(WindowKind::Normal(nWinType), kFftLength, m_dWindow);
}

std::int32_t CSonalyxView::FrameStart(std::int32_t nFrames, std::int32_t nFftPos)
{
    return static_cast<std::int32_t>(analysis::FrameStart(nFrames, nFftPos, kFftLength));
}

int CSonalyxView::CopyFrame(const double* pSignal, double* pFrame) const
{
    // Signals shorter than the frame are padded with zeros; nothing past the end is read.
    const std::int32_t start = FrameStart(m_nFrames, m_nFftPos);
    int real = 0;
    for (int i = 0; i < kFftLength; ++i) {
        // The sum is taken in 64 bits so that a start near the 32-bit limit cannot overflow. With
        // 100 frames and start 0, samples 0 to 99 are copied, the rest become zero and 100 is
        // returned; a null signal gives all zeros and 0.
        const bool inside = pSignal != nullptr && static_cast<std::int64_t>(start) + i < m_nFrames;
        pFrame[i] = inside ? pSignal[start + i] : 0.0;
        real += inside ? 1 : 0;
    }
    return real;
}

void CSonalyxView::Fft(const double* pSignal, double* pSpectrum)
{
    double frame[kFftLength];
    CopyFrame(pSignal, frame);
    analysis::Fft256Magnitudes(frame, m_dWindow, pSpectrum);
}

analysis::Frame CSonalyxView::AnalysedFrame() const
{
    if (const SignalSource* shown = Signal().Shown()) {
        const std::int64_t at = analysis::FrameStart(SignalFrames(), m_nFftPos, kFftLength);
        // A chosen channel that the signal lacks is replaced by the default choice, so a frame is
        // still read.
        return analysis::ReadFrame(*shown, HasChannel(Channel()) ? Channel() : ChannelChoice{}, at, kFftLength).frame;
    }
    const std::int32_t start = FrameStart(m_nFrames, m_nFftPos);
    analysis::Frame frame;
    // CopyFrame writes kFftLength values through a bare pointer, so the buffer needs its full size
    // first.
    frame.samples.resize(kFftLength);
    frame.start = start;
    frame.realCount = CopyFrame(AnalysedSignal(), frame.samples.data());
    frame.sampleRateHz = m_nSampleRate;
    frame.fullScale = SpectrumFullScale(m_nBitsPerSample);
    return frame;
}

void CSonalyxView::AnalyseFrame()
{
    MakeWindow(m_nWinType);
    const analysis::Frame frame = AnalysedFrame();
    analysis::Fft256Magnitudes(frame.samples.data(), m_dWindow, m_dSpectrum);
}

analysis::Spectrum CSonalyxView::AnalysedSpectrum() const
{
    return analysis::SpectrumOf(AnalysedFrame(), analysis::MakeWindowTable(WindowKind::Normal(m_nWinType), kFftLength));
}

double CSonalyxView::AnalysedQuantum() const { return analysis::SampleQuantum(ShownSource().Facts()); }

analysis::AnalysisRequest CSonalyxView::PlainFrameRequest() const
{
    // Tones and distortion share this request, so both measure the same window kind, position and
    // channel.
    analysis::AnalysisRequest request;
    request.settings.kind = WindowKind::Normal(m_nWinType);
    request.percent = m_nFftPos;
    request.channel = AnalysedChannel();
    request.harmonics = HarmonicMarks::kHarmonics;
    return request;
}

std::vector<ToneEstimate> CSonalyxView::EstimateTones(int count) const
{
    if (!m_bLoaded || count <= 0)
        return {};
    // Of the frame read anew: the record's two tables may not hold this frame's yet. The
    // rounding step is that of the file's samples, as sonalyx-cli takes it.
    return analysis::TonesOf(ShownSource(), PlainFrameRequest(), count).tones;
}

analysis::DistortionResult CSonalyxView::MeasureFrame() const
{
    // With no file loaded the result carries an error, which DrawHarmonicMarks checks before it
    // uses the reading.
    if (!m_bLoaded)
        return {analysis::DistortionError::TooShort, {}};
    return analysis::DistortionOf(ShownSource(), PlainFrameRequest());
}

void CSonalyxView::DrawHarmonicMarks(CDC* pDC, const analysis::DistortionResult& result,
                                     const std::vector<PeakMarks::Place>& peaks) const
{
    if (result.error != analysis::DistortionError::None)
        return;
    const analysis::Spectrum spectrum = AnalysedSpectrum();
    const auto levelAt = [&](double hz) {
        // Rounds to the nearest bin: 1000 Hz at a rate of 8000 and a length of 256 is bin 32. 5000
        // Hz would be bin 160, above the half length of 128, and gets -1e9 dB.
        const int bin = static_cast<int>(std::lround(hz * kFftLength / m_nSampleRate));
        return bin >= 0 && bin <= kFftLength / 2 ? spectrum.LevelDbfs(bin) : -1e9;
    };
    HarmonicMarks(GetPlotSettings()).Draw(pDC, kPlotLeft, kPlotTop, result.reading, levelAt, m_dSpectrum, peaks);
}
