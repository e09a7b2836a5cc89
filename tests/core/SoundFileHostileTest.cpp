// Damaged sound files of every format the decoder reads, made by ffmpeg and flac from one
// WAVE and then emptied, cut at half or filled with noise after their header: each is
// loaded (what decodes, with the warning where the container states more) or refused
// with its reason, and a refusal leaves the shown signal as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/LongAnalysis.h"
#include "source/RecordSignalSource.h"
#include "analysis/WelchAverage.h"
#include "res/Messages.h"
#include "support/RecordSnapshot.h"
#include "support/SoundFixtures.h"
#include "memory/MemoryBudget.h"
#include "view/SonalyxView.h"

namespace {

constexpr std::int32_t kFrames = 3 * 44100;

struct Format {
    const char* name;
    std::vector<std::string> encode;  // ffmpeg's options; empty: flac
    bool statesLength;                // the container states the frames: a cut is warned of
    bool cutOpens;                    // the first half still opens (the index is not at the end)
};

const Format kFormats[] = {
    {"a.flac", {}, true, true},
    {"a.mp3", {"-c:a", "libmp3lame"}, true, true},
    {"a.m4a", {"-c:a", "aac"}, true, false},
    {"alac.m4a", {"-c:a", "alac"}, true, false},
    {"a.ogg", {"-c:a", "libvorbis"}, false, false},
    {"a.opus", {"-c:a", "libopus"}, false, true},
    {"a.aiff", {"-c:a", "pcm_s16be"}, true, true},
    {"a.caf", {"-c:a", "pcm_s16le"}, true, true},
    {"a.w64", {"-c:a", "pcm_s16le"}, false, true},
    {"a.wv", {"-c:a", "wavpack"}, true, true},
    {"mulaw.wav", {"-c:a", "pcm_mulaw"}, true, true},
    {"ima.wav", {"-c:a", "adpcm_ima_wav"}, true, true},
};

class SoundFileHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::WriteBytes(dir.file("src.wav"), test::ToneWave(16, 2, kFrames));
        ASSERT_TRUE(view.LoadSound(dir.file("src.wav").c_str()));
        view.m_nWinType = 3;
        view.m_nFftPos = 50;
        view.AnalyseFrame();
    }

    bool Make(const Format& f, const std::string& path)
    {
        if (f.encode.empty())
            return test::RunTool("flac", {"-s", "-f", dir.file("src.wav"), "-o", path});
        return test::Ffmpeg(dir.file("src.wav"), f.encode, path);
    }

    // A load of path: loaded and sound, or refused with a reason and nothing changed.
    WaveLoadResult LoadChecked(const std::string& path)
    {
        const test::RecordSnapshot before(view);
        const WaveLoadResult r = view.LoadSound(path.c_str());
        if (!r) {
            EXPECT_FALSE(std::string(WaveLoadReasonText(r).GetString()).empty());
            EXPECT_EQ(test::RecordSnapshot(view).DifferenceFrom(before), "");
            return r;
        }
        EXPECT_GT(view.m_nFrames, 0);
        EXPECT_EQ(view.m_nDataBytes, view.m_nFrames * view.m_nBlockAlign);
        EXPECT_NE(view.m_pLeft, nullptr);
        EXPECT_EQ(view.m_nWinType, 3);
        for (const int pos : {0, 50, 100}) {
            view.m_nFftPos = pos;
            view.AnalyseFrame();
            for (const double m : view.m_dSpectrum)
                EXPECT_TRUE(std::isfinite(m) && m >= 0.0) << m;
        }
        view.m_nFftPos = 50;
        return r;
    }

    test::TempDir dir;
    CSonalyxView view;
};

TEST_F(SoundFileHostile, EmptyCutAndNoisyFilesOfEachFormatLoadWhatDecodesOrAreRefused)
{
    std::mt19937 noise(19);
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const std::string whole = dir.file(f.name);
        ASSERT_TRUE(Make(f, whole));
        const test::Bytes bytes = test::ReadFileBytes(whole);
        const WaveLoadResult full = LoadChecked(whole);
        ASSERT_TRUE(full);
        const std::int32_t fullFrames = view.m_nFrames;

        test::WriteBytes(dir.file("empty"), {});
        EXPECT_EQ(LoadChecked(dir.file("empty")).error, WaveError::EmptyFile);

        const std::string cut = dir.file(std::string("cut-") + f.name);
        test::WriteBytes(cut, test::Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2)));
        const WaveLoadResult cutResult = LoadChecked(cut);
        EXPECT_EQ(cutResult.ok(), f.cutOpens) << WaveLoadReasonText(cutResult).GetString();
        if (cutResult) {
            EXPECT_LT(view.m_nFrames, fullFrames * 3 / 4);
            EXPECT_GT(view.m_nFrames, fullFrames / 4);
            if (f.statesLength) {
                EXPECT_NE(cutResult.warning, WaveWarning::None);
            }
        } else {
            EXPECT_EQ(cutResult.error, WaveError::UnreadableContainer);
        }

        // The header kept, everything after it noise of the same length.
        test::Bytes noisy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size() / 8, 4096)));
        while (noisy.size() < bytes.size())
            noisy.push_back(static_cast<unsigned char>(noise()));
        test::WriteBytes(dir.file("noisy"), noisy);
        (void)LoadChecked(dir.file("noisy"));
    }
}

// The window's record keeps two channels; a third is read from the file when chosen, for
// a PCM WAVE and a decoded file alike, and a mix is made from the record's two.
TEST_F(SoundFileHostile, TheViewAnalysesAnyChannelOfAMultichannelFile)
{
    const std::string wave = dir.file("three.wav");
    const std::string flac = dir.file("three.flac");
    test::WriteBytes(wave, test::ToneWave(16, 3, 4000));
    ASSERT_TRUE(test::RunTool("flac", {"-s", "-f", "--channel-map=none", wave, "-o", flac}));
    const test::Bytes bytes = test::ReadFileBytes(wave);
    auto sample = [&](int frame, int channel) {
        const std::size_t at = 44 + 2 * (3 * static_cast<std::size_t>(frame) + static_cast<std::size_t>(channel));
        return static_cast<double>(static_cast<std::int16_t>(bytes[at] | (bytes[at + 1] << 8)));
    };
    for (const std::string& file : {wave, flac}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(view.LoadSound(file.c_str()));
        EXPECT_EQ(view.m_nChannels, 3);
        struct Row {
            ChannelChoice choice;
            double (*expected)(double, double, double);
        };
        const Row rows[] = {
            {{ChannelChoice::Kind::Index, 0}, [](double l, double, double) { return l; }},
            {{ChannelChoice::Kind::Index, 1}, [](double, double r, double) { return r; }},
            {{ChannelChoice::Kind::Index, 2}, [](double, double, double c) { return c; }},
            {{ChannelChoice::Kind::Mid, 0}, [](double l, double r, double) { return (l + r) / 2.0; }},
            {{ChannelChoice::Kind::Side, 0}, [](double l, double r, double) { return (l - r) / 2.0; }},
        };
        // A long frame and a whole-file average of the analysis settings read the chosen
        // channel too (the average as the window's worker makes it).
        analysis::LongAnalysisSettings longFrame;
        longFrame.kind = 1;
        longFrame.length = 1024;
        analysis::LongAnalysisSettings whole = longFrame;
        whole.span = analysis::SpanKind::Whole;
        for (const Row& row : rows) {
            ASSERT_EQ(view.SetChannel(row.choice), SourceError::None);
            const double* analysed = view.AnalysedSignal();
            for (const int frame : {0, 1, 1234, 3999})
                EXPECT_EQ(analysed[frame], row.expected(sample(frame, 0), sample(frame, 1), sample(frame, 2))) << frame;
            std::vector<double> expected(4000);
            for (int frame = 0; frame < 4000; ++frame)
                expected[static_cast<std::size_t>(frame)] = row.expected(sample(frame, 0), sample(frame, 1), sample(frame, 2));
            SignalFacts facts = view.RecordSource().Facts();
            facts.channels = 1;
            const RecordSignalSource alone(expected.data(), expected.data(), facts);
            for (const analysis::LongAnalysisSettings& settings : {longFrame, whole}) {
                view.SetLongAnalysis(settings);
                if (settings.IsAverage())
                    view.AdoptAverage(view.EffectiveLongAnalysis(),
                                      analysis::AverageSpectrum(view.AnalysedRecordSource().source, view.LongAverageRequest()));
                const analysis::AveragedSpectrum want = analysis::AverageSpectrum(
                    alone, analysis::MakeAverageRequest(view.EffectiveLongAnalysis(), facts, view.m_nFftPos, ChannelChoice{}));
                const std::optional<analysis::AveragedSpectrum> got = view.LongSpectrum();
                ASSERT_TRUE(got);
                EXPECT_EQ(got->power, want.power) << settings.IsAverage();
            }
        }
        view.SetLongAnalysis({});
        EXPECT_EQ(view.SetChannel({ChannelChoice::Kind::Index, 3}), SourceError::NoSuchChannel);
        EXPECT_EQ(view.AnalysedSignal(), view.m_pLeft);  // an absent channel: the left one
        (void)view.SetChannel({});
    }
}

// Any format's decode that would pass the memory limit is refused before it starts,
// from the length the container states, where the file's size could hold it (10 MB of
// padding, at 64 frames a byte); a file too small for it loads what it holds.
TEST_F(SoundFileHostile, AStatedLengthBeyondTheMemoryLimitIsRefusedBeforeTheDecode)
{
    const std::string small = dir.file("small.flac");
    ASSERT_TRUE(Make(kFormats[0], small));
    test::Bytes lie = test::ReadFileBytes(small);
    lie[21] = static_cast<unsigned char>((lie[21] & 0xF0) | 0x08);
    lie[22] = lie[23] = lie[24] = lie[25] = 0;
    test::WriteBytes(small, lie);
    const std::string flac = dir.file("long.flac");
    ASSERT_TRUE(test::RunTool("flac", {"-s", "-f", "--padding=10000000", dir.file("src.wav"), "-o", flac}));
    test::Bytes bytes = test::ReadFileBytes(flac);
    // STREAMINFO's 36-bit sample count (at byte 21, low nibble, and 22..25): 2^35 frames.
    bytes[21] = static_cast<unsigned char>((bytes[21] & 0xF0) | 0x08);
    bytes[22] = bytes[23] = bytes[24] = bytes[25] = 0;
    test::WriteBytes(flac, bytes);
    MemorySources memory;
    memory.meminfo = dir.file("meminfo");
    std::ofstream(memory.meminfo) << "MemAvailable:    1048576 kB\nSwapFree:              0 kB\n";
    memory.cgroup = dir.file("none");
    memory.addressSpaceLimit = [] { return std::nullopt; };
    const test::RecordSnapshot before(view);
    const WaveLoadResult r = view.LoadSound(flac.c_str(), memory);
    EXPECT_EQ(r.error, WaveError::NotEnoughMemory);
    EXPECT_EQ(r.limit, MemoryLimit::System);
    EXPECT_EQ(r.availableBytes, std::int64_t{1} << 30);
    // The record's 32-bit data size holds 2^29 - 1 stereo 16-bit frames; each takes its
    // 4 decoded bytes (in whole chunks of 2 MiB: 2^29 frames' worth) and the record's 16.
    EXPECT_EQ(r.value, (std::int64_t{1} << 29) * 4 + ((std::int64_t{1} << 29) - 1) * 16);
    EXPECT_EQ(test::RecordSnapshot(view).DifferenceFrom(before), "");

    const WaveLoadResult held = view.LoadSound(small.c_str(), memory);
    ASSERT_TRUE(held) << WaveLoadReasonText(held).GetString();
    EXPECT_EQ(held.warning, WaveWarning::StreamCut);
    EXPECT_EQ(held.framesStated, std::int64_t{1} << 35);
    EXPECT_EQ(held.framesDecoded, kFrames);
    EXPECT_EQ(view.m_nFrames, kFrames);
}

// Without a stated length (an MP3 without its Xing header) the decode itself stops at the
// limit, with the same refusal.
TEST_F(SoundFileHostile, AStreamOfUnknownLengthStopsAtTheMemoryLimit)
{
    const std::string mp3 = dir.file("bare.mp3");
    ASSERT_TRUE(test::Ffmpeg(dir.file("src.wav"), {"-c:a", "libmp3lame", "-write_xing", "0"}, mp3));
    MemorySources memory;
    memory.meminfo = dir.file("meminfo");
    memory.cgroup = dir.file("none");
    memory.addressSpaceLimit = [] { return std::nullopt; };
    // 3 s of stereo floats take 132300 x (8 + 16) bytes, about 3.2 MB, with the record.
    for (const auto& [kib, loads] : {std::pair{2048, false}, std::pair{8192, true}}) {
        SCOPED_TRACE(kib);
        std::ofstream(memory.meminfo) << "MemAvailable:    " << kib << " kB\nSwapFree:              0 kB\n";
        const test::RecordSnapshot before(view);
        const WaveLoadResult r = view.LoadSound(mp3.c_str(), memory);
        EXPECT_EQ(r.ok(), loads) << WaveLoadReasonText(r).GetString();
        if (!loads) {
            EXPECT_EQ(r.error, WaveError::NotEnoughMemory);
            EXPECT_EQ(r.availableBytes, std::int64_t{kib} * 1024);
            EXPECT_GT(r.value, r.availableBytes);
            EXPECT_EQ(test::RecordSnapshot(view).DifferenceFrom(before), "");
        } else {
            EXPECT_GT(view.m_nFrames, kFrames - 2000);
            EXPECT_EQ(view.m_nBitsPerSample, 32);
        }
    }
}

// A float file with samples that are no number loads them as 0.0, and says how many.
TEST_F(SoundFileHostile, SamplesThatAreNoNumberLoadAs0WithAWarning)
{
    std::vector<float> samples(44100);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % 100 == 0 ? std::nanf("") : static_cast<float>(0.5 * std::sin(0.1 * static_cast<double>(i)));
    samples[7] = INFINITY;
    test::WaveSpec spec;
    spec.formatTag = 3;
    spec.bitsPerSample = 32;
    spec.data.resize(samples.size() * 4);
    std::memcpy(spec.data.data(), samples.data(), spec.data.size());
    test::WriteBytes(dir.file("nan.wav"), test::MakeWave(spec));
    ASSERT_TRUE(test::Ffmpeg(dir.file("nan.wav"), {"-c:a", "pcm_f32le"}, dir.file("nan.w64")));
    for (const char* name : {"nan.wav", "nan.w64"}) {
        SCOPED_TRACE(name);
        const WaveLoadResult r = LoadChecked(dir.file(name));
        ASSERT_TRUE(r);
        EXPECT_EQ(r.nonFiniteSamples, 442);
        for (std::int32_t i = 0; i < view.m_nFrames; ++i)
            ASSERT_EQ(view.m_pLeft[i], i % 100 == 0 || i == 7 ? 0.0 : static_cast<double>(samples[static_cast<std::size_t>(i)]) * 128.0) << i;
        EXPECT_EQ(std::string(WaveLoadMessageText(name, r).GetString()),
                  std::string(name) + " の 442 個のサンプルは数値ではありません (NaN または無限大)。0 として読みました。");
    }
}

// The window's load refuses a stream description by name, as the CLI does, and keeps the
// signal it had.
TEST_F(SoundFileHostile, AStreamDescriptionIsRefusedByNameAndChangesNothing)
{
    const std::string sdp = dir.file("take.wav");
    std::ofstream(sdp) << "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\nm=audio 5004 RTP/AVP 11\n";
    const test::RecordSnapshot before(view);
    const WaveLoadResult r = view.LoadSound(sdp.c_str());
    EXPECT_EQ(r.error, WaveError::NamesOtherInputs);
    EXPECT_EQ(std::string(WaveLoadMessageText("take.wav", r).GetString()),
              "take.wav を読み込めません: 再生リストかストリームの記述で、音声ファイルではありません (SDP)");
    EXPECT_EQ(test::RecordSnapshot(view).DifferenceFrom(before), "");
}

// A WAVE of a format tag no decoder reads loads in the window as its bytes always have, as
// PCM, and its message says so.
TEST(SoundFileUnknownTag, IsReadAsPcmWithAWord)
{
    test::TempDir dir;
    test::WaveSpec spec;
    spec.formatTag = 0x1234;
    spec.data = test::Bytes(400, 0x11);
    test::WriteBytes(dir.file("tag.wav"), test::MakeWave(spec));
    CSonalyxView view;
    const WaveLoadResult r = view.LoadSound(dir.file("tag.wav").c_str());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(view.m_nFrames, 200);
    EXPECT_EQ(view.m_pLeft[0], 0x1111);
    ASSERT_TRUE(r.undecodedTag.has_value());
    EXPECT_EQ(*r.undecodedTag, 0x1234);
    EXPECT_EQ(WaveLoadMessageText("tag.wav", r).str(),
              "tag.wav のフォーマットタグ 0x1234 は PCM ではなく、デコードもできません。バイトを PCM として読みました。");
}

} // namespace

