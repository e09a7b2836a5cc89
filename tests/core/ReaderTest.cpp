/*
 * Checks how WAV files become the view's sample record: the chunk walks, the decoding, the
 * refusals and the files too large for the record. Most tests build a file in memory, hand it to
 * LoadWave as a stream and then compare the view's fields and its two sample buffers. The
 * LoadCommand tests go through OnWaveLoad instead, where a fake platform answers the file dialog
 * and collects the messages shown. The main test of refusals uses a view that already holds a
 * sound, since a failed load must leave it as it was. FileWindow is also tested by itself.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dialog/CFileDialog.h"
#include "docview/CWinApp.h"
#include "support/FakePlatform.h"
#include "support/WaveBuilder.h"
#include "wave/FileWindow.h"
#include "res/Messages.h"
#include "view/SonalyxView.h"

namespace {

using test::ByteWriter;
using test::Bytes;
using test::MakeWave;
using test::MemoryFile;
using test::WaveSpec;

WaveLoadResult Load(CSonalyxView& view, const Bytes& bytes)
{
    MemoryFile f(bytes);
    return view.LoadWave(f.get());
}

// Copies as many samples as the record counts, so a load must have succeeded first: a fresh view
// counts 44100 frames while its pointers are null.
std::vector<double> Left(const CSonalyxView& v) { return {v.m_pLeft, v.m_pLeft + v.m_nFrames}; }
std::vector<double> Right(const CSonalyxView& v) { return {v.m_pRight, v.m_pRight + v.m_nFrames}; }

WaveSpec Spec(std::uint16_t channels, std::uint16_t bits, Bytes data)
{
    WaveSpec s;
    s.channels = channels;
    s.bitsPerSample = bits;
    s.data = std::move(data);
    return s;
}

TEST(SignalRecord, DefaultsDescribeOneSecondOf8BitMono)
{
    CSonalyxView v;
    EXPECT_EQ(v.m_nFftPos, 20);
    EXPECT_EQ(v.m_nWinType, 0);
    EXPECT_EQ(v.m_dFreqMax, 44100.0);
    EXPECT_EQ(v.m_dDbMax, 160.0);
    EXPECT_EQ(v.m_nChannels, 1);
    EXPECT_EQ(v.m_nSampleRate, 44100);
    EXPECT_EQ(v.m_nBitsPerSample, 8);
    EXPECT_EQ(v.m_nDataBytes, 44100);
    EXPECT_EQ(v.m_nRiffSize, 44100);
    EXPECT_EQ(v.m_nBlockAlign, 1);
    EXPECT_EQ(v.m_nBytesPerSample, 1);
    EXPECT_EQ(v.m_nByteRate, 44100);
    // 44100 data bytes at one byte a frame give 44100 frames, or 1.0 s at 44100 Hz. The count is
    // set though no buffer exists, so it doesn't show that samples are there.
    EXPECT_EQ(v.m_nFrames, 44100);
    EXPECT_EQ(v.m_dDuration, 1.0);
    EXPECT_EQ(v.m_pLeft, nullptr);
    EXPECT_EQ(v.m_pRight, nullptr);
    EXPECT_FALSE(v.m_bAllocated);
    EXPECT_FALSE(v.m_bLoaded);
}

TEST(Reader, DecodesTheSampleLayouts)
{
    struct Case {
        const char* name;
        std::uint16_t channels, bits;
        Bytes data;
        std::int32_t frames;
        std::vector<double> left, right;
    };
    // Samples are little-endian: 00 80 at 16 bits is 0x8000, or -32768. 8-bit samples are unsigned
    // with silence at 0x80, so 0x00 gives -128 and 0xFF gives 127. At 24 bits 0x008000 is 32768,
    // and divided by 65536 it gives 0.5. A mono file still fills the right buffer, with zeros.
    const Case cases[] = {
        {"16-bit mono", 1, 16, {0x00, 0x80, 0xFF, 0x7F, 0xFF, 0xFF}, 3, {-32768, 32767, -1}, {0, 0, 0}},
        {"8-bit mono", 1, 8, {0x00, 0x80, 0xFF}, 3, {-128, 0, 127}, {0, 0, 0}},
        {"16-bit stereo", 2, 16, {1, 0, 2, 0, 3, 0, 4, 0}, 2, {1, 3}, {2, 4}},
        {"16-bit mono, odd byte not read", 1, 16, {1, 0, 2, 0, 3, 0, 0x7F}, 3, {1, 2, 3}, {0, 0, 0}},
        // Three channels: the first two of each frame; the third is skipped.
        {"8-bit, 3 channels", 3, 8, {0x81, 0x82, 0x83, 0x84, 0x85, 0x86}, 2, {1, 4}, {2, 5}},
        // Wider samples land on the 8-bit scale: value / 2^(8 * (bytes - 1)).
        {"24-bit mono", 1, 24, {0x00, 0x00, 0x80, 0x00, 0x80, 0x00, 0xFF, 0xFF, 0x7F}, 3,
         {-128.0, 0.5, 127.0 + 65535.0 / 65536}, {0, 0, 0}},
        {"32-bit integer", 1, 32, {0x00, 0x00, 0x00, 0xC0}, 1, {-64.0}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSonalyxView v;
        ASSERT_TRUE(Load(v, MakeWave(Spec(c.channels, c.bits, c.data))));
        EXPECT_EQ(v.m_nFrames, c.frames);
        EXPECT_EQ(Left(v), c.left);
        EXPECT_EQ(Right(v), c.right);
        EXPECT_TRUE(v.m_bLoaded);
        EXPECT_TRUE(v.m_bAllocated);
    }
}

TEST(Reader, FloatSamplesAreScaledOntoThe8BitScale)
{
    ByteWriter data;
    const float samples[] = {0.5f, -1.0f};
    for (float f : samples) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        data.u32(bits);
    }
    WaveSpec s = Spec(1, 32, data.data());
    s.formatTag = 3;
    CSonalyxView v;
    ASSERT_TRUE(Load(v, MakeWave(s)));
    // Full scale 1.0 lands on 128, so 0.5 gives 64 and -1.0 gives -128.
    EXPECT_EQ(Left(v), (std::vector<double>{64.0, -128.0}));

    // The extensible format names float in its sub-format.
    s.formatTag = 0xFFFE;
    // The 24 bytes after the 16 of the plain format: the extension's size of 22, the valid bits,
    // the channel mask, and the sub-format, whose first two bytes hold the tag. Its other 14 bytes
    // are zeros here, so the tag alone has to decide.
    s.extraFormat = ByteWriter().u16(22).u16(32).u32(4).u16(3).bytes(Bytes(14, 0)).data();
    CSonalyxView e;
    ASSERT_TRUE(Load(e, MakeWave(s)));
    EXPECT_EQ(Left(e), (std::vector<double>{64.0, -128.0}));

    // The 16-bit rule holds whatever the tag says.
    WaveSpec pcm16 = Spec(1, 16, {0x00, 0x40});
    // The tag says float, but 00 40 is read as the integer 0x4000, which is 16384.
    pcm16.formatTag = 3;
    CSonalyxView p;
    ASSERT_TRUE(Load(p, MakeWave(pcm16)));
    EXPECT_EQ(Left(p), (std::vector<double>{16384.0}));
}

TEST(Reader, HeaderFieldsAndDerivedMembers)
{
    WaveSpec s = Spec(2, 16, Bytes(88200, 0));
    s.sampleRate = 22050;
    const Bytes file = MakeWave(s);
    CSonalyxView v;
    // Set away from what the load gives, to tell what it resets from what it keeps: the two axis
    // ranges go back to the sample rate and 160, while the window type and frame position stay.
    v.m_dFreqMax = 1000;
    v.m_dDbMax = 50;
    v.m_nWinType = 3;
    v.m_nFftPos = 50;
    ASSERT_TRUE(Load(v, file));
    EXPECT_EQ(v.m_nRiffSize, static_cast<std::int32_t>(file.size() - 8));
    EXPECT_EQ(v.m_nChannels, 2);
    EXPECT_EQ(v.m_nSampleRate, 22050);
    EXPECT_EQ(v.m_nByteRate, 88200);
    EXPECT_EQ(v.m_nBlockAlign, 4);
    EXPECT_EQ(v.m_nBitsPerSample, 16);
    EXPECT_EQ(v.m_nDataBytes, 88200);
    EXPECT_EQ(v.m_nBytesPerSample, 2);
    EXPECT_EQ(v.m_nFrames, 22050);
    EXPECT_EQ(v.m_dDuration, 1.0);
    EXPECT_EQ(v.m_dFreqMax, 22050.0);
    EXPECT_EQ(v.m_dDbMax, 160.0);
    EXPECT_EQ(v.m_nWinType, 3);
    EXPECT_EQ(v.m_nFftPos, 50);
}

TEST(Reader, FormatChunkSizes)
{
    // S = 18 and 40 skip their extra bytes; S = 19 leaves the walk on the chunk's last byte.
    for (std::size_t extra : {2u, 24u}) {
        WaveSpec s = Spec(1, 8, {0x90});
        s.extraFormat = Bytes(extra, 0xEE);
        CSonalyxView v;
        ASSERT_TRUE(Load(v, MakeWave(s))) << extra;
        EXPECT_EQ(Left(v), std::vector<double>{16.0});
    }
    // S = 19: the body's last byte is 'd' of a tag that reads "data" from there.
    ByteWriter w;
    // The RIFF size of 0 doesn't stop the load. The format fields take 16 bytes, two zeros and the
    // d fill up the 19, and the walk goes on after 18 of them, so it reads d, a, t, a as one tag.
    w.tag("RIFF").u32(0).tag("WAVE").tag("fmt ").u32(19);
    w.u16(1).u16(1).u32(8000).u32(8000).u16(1).u16(8).bytes({0, 0, 'd'});
    w.bytes({'a', 't', 'a'}).u32(2).bytes({0x80, 0x81});
    CSonalyxView v;
    ASSERT_TRUE(Load(v, w.data()));
    EXPECT_EQ(Left(v), (std::vector<double>{0.0, 1.0}));
}

TEST(Reader, ForeignChunksAreSkippedByTheirStatedSize)
{
    // Tags are matched by case. Were DATA taken for the sound, its bytes 0xAA and 0xBB would show
    // up as 42 and 59.
    const Bytes chunks = ByteWriter()
                             .tag("LIST").u32(4).tag("INFO")
                             .tag("fact").u32(4).u32(2)
                             .tag("DATA").u32(2).bytes({0xAA, 0xBB})  // capitals: a foreign chunk
                             .data();
    WaveSpec s = Spec(1, 8, {0x80, 0x7F});
    s.chunksBeforeData = chunks;
    CSonalyxView v;
    ASSERT_TRUE(Load(v, MakeWave(s)));
    EXPECT_EQ(Left(v), (std::vector<double>{0.0, -1.0}));
}

TEST(Reader, OddChunkSizes)
{
    // Stated size taken as it is: the next tag is read from the pad byte's position.
    WaveSpec noPad = Spec(1, 8, {0x82});
    noPad.chunksBeforeData = ByteWriter().tag("junk").u32(3).bytes({1, 2, 3}).data();
    CSonalyxView a;
    ASSERT_TRUE(Load(a, MakeWave(noPad)));
    EXPECT_EQ(Left(a), std::vector<double>{2.0});

    // With the pad byte the stated walk misses "data"; the second walk skips pads and finds it.
    WaveSpec padded = noPad;
    // The walk by stated sizes now lands on the zero and reads a tag that starts with it, which
    // ends that walk. The second walk rounds 3 up to 4 and so starts at the d of data.
    padded.chunksBeforeData.push_back(0);
    CSonalyxView b;
    ASSERT_TRUE(Load(b, MakeWave(padded)));
    EXPECT_EQ(Left(b), std::vector<double>{2.0});
    EXPECT_EQ(b.m_nDataBytes, 1);
}

TEST(Reader, DataShorterThanStated)
{
    WaveSpec s = Spec(1, 16, {1, 0, 2, 0, 3});
    // The header promises 20 bytes, or 10 frames, but only 5 follow. The two whole samples are
    // kept, the half of the third isn't used, and the rest of the buffer reads as silence.
    s.dataSizeOverride = 20;
    CSonalyxView v;
    ASSERT_TRUE(Load(v, MakeWave(s)));
    EXPECT_EQ(v.m_nDataBytes, 20);
    EXPECT_EQ(v.m_nFrames, 10);
    EXPECT_EQ(Left(v), (std::vector<double>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(v.m_bLoaded);

    // A cut stereo frame still gives its whole left sample.
    WaveSpec st = Spec(2, 16, {1, 0, 2, 0, 3, 0, 4});
    st.dataSizeOverride = 16;
    CSonalyxView w;
    ASSERT_TRUE(Load(w, MakeWave(st)));
    EXPECT_EQ(Left(w), (std::vector<double>{1, 3, 0, 0}));
    EXPECT_EQ(Right(w), (std::vector<double>{2, 0, 0, 0}));
}

TEST(Reader, StreamedDataSizeRunsToTheEndOfTheFile)
{
    WaveSpec s = Spec(1, 16, {1, 0, 2, 0, 3, 0});
    // With this size the bytes present give the length: 6 bytes, 3 frames. A stated size such as
    // the 20 in the test before is kept even when the file is shorter.
    s.dataSizeOverride = 0xFFFFFFFF;
    CSonalyxView v;
    ASSERT_TRUE(Load(v, MakeWave(s)));
    EXPECT_EQ(v.m_nDataBytes, 6);
    EXPECT_EQ(v.m_nFrames, 3);
    EXPECT_EQ(Left(v), (std::vector<double>{1, 2, 3}));
}

TEST(Reader, RefusedFilesLeaveTheRecordAsItWas)
{
    struct Case {
        const char* name;
        Bytes file;
        WaveError error;
        std::int64_t value;
    };
    WaveSpec s = Spec(1, 16, {1, 0});
    // Changes a copy of the valid spec, so that each file built with it is wrong in one field
    // only.
    auto with = [&](auto change) {
        WaveSpec c = s;
        change(c);
        return MakeWave(c);
    };
    // The value reported is the field as read, taken as signed: 0x8000 channels give -32768. For
    // the backwards chunk, 0xFFFFFFF7 is -9 as a signed size, so even with its 8 header bytes the
    // next tag would lie one byte before this one.
    const Case cases[] = {
        {"channels 0", with([](WaveSpec& c) { c.channels = 0; }), WaveError::BadChannels, 0},
        {"channels negative", with([](WaveSpec& c) { c.channels = 0x8000; }), WaveError::BadChannels, -32768},
        {"bits 4", with([](WaveSpec& c) { c.bitsPerSample = 4; }), WaveError::BadBitsPerSample, 4},
        {"bits 72", with([](WaveSpec& c) { c.bitsPerSample = 72; }), WaveError::BadBytesPerSample, 72},
        {"rate 0", with([](WaveSpec& c) { c.sampleRate = 0; }), WaveError::BadSampleRate, 0},
        {"no whole frame", with([](WaveSpec& c) { c.data = {1}; }), WaveError::NoFrames, 1},
        {"no data chunk", ByteWriter().tag("RIFF").u32(28).tag("WAVE").tag("fmt ").u32(16).u16(1).u16(1)
                              .u32(8000).u32(8000).u16(1).u16(8).tag("LIST").u32(0).data(),
         WaveError::NoDataChunk, 0},
        {"empty file", Bytes{}, WaveError::EmptyFile, 0},
        // A size pointing backwards stops both walks before the data.
        {"backwards chunk", with([](WaveSpec& c) { c.chunksBeforeData = ByteWriter().tag("junk").u32(0xFFFFFFF7).data(); }),
         WaveError::NoDataChunk, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSonalyxView v;
        ASSERT_TRUE(Load(v, MakeWave(Spec(2, 8, {0x90, 0x70}))));
        v.m_dFreqMax = 1234.5;
        v.m_nWinType = 4;
        const double* left = v.m_pLeft;
        const WaveLoadResult r = Load(v, c.file);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.value, c.value);
        // The same pointer, not just equal samples: a refused file mustn't even have replaced the
        // buffer.
        EXPECT_EQ(v.m_pLeft, left);
        EXPECT_EQ(Left(v), std::vector<double>{16.0});
        EXPECT_EQ(Right(v), std::vector<double>{-16.0});
        EXPECT_EQ(v.m_nChannels, 2);
        EXPECT_EQ(v.m_nBitsPerSample, 8);
        EXPECT_EQ(v.m_nFrames, 1);
        EXPECT_EQ(v.m_dFreqMax, 1234.5);
        EXPECT_EQ(v.m_nWinType, 4);
    }
}

TEST(Reader, SecondLoadReplacesBuffersAndResetsRanges)
{
    CSonalyxView v;
    ASSERT_TRUE(Load(v, MakeWave(Spec(1, 8, {0x90, 0x91}))));
    v.m_dFreqMax = 500;
    v.m_dDbMax = 80;
    ASSERT_TRUE(Load(v, MakeWave(Spec(1, 16, {5, 0}))));
    EXPECT_EQ(Left(v), std::vector<double>{5.0});
    EXPECT_EQ(v.m_dFreqMax, 44100.0);
    EXPECT_EQ(v.m_dDbMax, 160.0);
}

TEST(Reader, LargeFileAcrossManyBlocks)
{
    // More than one read block, with a cut last sample.
    const std::int32_t frames = 700000;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
    // The odd factor makes the 16-bit values run through all 65536 before they repeat, so a sample
    // shifted by a few places would show.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(i * 7919);
    Bytes data = test::Pcm16(samples);
    data.pop_back();
    WaveSpec s = Spec(2, 16, data);
    // The stated size still counts the byte just removed, so the record keeps all 700000 frames
    // and only the last right sample is cut.
    s.dataSizeOverride = static_cast<std::int64_t>(data.size()) + 1;
    CSonalyxView v;
    ASSERT_TRUE(Load(v, MakeWave(s)));
    ASSERT_EQ(v.m_nFrames, frames);
    for (std::int32_t f = 0; f < frames - 1; ++f) {
        ASSERT_EQ(v.m_pLeft[f], samples[2 * static_cast<std::size_t>(f)]) << f;
        ASSERT_EQ(v.m_pRight[f], samples[2 * static_cast<std::size_t>(f) + 1]) << f;
    }
    EXPECT_EQ(v.m_pLeft[frames - 1], samples[2 * frames - 2]);
    EXPECT_EQ(v.m_pRight[frames - 1], 0.0);
}

// The format chunk of a file, its fields each different so that a misread one shows.
ByteWriter FormatChunk(std::uint32_t size, std::uint16_t tag, std::uint16_t channels, std::uint16_t bits,
                       std::uint16_t blockAlign)
{
    // Writes the 16 bytes of plain fields whatever size is stated, so a caller that states 17 or
    // 40 has to add the rest.
    ByteWriter w;
    w.tag("fmt ").u32(size).u16(tag).u16(channels).u32(11025).u32(11025u * blockAlign).u16(blockAlign).u16(bits);
    return w;
}

Bytes RiffOf(const ByteWriter& chunks)
{
    return ByteWriter().tag("RIFF").u32(static_cast<std::uint32_t>(4 + chunks.data().size())).tag("WAVE").bytes(chunks.data()).data();
}

TEST(Reader, FilesAsRecordingProgramsWriteThem)
{
    struct Case {
        const char* name;
        Bytes file;
        std::int16_t channels, bits, blockAlign;
        std::int32_t frames;
        std::vector<double> left, right;
    };
    const Bytes stereo16 = {1, 0, 2, 0, 3, 0, 4, 0};
    // Where the block align is wider than the samples, the frame steps by it and the filler is
    // ignored. For 24 bits in 4 bytes, 00 00 80 AB gives 0x800000, or -128, without the AB, and 8
    // bytes make 2 frames. In the stereo case 16 bytes at 8 a frame make 2 frames, with each 9 9
    // passed over.
    const Case cases[] = {
        // The chunk at offset 12 is not "fmt ": the format is where a RIFF-aligned walk finds it.
        {"JUNK first", RiffOf(ByteWriter().tag("JUNK").u32(28).bytes(Bytes(28, 0)).bytes(FormatChunk(16, 1, 2, 16, 4).data())
                                  .tag("data").u32(8).bytes(stereo16)),
         2, 16, 4, 2, {1, 3}, {2, 4}},
        {"bext of odd size first, padded", RiffOf(ByteWriter().tag("bext").u32(3).bytes({7, 7, 7, 0})
                                                      .bytes(FormatChunk(16, 1, 2, 16, 4).data()).tag("data").u32(8).bytes(stereo16)),
         2, 16, 4, 2, {1, 3}, {2, 4}},
        // No "fmt " anywhere: the chunk at 12 is the format whatever its tag, as always.
        {"no fmt tag", [] {
             Bytes f = RiffOf(FormatChunk(16, 1, 2, 16, 4).tag("data").u32(8).bytes({1, 0, 2, 0, 3, 0, 4, 0}));
             // Offset 12 follows RIFF, its size and WAVE at 4 bytes each, so this overwrites the
             // tag of the format chunk alone.
             std::memcpy(f.data() + 12, "abcd", 4);
             return f;
         }(),
         2, 16, 4, 2, {1, 3}, {2, 4}},
        // An odd format size: "data" right after the chunk, or after its pad byte.
        {"odd format size, no pad byte", RiffOf(FormatChunk(17, 1, 1, 8, 1).bytes({0}).tag("data").u32(2).bytes({0x81, 0x7F})),
         1, 8, 1, 2, {1, -1}, {0, 0}},
        {"odd format size, padded", RiffOf(FormatChunk(17, 1, 1, 8, 1).bytes({0, 0}).tag("data").u32(2).bytes({0x81, 0x7F})),
         1, 8, 1, 2, {1, -1}, {0, 0}},
        // PCM in wider containers: the value in the low bytes, the frame by the block align.
        {"24 bits in 4 bytes", RiffOf(FormatChunk(16, 1, 1, 24, 4).tag("data").u32(8)
                                          .bytes({0x00, 0x00, 0x80, 0xAB, 0x00, 0x80, 0x00, 0xCD})),
         1, 24, 4, 2, {-128.0, 0.5}, {0, 0}},
        {"16 bits in 4 bytes, stereo", RiffOf(FormatChunk(16, 1, 2, 16, 8).tag("data").u32(16)
                                                  .bytes({1, 0, 9, 9, 2, 0, 9, 9, 3, 0, 9, 9, 0xFF, 0xFF, 9, 9})),
         2, 16, 8, 2, {1, 3}, {2, -1}},
        // The extensible format names its container in its bits: unchanged.
        {"extensible 32-bit container", RiffOf(FormatChunk(40, 0xFFFE, 1, 32, 4).u16(22).u16(24).u32(4).u16(1).bytes(Bytes(14, 0))
                                                   .tag("data").u32(4).bytes({0x00, 0x00, 0x00, 0xC0})),
         1, 32, 4, 1, {-64.0}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSonalyxView v;
        ASSERT_TRUE(Load(v, c.file));
        EXPECT_EQ(v.m_nChannels, c.channels);
        EXPECT_EQ(v.m_nSampleRate, 11025);
        EXPECT_EQ(v.m_nByteRate, 11025 * c.blockAlign);
        EXPECT_EQ(v.m_nBitsPerSample, c.bits);
        EXPECT_EQ(v.m_nBlockAlign, c.blockAlign);
        EXPECT_EQ(v.m_nFrames, c.frames);
        EXPECT_EQ(v.m_dDuration, c.frames / 11025.0);
        EXPECT_EQ(Left(v), c.left);
        EXPECT_EQ(Right(v), c.right);
    }
}

// Counts the reads and seeks a load makes of its file.
class CountingFile {
public:
    explicit CountingFile(Bytes bytes) : m_bytes(std::move(bytes))
    {
        // fopencookie hands the object to each callback as a plain pointer, and lambdas without
        // captures can serve as the callbacks. The members left null are write and close: the
        // stream is only read, and fclose has nothing to release here.
        cookie_io_functions_t io{};
        io.read = [](void* self, char* buf, std::size_t n) -> ssize_t {
            auto* f = static_cast<CountingFile*>(self);
            ++f->calls;
            const std::size_t left = f->m_bytes.size() - f->m_at;
            // A short count near the end, and 0 at the end, is how the stream learns that the file
            // is over.
            const std::size_t k = n < left ? n : left;
            std::memcpy(buf, f->m_bytes.data() + f->m_at, k);
            f->m_at += k;
            return static_cast<ssize_t>(k);
        };
        io.seek = [](void* self, off64_t* offset, int whence) -> int {
            auto* f = static_cast<CountingFile*>(self);
            ++f->calls;
            const auto base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<off64_t>(f->m_at)
                                                                         : static_cast<off64_t>(f->m_bytes.size());
            if (base + *offset < 0)
                return -1;
            f->m_at = static_cast<std::size_t>(base + *offset);
            *offset = static_cast<off64_t>(f->m_at);
            return 0;
        };
        m_fp = fopencookie(this, "rb", io);
    }
    // The stream is closed while the bytes it reads from still exist, as members are destroyed
    // after this body.
    ~CountingFile() { std::fclose(m_fp); }
    // A copy would share the stream, whose cookie is the address of this object, and close it
    // twice.
    CountingFile(const CountingFile&) = delete;
    CountingFile& operator=(const CountingFile&) = delete;
    FILE* get() const { return m_fp; }
    int calls = 0;

private:
    Bytes m_bytes;
    std::size_t m_at = 0;
    FILE* m_fp = nullptr;
};

TEST(Reader, WalksCostNoReadPerChunk)
{
    // 100000 empty chunks before the data (800 KB): both walks go through them, the first
    // with its pad-free sizes, the second after it misses the odd chunk's pad byte.
    constexpr int kChunks = 100000;
    ByteWriter chunks;
    for (int i = 0; i < kChunks; ++i)
        chunks.tag("fill").u32(0);
    // States 1 byte but writes 2: the first walk reads its next tag from the pad byte and ends,
    // which forces the second walk over all the chunks.
    chunks.tag("odd ").u32(1).bytes({0, 0});
    WaveSpec s = Spec(1, 8, {0x90});
    s.chunksBeforeData = chunks.data();
    CountingFile file(MakeWave(s));
    CSonalyxView v;
    ASSERT_TRUE(v.LoadWave(file.get()));
    EXPECT_EQ(Left(v), std::vector<double>{16.0});
    // The stream reads in 8 KiB pieces: a few hundred calls, where a seek per chunk makes
    // a hundred thousand.
    EXPECT_LT(file.calls, kChunks / 100);
}

TEST(Reader, AByteThatIsNoTagCharacterEndsTheWalk)
{
    // Zeros read as an empty chunk; walking on through them would step 8 bytes at a time.
    for (const Bytes& chunk : {Bytes(8, 0), ByteWriter().bytes({'L', 'I', 'S', 0x01}).u32(0).data(),
                               ByteWriter().bytes({'L', 'I', 'S', 0x7F}).u32(0).data()}) {
        WaveSpec s = Spec(1, 8, {0x90});
        s.chunksBeforeData = chunk;
        CSonalyxView v;
        // Sound data follows each of these chunks, so the error shows that the walk ended there:
        // stepping over the 8 bytes would have found it.
        EXPECT_EQ(Load(v, MakeWave(s)).error, WaveError::NoDataChunk);
    }
}

TEST(FileWindow, GivesEveryRunOfBytesTheFileHolds)
{
    // A run as long as the window, starting off a page boundary, and runs at the very end.
    Bytes bytes(3 * FileWindow::kBytes);
    // The second term shifts the pattern, which would otherwise repeat every 256 bytes and hide a
    // window placed a page off.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
    MemoryFile f(bytes);
    FileWindow window(f.get());
    const auto size = static_cast<std::int64_t>(bytes.size());
    const struct {
        std::int64_t offset;
        std::size_t n;
    } runs[] = {{1, FileWindow::kBytes}, {4095, FileWindow::kBytes}, {size - 8, 8},
                {size - static_cast<std::int64_t>(FileWindow::kBytes), FileWindow::kBytes}, {0, 4}};
    // One window serves all the runs in turn, so the last one makes it go back from the end of the
    // file to the start.
    for (const auto& run : runs) {
        SCOPED_TRACE(run.offset);
        const unsigned char* got = window.At(run.offset, run.n);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::memcmp(got, bytes.data() + run.offset, run.n), 0);
    }
    // A run of 8 from here would need one byte past the end, and a run longer than the window
    // can't be held. Both give null, and neither counts as a read error.
    EXPECT_EQ(window.At(size - 7, 8), nullptr);
    EXPECT_EQ(window.At(0, FileWindow::kBytes + 1), nullptr);
    EXPECT_EQ(window.Error(), 0);
}

class LoadCommand : public ::testing::Test {
protected:
    void SetUp() override { app.SetPlatform(&platform); }
    // Declared before the app, so it outlives the app that was given its address, and before the
    // reference below, which refers into it.
    test::FakePlatform platform;
    CWinApp app;
    std::vector<std::string>& messages = platform.messages;
};

TEST_F(LoadCommand, AsksForAWaveFileAndRepaintsWhateverHappens)
{
    test::TempFile good(MakeWave(Spec(1, 8, {0x85})));
    // The dialog callback reads this by reference, so each step only changes the path: empty
    // cancels, then a missing file, then a good one.
    std::string chosen;
    platform.fileDialog = [&](CFileDialog& dlg) {
        EXPECT_TRUE(dlg.IsOpenDialog());
        EXPECT_EQ(dlg.GetInitialFileName().str(), "*.wav");
        EXPECT_EQ(dlg.GetDefExt().str(), "");  // "NULL" would make "tone" into "tone.NUL"
        EXPECT_EQ(dlg.GetFlags(), 6u);
        if (chosen.empty())
            return IDCANCEL;
        dlg.SetPathName(chosen.c_str());
        return IDOK;
    };
    CSonalyxView v;

    v.OnWaveLoad();  // cancelled
    EXPECT_FALSE(v.m_bLoaded);
    EXPECT_EQ(v.GetInvalidateCount(), 1);

    chosen = good.dir() + "/missing.wav";
    v.OnWaveLoad();  // cannot be opened: nothing changes, nothing is said
    EXPECT_FALSE(v.m_bLoaded);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(v.GetInvalidateCount(), 2);

    chosen = good.path();
    v.OnWaveLoad();
    EXPECT_TRUE(v.m_bLoaded);
    EXPECT_EQ(Left(v), std::vector<double>{5.0});
    EXPECT_EQ(v.GetInvalidateCount(), 3);
}

TEST_F(LoadCommand, ARefusedFileSaysWhyAndNamesTheFile)
{
    WaveSpec bad = Spec(0, 16, {1, 0});
    test::TempFile file(MakeWave(bad), "broken.wav");
    platform.fileDialog = [&](CFileDialog& dlg) {
        dlg.SetPathName(file.path().c_str());
        return IDOK;
    };
    CSonalyxView v;
    v.OnWaveLoad();
    EXPECT_FALSE(v.m_bLoaded);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("broken.wav"), std::string::npos);
    EXPECT_NE(messages[0].find("チャンネル数 = 0"), std::string::npos);
}

TEST_F(LoadCommand, AFifoIsRefusedAndAFileBeyondTheRecordIsReadInPlace)
{
    test::TempDir dir;
    const std::string fifo = dir.file("fifo.wav");
    // Opening a FIFO for reading normally waits for a writer, and there is none, so a load that
    // opened it that way would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // 1000 channels of 8 bytes, the data running 8000 bytes past what the record's 32-bit
    // size holds.
    const std::string cut = dir.file("cut.wav");
    ByteWriter head;
    head.tag("RIFF").u32(0xFFFFFFFF).tag("WAVE").tag("fmt ").u32(16);
    // A frame is 1000 * 8 = 8000 bytes. The size of 0xFFFFFFFF makes the data run to the end of
    // the file: 2^31 + 8000 bytes, which hold 268436 whole frames.
    head.u16(1).u16(1000).u32(8000).u32(64000000).u16(8000).u16(64).tag("data").u32(0xFFFFFFFF);
    test::WriteSparseFile(cut, head.data(), 44 + (std::int64_t{1} << 31) + 8000);

    std::string chosen;
    platform.fileDialog = [&](CFileDialog& dlg) {
        dlg.SetPathName(chosen.c_str());
        return IDOK;
    };
    CSonalyxView v;
    chosen = fifo;
    v.OnWaveLoad();  // returns at once: the FIFO has no writer
    EXPECT_FALSE(v.m_bLoaded);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], fifo + " を読み込めません: 通常のファイルではありません (名前付きパイプ)");

    // Every frame, read from the file: the record's fields at their largest, no box to
    // click away, and the status bar says why.
    chosen = cut;
    v.OnWaveLoad();
    EXPECT_TRUE(v.m_bLoaded);
    EXPECT_TRUE(v.ShowsSourceInPlace());
    EXPECT_EQ(v.SignalFrames(), 268436);
    EXPECT_EQ(v.ShownSource().Facts().frames, 268436);
    // The byte count stops at the largest signed 32-bit value. That alone would give 268435
    // frames, so the frame count below has to come from the true size.
    EXPECT_EQ(v.m_nDataBytes, 2147483647);
    EXPECT_EQ(v.m_nFrames, 268436);
    EXPECT_EQ(messages.size(), 1u);
    const WaveLoadResult again = v.LoadSound(cut.c_str());
    EXPECT_TRUE(again.readInPlace);
    EXPECT_EQ(WaveLoadStatusText(cut.c_str(), again).str(),
              cut + " のサンプルは 2147491648 バイトあり、記録 (2 GiB まで) に収まらないため、記録を介さずに解析しています。");
    // The next file the record holds takes the record back.
    test::TempFile small(MakeWave(Spec(1, 8, {0x85, 0x86})));
    chosen = small.path();
    v.OnWaveLoad();
    EXPECT_FALSE(v.ShowsSourceInPlace());
    EXPECT_EQ(v.m_nFrames, 2);
}

TEST_F(LoadCommand, MoreFramesThanTheRecordCountsAreReadInPlaceToTheLast)
{
    // 8-bit mono: 3e9 frames, beyond the record's 32-bit count; a ramp in the last 256.
    constexpr std::int64_t kFrames = 3000000000;
    ByteWriter head;
    head.tag("RIFF").u32(static_cast<std::uint32_t>(kFrames + 36)).tag("WAVE").tag("fmt ").u32(16);
    head.u16(1).u16(1).u32(8000).u32(8000).u16(1).u16(8).tag("data").u32(static_cast<std::uint32_t>(kFrames));
    test::TempDir dir;
    const std::string path = dir.file("long.wav");
    test::WriteSparseFile(path, head.data(), 44 + kFrames);
    // One byte is a frame, so these become the last 256 frames. 0x80 is silence, so byte i decodes
    // to i % 64, from 0 to 63.
    test::Bytes ramp(256);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<unsigned char>(0x80 + i % 64);
    test::WriteBytesAt(path, 44 + kFrames - 256, ramp);

    platform.fileDialog = [&](CFileDialog& dlg) {
        dlg.SetPathName(path.c_str());
        return IDOK;
    };
    CSonalyxView v;
    v.OnWaveLoad();
    ASSERT_TRUE(v.m_bLoaded);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(v.ShowsSourceInPlace());
    EXPECT_EQ(v.SignalFrames(), kFrames);
    EXPECT_EQ(v.m_nFrames, 2147483647);
    EXPECT_DOUBLE_EQ(v.m_dDuration, 375000.0);
    EXPECT_EQ(v.GetHeaderFacts().dataBytes, kFrames);  // the header shows what the file holds

    // The last frame is the file's last 256 samples.
    v.m_nFftPos = 100;
    const analysis::Frame last = v.AnalysedFrame();
    // At position 100 the frame is held back so that its 256 samples still fit.
    EXPECT_EQ(last.start, kFrames - 256);
    ASSERT_EQ(last.samples.size(), 256u);
    for (std::size_t i = 0; i < 256; ++i)
        EXPECT_EQ(last.samples[i], static_cast<double>(i % 64)) << i;
    v.m_nFftPos = 50;
    // The position sets the start of the frame, not its middle: half of 3e9 is 1500000000.
    EXPECT_EQ(v.AnalysedFrame().start, kFrames / 2);
    // A frame set to a sample past the 32-bit count stays there.
    v.SetFrameAtSample(kFrames - 1000);
    EXPECT_EQ(v.GetLongAnalysis().atSample, kFrames - 1000);
}

} // namespace
