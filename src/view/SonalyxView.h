// The program's one view. It holds the signal record of the loaded file, copied from
// the document's loaded signal after each load, and the analysis settings; it computes
// the windowed FFT of one frame and draws the header and the spectrum plot on screen,
// on paper and in print preview.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "source/SignalSource.h"
#include "analysis/Frame.h"
#include "analysis/AnalysisRequest.h"
#include "analysis/LongAnalysis.h"
#include "source/RecordSignalSource.h"
#include "analysis/Spectrum.h"
#include "docview/CView.h"
#include "plot/BinReading.h"
#include "plot/CursorMarks.h"
#include "plot/OverlayTraces.h"
#include "plot/OneSidedPlot.h"
#include "analysis/DistortionMeasurement.h"
#include "plot/PeakMarks.h"
#include "plot/PrintedPage.h"
#include "plot/SignalHeader.h"
#include "plot/SpectrumPlot.h"
#include "analysis/ToneEstimator.h"
#include "wave/WaveHeader.h"
#include "wave/WaveLoadResult.h"
#include "plot/WindowKind.h"
#include "view/LoadedSignal.h"

class CDC;
class CPrintInfo;
class CSonalyxDoc;
class SampleBuffers;
struct MemorySources;

class CSonalyxView : public CView {
public:
    DECLARE_DYNCREATE(CSonalyxView)

    static constexpr int kFftLength = 256;

    CSonalyxView();
    ~CSonalyxView() override;
    void AssertValid() const override;
    void Dump() const override;
    CSonalyxView(const CSonalyxView&) = delete;
    CSonalyxView& operator=(const CSonalyxView&) = delete;

    // ---- Signal record and settings (declaration order is part of the record) ----
    std::int32_t m_nFftPos;         // percent of the signal where the frame starts
    std::int32_t m_nWinType;        // window kind 0..5; others act as 0
    double m_dFreqMax;              // frequency axis full scale, Hz
    double m_dDbMax;                // spectrum axis range, dB
    double m_dSpectrum[kFftLength]; // FFT magnitudes of bins 0..255
    double m_dWindow[kFftLength];   // window coefficients
    std::int16_t m_nChannels;
    std::int32_t m_nSampleRate;     // Hz
    std::int16_t m_nBitsPerSample;
    std::int32_t m_nDataBytes;      // data chunk size as stated
    std::int32_t m_nRiffSize;
    std::int16_t m_nBlockAlign;
    std::int16_t m_nBytesPerSample;
    std::int32_t m_nByteRate;
    std::int32_t m_nFrames;
    double m_dDuration;             // seconds
    double* m_pLeft;                // m_nFrames samples of the left (or only) channel
    double* m_pRight;               // m_nFrames samples of the right channel; 0.0 for mono
    BOOL m_bAllocated;
    BOOL m_bLoaded;
    // The file the signal was loaded from; empty for a signal read from a stream. Saves
    // refuse it, as the recording would be lost; the hover reading names it.
    std::string m_strLoadedPath;

    // ---- Reader ----
    void OnWaveLoad();
    // The load command: asks for a file, reads it, tells the user why a file was refused.
    void LoadWave();
    // Reads the file chosen for the load command; tells the user why a file was refused.
    void LoadWaveAndReport(const char* path);
    // The same for any load: a file that cannot be opened is told too when reportCannotOpen.
    void LoadFileAndReport(const char* path, bool reportCannotOpen);
    // Shows what a read of path gave, as LoadFileAndReport does once the read is done.
    void FinishLoad(const char* path, LoadedSignal::Contents&& read, bool reportCannotOpen);
    // Set by the window: takes the read of a file off the UI thread and calls FinishLoad
    // (then Changed) when it is done; false when it does not take it. Unset, loads read here.
    std::function<bool(const char* path, bool reportCannotOpen)> m_fnStartLoad;
    // After an accepted load: the status bar says when the file holds fewer samples than stated.
    static void ShowLoadStatus(const char* path, const WaveLoadResult& result);
    // The status bar says so when the loaded signal lacks the chosen channel (the left is shown).
    void NoteMissingChannel() const;
    // Reads a file into the record. All or nothing: a refused file changes nothing.
    WaveLoadResult LoadWave(const char* path);
    WaveLoadResult LoadWave(FILE* fp);
    // The same, with the memory limits read from the given sources.
    WaveLoadResult LoadWave(FILE* fp, const MemorySources& memory);
    static std::int32_t ReadInt32(FILE* fp);
    static std::int32_t ReadInt16(FILE* fp);
    // Replaces the two sample buffers with zero-filled ones of m_nFrames doubles.
    // FALSE when they cannot be allocated; the old ones are then kept.
    BOOL AllocBuffers();
    // Takes over an accepted header's fields and the buffers of its samples, and shows
    // the signal. Every member a load writes is written here.
    void AdoptSignal(const WaveHeader& header, SampleBuffers&& buffers);
    // The loaded signal: the document's, or the view's own without a document.
    LoadedSignal& Signal() const;
    // After the loaded signal changed: copies the record's fields from it and drops what
    // belonged to the old file (a frame at a sample, averages, traces).
    void ShowLoaded();
    // Lets the loaded signal go (the screen before a load), to make room for the next.
    void ReleaseSignal();

    // The members a load writes, each with the header field it comes from, by name:
    // visit(name, member pointer, header field pointer).
    template <class Visit>
    static void ForEachLoadedMember(Visit&& visit)
    {
        visit("m_nChannels", &CSonalyxView::m_nChannels, &WaveHeader::channels);
        visit("m_nSampleRate", &CSonalyxView::m_nSampleRate, &WaveHeader::sampleRateHz);
        visit("m_nBitsPerSample", &CSonalyxView::m_nBitsPerSample, &WaveHeader::bitsPerSample);
        visit("m_nDataBytes", &CSonalyxView::m_nDataBytes, &WaveHeader::dataBytes);
        visit("m_nRiffSize", &CSonalyxView::m_nRiffSize, &WaveHeader::riffSize);
        visit("m_nBlockAlign", &CSonalyxView::m_nBlockAlign, &WaveHeader::blockAlign);
        visit("m_nBytesPerSample", &CSonalyxView::m_nBytesPerSample, &WaveHeader::bytesPerSample);
        visit("m_nByteRate", &CSonalyxView::m_nByteRate, &WaveHeader::byteRate);
        visit("m_nFrames", &CSonalyxView::m_nFrames, &WaveHeader::frames);
        visit("m_dDuration", &CSonalyxView::m_dDuration, &WaveHeader::durationS);
    }
    // Every member of the record, by name: visit(name, member pointer).
    template <class Visit>
    static void ForEachRecordMember(Visit&& visit)
    {
        visit("m_nFftPos", &CSonalyxView::m_nFftPos);
        visit("m_nWinType", &CSonalyxView::m_nWinType);
        visit("m_dFreqMax", &CSonalyxView::m_dFreqMax);
        visit("m_dDbMax", &CSonalyxView::m_dDbMax);
        visit("m_dSpectrum", &CSonalyxView::m_dSpectrum);
        visit("m_dWindow", &CSonalyxView::m_dWindow);
        ForEachLoadedMember([&visit](const char* name, auto member, auto) { visit(name, member); });
        visit("m_pLeft", &CSonalyxView::m_pLeft);
        visit("m_pRight", &CSonalyxView::m_pRight);
        visit("m_bAllocated", &CSonalyxView::m_bAllocated);
        visit("m_bLoaded", &CSonalyxView::m_bLoaded);
    }

    // Grows with every accepted load (0 before the first): what caches of a signal are keyed by.
    std::uint64_t LoadNumber() const { return Signal().LoadNumber(); }

    // ---- Any sound file, any channel (beside the record) ----
    // Loads a sound file of any kind: a PCM WAVE through the reader above, anything else
    // through the decoder, the record then filled as the PCM WAVE of the decoded samples
    // would fill it. All or nothing, as LoadWave.
    WaveLoadResult LoadSound(const char* path);
    WaveLoadResult LoadSound(const char* path, const MemorySources& memory);
    // "raw FLAC, FLAC (Free Lossless Audio Codec)" for a decoded file; empty for a PCM WAVE.
    std::string m_sDecodedFormat;
    // The channel the analysis reads; the left (or only) one unless chosen otherwise.
    const ChannelChoice& Channel() const { return Signal().Channel(); }
    // NoSuchChannel when the loaded signal has no such channel: the analysis then reads
    // the left one, and the choice stays for the next file.
    SourceError SetChannel(const ChannelChoice& choice);
    // Whether the loaded signal has the chosen channel.
    bool HasChannel(const ChannelChoice& choice) const;
    // The samples the analysis reads: m_pLeft, m_pRight or the chosen mix or channel.
    const double* AnalysedSignal() const;
    // The record's signal as the analysis reads it; valid until the next load.
    RecordSignalSource RecordSource() const;
    // The record with the channel an analysis reads from it: the record's two channels
    // and their mix as they are, a chosen channel beyond them as the one channel of the
    // analysed samples (the record keeps two). Valid until the next load or channel change.
    struct AnalysedRecord {
        RecordSignalSource source;
        ChannelChoice channel;
        std::shared_ptr<const void> keep;  // the samples source reads, for a worker past the next load
    };
    AnalysedRecord AnalysedRecordSource() const;
    // Shows a signal read in place instead of the record's buffers: the header's facts
    // as a load takes them, and every frame the view analyses read from source, which
    // the caller keeps while the view shows it. The next load shows its own record again.
    void ShowSource(const WaveHeader& header, const SignalSource& source);
    // The same for a sound file, with the container and codec line of a decoded one.
    void ShowSoundSource(const WaveHeader& header, const SignalSource& source, const std::string& decodedFormat);
    // Shows a source the view keeps until the next load: a file the record's 32-bit sizes
    // cannot hold, read in place.
    void ShowInPlace(std::unique_ptr<const SignalSource> source, const WaveHeader& header);
    // Whether the view reads its signal in place of the record's buffers.
    bool ShowsSourceInPlace() const { return Signal().Shown() != nullptr; }
    // The frames of the signal shown: the record's, or those of the source read in place
    // (any number).
    std::int64_t SignalFrames() const;

    // ---- Analysis ----
    void MakeWindow(int nWinType);
    void Fft(const double* pSignal, double* pSpectrum);
    // What a paint computes before the plot: the window table of m_nWinType and the
    // spectrum of the left channel's frame at m_nFftPos, into m_dWindow and m_dSpectrum.
    void AnalyseFrame();
    // The left channel's frame at m_nFftPos as Fft reads it, with the signal's rate and
    // full scale.
    analysis::Frame AnalysedFrame() const;
    // The spectrum AnalyseFrame computes, as a value, leaving the record's tables alone.
    analysis::Spectrum AnalysedSpectrum() const;
    // First sample of the analysed frame; 0 for signals shorter than the frame.
    static std::int32_t FrameStart(std::int32_t nFrames, std::int32_t nFftPos);
    // The kFftLength samples of pSignal that Fft analyses, zeros past the signal's end;
    // returns how many of them are the signal's own.
    int CopyFrame(const double* pSignal, double* pFrame) const;

    // ---- Drawing ----
    void DrawInfo(CDC* pDC, int x, int y);
    // What the header shows of the record.
    HeaderFacts GetHeaderFacts() const;
    void DrawSpectrum(CDC* pDC, int x, int y, const double* spec);
    // What the plot reads of the record.
    PlotSettings GetPlotSettings() const;
    // The caption the plot prints for a window kind; kinds outside 1..5 are the rectangle.
    static const char* WindowCaption(int nWinType) { return WindowKind::Caption(nWinType); }

    // ---- Painting and printing ----
    void OnDraw(CDC* pDC) override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    CSonalyxDoc* GetDocument() const;
    // The printed page's mapping, the same on every printer: kPrintWindowExt logical
    // units span kPrintViewportExt device units.
    static constexpr SIZE kPrintWindowExt = PrintedPage::kWindowExt;
    static constexpr SIZE kPrintViewportExt = PrintedPage::kViewportExt;
    // A logical extent in device units of the printed page.
    static SIZE PrintedExtent(SIZE logical);

    // ---- Settings commands ----
    void OnCalcWindow();
    void OnDrawRange();
    void OnCalcFftPos();

    // ---- Exploration: direct changes beside the dialogs ----
    // Each stores its setting as the dialog's OK would and repaints, but only when the
    // value changes. Positions are kept within the slider's range 0..100.
    static constexpr int kMinFftPos = 0;
    static constexpr int kMaxFftPos = 100;
    // Where the paint puts the plot's top-left corner, and the plot's extent.
    static constexpr int kPlotLeft = 60;
    static constexpr int kPlotTop = 100;
    // A position also puts a frame set to the sample (SetFrameAtSample) back on the percent.
    void SetFftPos(int nPos);
    void StepFftPos(int nDelta);
    // The frame of the analysis settings to start at a sample, as sonalyx-cli's --at-sample
    // puts it, with the position at the nearest percent; an average's span stays, and the
    // position alone moves.
    void SetFrameAtSample(std::int64_t sample);
    void SetWindowKind(int nWinType);
    // The previous or next window kind, cycling through 0..5; other kinds count as 0.
    void StepWindowKind(int nDelta);
    // Loads path as the load command loads the file chosen in its dialog, then repaints.
    void LoadWaveNamed(const char* path);

    // The bin drawn under the logical point (x, y) of the view; none outside the plot,
    // beyond the drawn part of the frequency axis, or before a file is loaded.
    std::optional<BinReading> BinAt(int x, int y) const;

    // Called before the record's buffers or the chosen channel's samples are freed (a load,
    // another channel, the view's end), so that a reader of them on another thread stops
    // first. Unset, nothing is called.
    std::function<void()> m_fnBeforeBuffersFreed;

    // ---- Peak marks: the strongest tones marked on the plot, off by default ----
    static constexpr int kMaxPeakMarks = PeakMarks::kMaxPeakMarks;
    // How many of the strongest tones the paint marks; 0: none.
    int GetPeakMarks() const { return m_nPeakMarks; }
    // Marks count tones from the next paint on; 0 takes the marks away.
    void SetPeakMarks(int count);
    // Whether the paint marks the harmonics of the frame's fundamental with the
    // measurement's summary (THD, THD+N, SNR, SINAD); off by default.
    bool GetHarmonicMarks() const { return m_bHarmonicMarks; }
    void SetHarmonicMarks(bool on);
    // The count strongest tones of the frame at m_nFftPos under the window m_nWinType.
    std::vector<ToneEstimate> EstimateTones(int count) const;
    // The rounding step of the analysed samples: what the tone estimator takes for no tone.
    double AnalysedQuantum() const;
    // What the plain frame asks of the analysis (its kind, position and channel), and what
    // the settings beyond it ask: the requests the front door (AnalysisProducts.h) takes.
    analysis::AnalysisRequest PlainFrameRequest() const;
    analysis::AnalysisRequest LongAnalysisRequest() const;
    // The channel of ShownSource the analysis reads.
    ChannelChoice AnalysedChannel() const;
    // The frame's distortion measurement and its marks on the plot.
    analysis::DistortionResult MeasureFrame() const;
    // The marks of the frame's measurement, their labels kept off the peak marks already drawn.
    void DrawHarmonicMarks(CDC* pDC, const analysis::DistortionResult& result,
                           const std::vector<PeakMarks::Place>& peaks = {}) const;

    // ---- Change notification ----
    // Called after every change of what the view shows (a setting, a load, the peak
    // marks), with the view's repaint already asked for: the windows that follow it.
    void SetChangeListener(std::function<void()> listener);
    // Asks for the repaint and tells the listener; every change above ends here.
    void Changed();
    // The same for a change of how the analysis is drawn alone (axes, cursors, the held
    // trace): the kept trace stays, so a zoom of a 2^20-point frame costs no transform.
    void ChangedDrawingOnly();

    // ---- Long frames and averages: off by default, the plain frame ----
    // The analysis settings beyond the plain frame. A kind of the six follows m_nWinType
    // (the window dialog); with the plain length and span the paint is the plain one.
    void SetLongAnalysis(const analysis::LongAnalysisSettings& settings);
    const analysis::LongAnalysisSettings& GetLongAnalysis() const { return m_longAnalysis; }
    // The settings the paint analyses: the window dialog's kind unless a kind of long frames is set.
    analysis::LongAnalysisSettings EffectiveLongAnalysis() const;
    // Whether the paint draws the one-sided spectrum instead of the plain 256 bins.
    bool ShowsLongAnalysis() const { return m_bLoaded && !EffectiveLongAnalysis().IsPlain(); }
    // The average the settings ask for, over the signal the view shows (valid while it
    // shows it). A frame the paint computes itself; a span's average is computed by the
    // caller (off the UI thread in the window) and handed over with AdoptAverage.
    analysis::AverageRequest LongAverageRequest() const;
    const SignalSource& ShownSource() const;
    // The paint draws this average while the effective settings, the signal and the
    // channel are those it was made with.
    void AdoptAverage(const analysis::LongAnalysisSettings& settings, analysis::AveragedSpectrum average);
    bool HasAverageOf(const analysis::LongAnalysisSettings& settings) const;
    // The one-sided spectrum the paint draws: the frame's, computed now, or the adopted
    // average; nothing while an average is missing.
    std::optional<analysis::AveragedSpectrum> LongSpectrum() const;
    // The trace of LongSpectrum() the paint draws and the pointer reads, kept while nothing
    // it comes from changes: a 2^20-point frame costs a transform, too much for every move.
    std::shared_ptr<const OneSidedTrace> LongTrace() const;
    void DrawLongSpectrum(CDC* pDC, int x, int y) const;
    // "Kaiser窓" for kinds 6..9, the six kinds' captions for the others.
    static const char* LongKindCaption(int kind);
    // The caption over the plot of these settings: "Hanning窓  N=65536  全体の平均".
    static std::string LongAnalysisCaption(const analysis::LongAnalysisSettings& settings);
    // Its span and average alone ("全体の平均", "12.0–18.5 秒の中央値"); empty for a frame.
    static std::string LongAverageCaption(const analysis::LongAnalysisSettings& settings);

    // ---- Axes beyond the plain ones (log frequency, zoomed ranges): off by default ----
    // Every plot of the view draws on them: the spectrum, its marks, the reading, print.
    void SetPlotAxes(const PlotAxes& axes);
    const PlotAxes& GetPlotAxes() const { return m_axes; }

    // ---- Cursors A and B on the plot: none by default ----
    static constexpr int kCursorA = 0;
    static constexpr int kCursorB = 1;
    // Puts a cursor at the bin nearest hz (none: takes it away); repaints on change.
    void SetCursor(int which, std::optional<double> hz);
    std::optional<double> CursorHz(int which) const { return m_cursorHz[which == kCursorB ? 1 : 0]; }
    // The cursors set, each at the frequency and level of its bin as the plot draws it.
    std::vector<CursorMark> CursorReadings() const;

    // ---- A held trace under the live one: none by default ----
    // Keeps the trace shown now (the plain frame's bins or the one-sided spectrum), named
    // by the file and position; it stays over later frames and files until let go.
    void HoldTrace();
    void SetHeldTrace(std::optional<HeldTrace> held);
    const std::optional<HeldTrace>& GetHeldTrace() const { return m_held; }
    // Whether the difference, live minus held, is drawn too.
    void SetOverlayDifference(bool on);
    bool GetOverlayDifference() const { return m_bOverlayDifference; }
    // "tone.wav 20 %": how a held trace of this frame is named.
    std::string HeldTraceLabel() const;

    DECLARE_MESSAGE_MAP()

private:
    std::optional<HeldTrace> m_held;
    bool m_bOverlayDifference = false;
    PlotAxes m_axes;
    std::optional<double> m_cursorHz[2];
    analysis::LongAnalysisSettings m_longAnalysis;
    // What m_average was made of: its settings, the load and the channel analysed.
    struct AverageKey {
        analysis::LongAnalysisSettings settings;
        std::uint64_t load = 0;
        ChannelChoice::Kind channelKind = ChannelChoice::Kind::Index;
        int channelIndex = 0;
        bool operator==(const AverageKey&) const = default;
    };
    AverageKey AverageKeyOf(const analysis::LongAnalysisSettings& settings) const;
    std::optional<AverageKey> m_averageKey;
    std::shared_ptr<const analysis::AveragedSpectrum> m_average;
    mutable RecordSignalSource m_recordSource{nullptr, nullptr, SignalFacts{}};  // what ShownSource gives for the record
    // What the kept trace was made from: the settings, the frame, the channel, the signal.
    struct LongTraceKey {
        analysis::LongAnalysisSettings settings;
        std::int32_t position = 0;
        ChannelChoice::Kind channelKind = ChannelChoice::Kind::Index;
        int channelIndex = 0;
        std::uint64_t load = 0;
        std::uint64_t average = 0;  // counts the averages adopted
        bool operator==(const LongTraceKey&) const = default;
    };
    LongTraceKey CurrentLongTraceKey() const;
    mutable std::optional<LongTraceKey> m_longTraceKey;
    mutable std::shared_ptr<const OneSidedTrace> m_longTrace;
    mutable std::shared_ptr<LoadedSignal> m_pSignal;
    mutable bool m_bSignalHooked = false;
    std::uint64_t m_nAverageNumber = 0;
    int m_nPeakMarks = 0;
    bool m_bHarmonicMarks = false;
    std::function<void()> m_changeListener;
};
