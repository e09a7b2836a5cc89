// What a load leaves in the view: the rounding step of the file's samples for the marks,
// the chosen channel of any file, nothing of the old file's frame; one rule of levels for
// every product; one table of parameter ranges.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/AnalysisParameterRanges.h"
#include "analysis/AnalysisProducts.h"
#include "analysis/SampleFullScale.h"
#include "analysis/SpectrogramColumns.h"
#include "analysis/WelchAverage.h"
#include "analysis/WindowTable.h"
#include "docview/CSettingsStore.h"
#include "support/SoundFixtures.h"
#include "support/VectorSignalSource.h"
#include "support/WaveBuilder.h"
#include "view/LongAnalysisStore.h"
#include "wave/SampleBuffers.h"
#include "view/SonalyxDoc.h"
#include "view/SonalyxView.h"

namespace {

constexpr double kPi = 3.141592653589793;

enum class Format { Int24, Int32, Float32 };

// A mono file of a 1 kHz tone at -6 dBFS and a 5 kHz one at -80 dBFS, in samples of format.
test::Bytes TwoTones(Format format, std::int32_t frames = 8192, std::uint32_t rate = 44100)
{
    test::WaveSpec spec;
    spec.sampleRate = rate;
    spec.formatTag = format == Format::Float32 ? 3 : 1;
    spec.bitsPerSample = format == Format::Int24 ? 24 : 32;
    for (std::int32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double x = 0.5 * std::sin(2 * kPi * 1000.0 * t) + 1e-4 * std::sin(2 * kPi * 5000.0 * t);
        std::uint32_t word = 0;
        int bytes = 4;
        if (format == Format::Float32) {
            const float f = static_cast<float>(x);
            std::memcpy(&word, &f, 4);
        } else if (format == Format::Int24) {
            word = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(x * 8388607.0)));
            bytes = 3;
        } else {
            word = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(x * 2147483647.0)));
        }
        for (int b = 0; b < bytes; ++b)
            spec.data.push_back(static_cast<unsigned char>(word >> (8 * b)));
    }
    return test::MakeWave(spec);
}

TEST(LoadedSignal, MarksFindTheQuietToneOfWideAndFloatFiles)
{
    for (const Format format : {Format::Int24, Format::Int32, Format::Float32}) {
        const test::TempFile file(TwoTones(format));
        CSonalyxView view;
        ASSERT_TRUE(view.LoadSound(file.path().c_str())) << static_cast<int>(format);
        view.m_nWinType = 4;  // Blackman-Harris: the quiet tone stands clear of the loud one's skirt
        const std::vector<ToneEstimate> tones = view.EstimateTones(3);
        bool quiet = false;
        for (const ToneEstimate& tone : tones)
            if (std::abs(tone.frequencyHz - 5000.0) < 5.0) {
                quiet = true;
                EXPECT_NEAR(tone.levelDbfs, -80.0, 1.0) << static_cast<int>(format);
            }
        EXPECT_TRUE(quiet) << "format " << static_cast<int>(format) << ": the -80 dBFS tone is missed";
        // 16-bit rounding is 1.0; these files' steps are far finer.
        EXPECT_LT(view.AnalysedQuantum(), 1e-3);
    }
}

// The channel chosen (or remembered) before a load is the one analysed after it, for a
// PCM WAVE of four channels read by the WAVE reader as for any other file.
TEST(LoadedSignal, ChannelThreeOfAFourChannelWaveIsAnalysedAfterALoad)
{
    // Channel c holds a tone of 1000 + 2000 c Hz: channel 3 (index 2) is at 5 kHz.
    const test::TempFile file(test::ToneWave(16, 4, 8192));
    for (const bool named : {false, true}) {
        CSonalyxView view;
        (void)view.SetChannel(ChannelChoice{ChannelChoice::Kind::Index, 2});
        if (named)
            view.LoadWaveNamed(file.path().c_str());
        else
            ASSERT_TRUE(view.LoadSound(file.path().c_str()));
        ASSERT_EQ(view.m_nChannels, 4);
        const std::vector<ToneEstimate> tones = view.EstimateTones(1);
        ASSERT_EQ(tones.size(), 1u);
        EXPECT_NEAR(tones[0].frequencyHz, 5000.0, 2.0) << (named ? "named" : "LoadSound");
    }
}

// A frame set to a sample of the old file (an overview click) is not carried to the next.
TEST(LoadedSignal, ALoadPutsTheFrameBackOnThePercent)
{
    const test::TempFile longer(test::ToneWave16(8000, 1, 80000, {{500.0, 8000.0}}), "ten.wav");
    const test::TempFile shorter(test::ToneWave16(8000, 1, 40000, {{700.0, 8000.0}}), "five.wav");
    CSonalyxView view;
    ASSERT_TRUE(view.LoadSound(longer.path().c_str()));
    view.SetFrameAtSample(64000);
    ASSERT_EQ(view.GetLongAnalysis().atSample, std::optional<std::int64_t>(64000));
    const std::uint64_t first = view.LoadNumber();
    ASSERT_TRUE(view.LoadSound(shorter.path().c_str()));
    EXPECT_GT(view.LoadNumber(), first);
    EXPECT_FALSE(view.GetLongAnalysis().atSample);
    EXPECT_EQ(view.m_nFftPos, 80);
    // The frame read is the new file's own, at its 80 %.
    const analysis::Frame frame = view.AnalysedFrame();
    EXPECT_EQ(frame.start, CSonalyxView::FrameStart(40000, 80));
    EXPECT_EQ(frame.realCount, 256);
    const std::vector<ToneEstimate> tones = view.EstimateTones(1);
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_NEAR(tones[0].frequencyHz, 700.0, 1.0);
    // A refused file keeps the signal, its number and its frame.
    const test::TempFile refused(test::Bytes{'n', 'o', 'p', 'e'}, "refused.wav");
    view.SetFrameAtSample(1000);
    const std::uint64_t second = view.LoadNumber();
    EXPECT_FALSE(view.LoadSound(refused.path().c_str()));
    EXPECT_EQ(view.LoadNumber(), second);
    EXPECT_EQ(view.GetLongAnalysis().atSample, std::optional<std::int64_t>(1000));
}

// A constant level D has the mean square D^2: against a full-scale sine's FS^2 / 2 it
// reads 20 log10(D / FS) + 3.01 dB, in the average (`spectrum --length N`) and in the
// spectrogram alike; a sine of amplitude A reads 20 log10(A / FS) in both.
TEST(LoadedSignal, DcAndSineLevelsAreTheSameInTheAverageAndTheSpectrogram)
{
    constexpr int kLength = 1024;
    constexpr double kRate = 44100.0;
    constexpr double kFullScale = 32768.0;
    struct Row {
        double dc;
        double amplitude;
        int bin;
    };
    for (const Row& row : {Row{16384.0, 0.0, 0}, Row{-3000.0, 0.0, 0}, Row{0.0, 8192.0, 64}, Row{2000.0, 4000.0, 100}}) {
        std::vector<double> x(44100);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = row.dc + row.amplitude * std::sin(2 * kPi * row.bin * static_cast<double>(i) / kLength);
        const test::VectorSignalSource source({x}, kRate);
        const double dcTruth = 10.0 * std::log10(row.dc * row.dc / (kFullScale * kFullScale / 2.0));
        const double sineTruth = 20.0 * std::log10(row.amplitude / kFullScale);

        analysis::AverageRequest request;
        request.start = 0;
        request.count = static_cast<std::int64_t>(x.size());
        request.window = analysis::MakeWindowTable(0, kLength);
        request.hop = kLength / 2;
        const analysis::AveragedSpectrum average = analysis::AverageSpectrum(source, request);
        ASSERT_EQ(average.error, analysis::AverageError::None);

        analysis::SpectrogramRequest columns;
        columns.windowKind = 0;
        columns.fftLength = kLength;
        columns.fromFrame = 0;
        columns.toFrame = static_cast<std::int64_t>(x.size());
        columns.columns = 4;
        const analysis::SpectrogramResult spectrogram = analysis::ComputeSpectrogram(source, columns);
        ASSERT_EQ(spectrogram.error, analysis::SpectrogramError::None);
        const float* middle = spectrogram.columns.Column(2);  // frames wholly inside the signal

        if (row.dc != 0.0) {
            EXPECT_NEAR(analysis::PowerLevelDb(average.power[0], kFullScale), dcTruth, 1e-6) << row.dc;
            EXPECT_NEAR(middle[0], dcTruth, 1e-3) << row.dc;
        }
        if (row.amplitude != 0.0) {
            EXPECT_NEAR(analysis::PowerLevelDb(average.power[static_cast<std::size_t>(row.bin)], kFullScale), sineTruth, 1e-6);
            EXPECT_NEAR(middle[row.bin], sineTruth, 1e-3) << row.bin;
        }
    }
    static_assert(analysis::OneSidedWeight(0, 8) == 1.0 && analysis::OneSidedWeight(4, 8) == 1.0 &&
                  analysis::OneSidedWeight(3, 8) == 2.0 && analysis::OneSidedWeight(4, 9) == 2.0);
}

// The settings store takes what the table takes and keeps the default for the rest.
TEST(LoadedSignal, TheStoreTakesTheParameterRangesOfTheTable)
{
    struct Row {
        const char* entry;
        const char* text;
        bool taken;
    };
    for (const Row& row : {Row{"GaussianSigma", "0", false}, Row{"GaussianSigma", "0.0005", true},
                           Row{"GaussianSigma", "20", true}, Row{"GaussianSigma", "1000000", true},
                           Row{"GaussianSigma", "2000000", false}, Row{"KaiserBeta", "700", true},
                           Row{"KaiserBeta", "700.5", false}, Row{"TukeyAlpha", "1", true}, Row{"TukeyAlpha", "1.01", false},
                           Row{"Overlap", "0.999", true}, Row{"Overlap", "1", false}, Row{"Length", "15", false},
                           Row{"Length", "1048576", true}, Row{"Length", "1048577", false}}) {
        CMemorySettingsStore store;
        store.WriteString("Analysis", row.entry, row.text);
        const analysis::LongAnalysisSettings loaded = LoadLongAnalysis(store);
        const analysis::LongAnalysisSettings defaults;
        EXPECT_NE(loaded == defaults, row.taken) << row.entry << " " << row.text;
    }
    const analysis::WindowParameters defaults;
    EXPECT_EQ(defaults.gaussianSigma, analysis::kGaussianSigmaRange.defaultValue);
    EXPECT_EQ(analysis::WindowParameterRange(analysis::kGaussianWindow), &analysis::kGaussianSigmaRange);
    EXPECT_EQ(analysis::WindowParameterRange(1), nullptr);
}

// The document holds the signal; the view copies the record's fields from it. A worker
// that kept the samples of one load reads them whole after the next.
TEST(LoadedSignal, TheDocumentHoldsTheSignalAndAWorkerKeepsWhatItReads)
{
    const test::TempFile first(test::ToneWave16(8000, 2, 4000, {{500.0, 1000.0}}), "first.wav");
    const test::TempFile second(test::ToneWave16(8000, 1, 2000, {{700.0, 3000.0}}), "second.wav");
    CSonalyxDoc doc;
    CSonalyxView view;
    view.SetDocument(&doc);
    const std::shared_ptr<LoadedSignal> signal = doc.Signal();
    EXPECT_EQ(signal->LoadNumber(), 0u);
    ASSERT_TRUE(view.LoadSound(first.path().c_str()));
    EXPECT_EQ(signal->LoadNumber(), 1u);
    EXPECT_EQ(&view.Signal(), signal.get());
    EXPECT_EQ(view.m_pLeft, signal->Left());
    EXPECT_EQ(view.m_nFrames, signal->Header().frames);
    EXPECT_EQ(view.m_strLoadedPath, signal->Path());
    (void)view.SetChannel(ChannelChoice{ChannelChoice::Kind::Mid, 0});

    const CSonalyxView::AnalysedRecord kept = view.AnalysedRecordSource();
    std::vector<double> before(4000);
    ASSERT_EQ(kept.source.Read(kept.channel, 0, before.size(), before.data()), SourceError::None);
    ASSERT_TRUE(view.LoadSound(second.path().c_str()));
    EXPECT_EQ(signal->LoadNumber(), 2u);
    EXPECT_EQ(view.m_nFrames, 2000);
    EXPECT_EQ(signal->Channel().kind, ChannelChoice::Kind::Mid) << "the choice stays for the next file";
    std::vector<double> after(4000);
    ASSERT_EQ(kept.source.Read(kept.channel, 0, after.size(), after.data()), SourceError::None);
    EXPECT_EQ(after, before);
}

// The window holds a file once: a WAVE whose record would pass the limit is read in place,
// a decoded file kept in its own sample width, and neither has a record of doubles. Each
// gives the samples the record would hold and says of the file what the record's load
// says (no "read in place", the same count of samples that are no number).
TEST(LoadedSignal, TheWindowHoldsAFileOnceAndSaysOfItWhatTheRecordWould)
{
    test::TempDir dir;
    test::WaveSpec wide;
    wide.formatTag = 3;
    wide.bitsPerSample = 64;
    wide.channels = 2;
    for (int i = 0; i < 6000; ++i) {
        double x = 0.25 * std::sin(2 * kPi * 440.0 * i / 44100.0);
        if (i == 100)
            x = std::nan("");
        if (i == 2001)
            x = 1e300;  // beyond what an analysis sums
        std::uint64_t bits = 0;
        std::memcpy(&bits, &x, 8);
        for (int b = 0; b < 8; ++b)
            wide.data.push_back(static_cast<unsigned char>(bits >> (8 * b)));
    }
    test::WriteBytes(dir.file("wide.wav"), test::MakeWave(wide));
    test::WriteBytes(dir.file("s16.wav"), test::ToneWave16(44100, 2, 5000, {{1000.0, 6000.0}}));
    ASSERT_TRUE(test::RunTool("flac", {"-s", "-f", dir.file("s16.wav"), "-o", dir.file("s16.flac")}));
    struct Row {
        std::string file;
        bool decoded;
    };
    for (const Row& row : {Row{"wide.wav", false}, Row{"s16.wav", false}, Row{"s16.flac", true}}) {
        SCOPED_TRACE(row.file);
        const std::string path = dir.file(row.file);
        LoadedSignal::Contents record = LoadedSignal::Read(path.c_str(), MemorySources{}, true, nullptr, LoadKeeping{.record = true});
        // A WAVE's record of 16 bytes a frame passes 1 kB; a decoded file needs no limit.
        LoadedSignal::Contents held = LoadedSignal::Read(path.c_str(), MemorySources{}, true, nullptr,
                                                         row.decoded ? LoadKeeping{} : LoadKeeping{.recordLimitBytes = 1024});
        ASSERT_TRUE(record.result);
        ASSERT_TRUE(held.result);
        ASSERT_NE(record.record, nullptr);
        EXPECT_EQ(held.record, nullptr);
        ASSERT_NE(held.inPlace, nullptr);
        EXPECT_FALSE(held.result.readInPlace);
        EXPECT_EQ(held.result.nonFiniteSamples, record.result.nonFiniteSamples);
        EXPECT_EQ(held.result.beyondRangeSamples, record.result.beyondRangeSamples);
        EXPECT_EQ(held.result.warning, record.result.warning);
        EXPECT_EQ(held.decodedFormat, record.decodedFormat);
        const auto frames = static_cast<std::size_t>(record.header.frames);
        ASSERT_EQ(held.header.frames, record.header.frames);
        for (int channel = 0; channel < 2; ++channel) {
            std::vector<double> samples(frames);
            ASSERT_EQ(held.inPlace->Read(ChannelChoice{ChannelChoice::Kind::Index, channel}, 0, frames, samples.data()),
                      SourceError::None);
            const double* kept = channel == 0 ? record.record->Left() : record.record->Right();
            EXPECT_EQ(samples, std::vector<double>(kept, kept + frames)) << channel;
        }

        LoadedSignal signal;
        ASSERT_TRUE(signal.Adopt(std::move(held)));
        EXPECT_EQ(signal.Left(), nullptr);
        EXPECT_NE(signal.Shown(), nullptr);
        // In place nothing but the file; decoded, the 16-bit samples in whole chunks of 2 MiB.
        if (row.decoded) {
            EXPECT_GE(signal.HeldBytes(), static_cast<std::int64_t>(frames) * 4);
            EXPECT_LE(signal.HeldBytes(), std::int64_t{2} << 20);
        } else {
            EXPECT_EQ(signal.HeldBytes(), 0);
        }
        // Replaced by a record, as the Parts' reader fills one, the source goes.
        SampleBuffers buffers;
        ASSERT_TRUE(buffers.Allocate(frames));
        signal.ReplaceRecord(signal.Header(), std::move(buffers));
        EXPECT_EQ(signal.Shown(), nullptr);
        EXPECT_EQ(signal.HeldBytes(), static_cast<std::int64_t>(16 * frames));
    }
    const LoadedSignal::Contents wideRecord =
        LoadedSignal::Read(dir.file("wide.wav").c_str(), MemorySources{}, true, nullptr, LoadKeeping{.record = true});
    EXPECT_EQ(wideRecord.result.nonFiniteSamples, 1);
    EXPECT_EQ(wideRecord.result.beyondRangeSamples, 1);
}

// A float WAVE read in place is still scanned for samples that are no number, through the
// stream the load watches: its progress runs to the end of the data, and a stop ends it.
TEST(LoadedSignal, TheScanOfAFloatWaveReadInPlaceShowsItsProgressAndStops)
{
    test::TempDir dir;
    const std::string path = dir.file("float.wav");
    test::WriteBytes(path, TwoTones(Format::Float32, 1 << 20));
    const LoadKeeping inPlace{.recordLimitBytes = 1024};
    LoadedSignal::ReadProgress progress;
    const LoadedSignal::Contents read = LoadedSignal::Read(path.c_str(), MemorySources{}, true, &progress, inPlace);
    ASSERT_TRUE(read.result);
    ASSERT_NE(read.inPlace, nullptr);
    EXPECT_GE(progress.done.load(), read.header.dataBytes);

    LoadedSignal::ReadProgress stopped;
    stopped.cancel = true;
    const LoadedSignal::Contents none = LoadedSignal::Read(path.c_str(), MemorySources{}, true, &stopped, inPlace);
    EXPECT_EQ(none.result.error, WaveError::ReadError);
    EXPECT_EQ(none.result.osError, ECANCELED);
    EXPECT_EQ(none.inPlace, nullptr);
}

// An average belongs to the channel and the load it was made of: another channel, or
// another file, asks for its own even under the same settings.
TEST(LoadedSignal, AnAverageIsNotAnotherChannelsOrFilesAverage)
{
    const test::TempFile file(test::ToneWave(16, 2, 8192));
    CSonalyxView view;
    ASSERT_TRUE(view.LoadSound(file.path().c_str()));
    analysis::LongAnalysisSettings settings;
    settings.length = 1024;
    settings.span = analysis::SpanKind::Whole;
    view.SetLongAnalysis(settings);
    view.AdoptAverage(view.EffectiveLongAnalysis(), analysis::SpanAverageOf(view.ShownSource(), view.LongAnalysisRequest()));
    ASSERT_TRUE(view.HasAverageOf(view.EffectiveLongAnalysis()));
    ASSERT_TRUE(view.LongSpectrum());
    (void)view.SetChannel(ChannelChoice{ChannelChoice::Kind::Side, 0});
    EXPECT_FALSE(view.HasAverageOf(view.EffectiveLongAnalysis()));
    EXPECT_FALSE(view.LongSpectrum()) << "the left channel's average shown for the side";
    (void)view.SetChannel(ChannelChoice{});
    EXPECT_TRUE(view.HasAverageOf(view.EffectiveLongAnalysis()));
    ASSERT_TRUE(view.LoadSound(file.path().c_str()));
    EXPECT_FALSE(view.HasAverageOf(view.EffectiveLongAnalysis()));
}

} // namespace
