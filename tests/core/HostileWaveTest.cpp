// Hostile WAVE headers, each built from its bytes: every one is either loaded as the reader
// defines or refused with its reason, and a refusal leaves the shown signal exactly as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/RecordSnapshot.h"
#include "support/ReferenceWaveReader.h"
#include "support/WaveBuilder.h"
#include "wave/WaveFileReader.h"
#include "memory/MemoryBudget.h"
#include "res/MessageTable.h"
#include "view/SonalyxView.h"

namespace {

using test::ByteWriter;
using test::Bytes;
using test::MemoryFile;
using test::RecordSnapshot;

// "RIFF", a size, "WAVE" and a format chunk with the 16 standard bytes, whatever size it states.
ByteWriter Head(std::uint32_t formatSize, std::uint16_t channels, std::uint16_t bits, std::uint32_t rate = 8000)
{
    ByteWriter w;
    w.tag("RIFF").u32(0x100).tag("WAVE").tag("fmt ").u32(formatSize);
    w.u16(1).u16(channels).u32(rate).u32(rate * channels * (bits / 8)).u16(channels * (bits / 8)).u16(bits);
    return w;
}

const Bytes k16 = {0x00, 0x80, 0xFF, 0x7F, 0xFF, 0xFF};  // -32768, 32767, -1
const std::vector<double> kLeft16 = {-32768.0, 32767.0, -1.0};

// A view showing a signal with settings the user changed, painted once.
class HostileWave : public ::testing::Test {
protected:
    void SetUp() override
    {
        MemoryFile shown(test::ToneWave16(22050, 2, 400, {{1000.0, 5000.0}}));
        ASSERT_TRUE(view.LoadWave(shown.get()));
        view.m_nWinType = 3;
        view.m_nFftPos = 50;
        view.m_dFreqMax = 5000.0;
        view.m_dDbMax = 96.0;
        Paint();
    }

    void Paint()
    {
        view.MakeWindow(view.m_nWinType);
        view.Fft(view.m_pLeft, view.m_dSpectrum);
    }

    WaveLoadResult Load(const Bytes& bytes)
    {
        MemoryFile f(bytes);
        return view.LoadWave(f.get());
    }

    CSonalyxView view;
};

struct Row {
    const char* name;
    Bytes bytes;
    WaveError error;            // None: loaded
    std::int64_t value;         // the refusal's value; for a load, the frame count
    std::int32_t dataBytes = 0; // for a load
    std::vector<double> left = kLeft16;
};

TEST_F(HostileWave, EachHeaderLoadsAsDefinedOrIsRefusedWithItsReason)
{
    const Row rows[] = {
        // The walk gives up at a size that points backwards; the padded walk meets it too.
        {"chunk size 0xFFFFFFF7", Head(16, 1, 16).tag("junk").u32(0xFFFFFFF7).tag("data").u32(6).bytes(k16).data(),
         WaveError::NoDataChunk, 0},
        {"zero-sized chunk", Head(16, 1, 16).tag("junk").u32(0).tag("data").u32(6).bytes(k16).data(),
         WaveError::None, 3, 6},
        // The 16 standard bytes are read whatever the size says; nothing more is skipped.
        {"format size 0", Head(0, 1, 16).tag("data").u32(6).bytes(k16).data(), WaveError::None, 3, 6},
        {"format size 0xFFFFFFFF", Head(0xFFFFFFFF, 1, 16).tag("data").u32(6).bytes(k16).data(), WaveError::None, 3, 6},
        {"format size 0x7FFFFFFF", Head(0x7FFFFFFF, 1, 16).tag("data").u32(6).bytes(k16).data(),
         WaveError::NoDataChunk, 0},
        // Odd format chunk with its pad byte: the stated walk starts inside it, the padded one after it.
        {"format size 19, padded", Head(19, 1, 16).bytes({0, 0, 0, 0}).tag("data").u32(6).bytes(k16).data(),
         WaveError::None, 3, 6},
        {"channels 0", Head(16, 0, 16).tag("data").u32(6).bytes(k16).data(), WaveError::BadChannels, 0},
        {"channels 0xFFFF", Head(16, 0xFFFF, 16).tag("data").u32(6).bytes(k16).data(), WaveError::BadChannels, -1},
        {"bits 0", Head(16, 1, 0).tag("data").u32(6).bytes(k16).data(), WaveError::BadBitsPerSample, 0},
        {"bits 4", Head(16, 1, 4).tag("data").u32(6).bytes(k16).data(), WaveError::BadBitsPerSample, 4},
        {"bits 72", Head(16, 1, 72).tag("data").u32(6).bytes(k16).data(), WaveError::BadBytesPerSample, 72},
        {"bits 0xFFFF", Head(16, 1, 0xFFFF).tag("data").u32(6).bytes(k16).data(), WaveError::BadBitsPerSample, -1},
        {"sample rate 0", Head(16, 1, 16, 0).tag("data").u32(6).bytes(k16).data(), WaveError::BadSampleRate, 0},
        {"sample rate 0x80000000", Head(16, 1, 16, 0x80000000).tag("data").u32(6).bytes(k16).data(),
         WaveError::BadSampleRate, std::numeric_limits<std::int32_t>::min()},
        {"data size 0", Head(16, 1, 16).tag("data").u32(0).bytes(k16).data(), WaveError::NoFrames, 0},
        {"data shorter than one frame", Head(16, 2, 16).tag("data").u32(3).bytes({1, 2, 3}).data(), WaveError::NoFrames, 3},
        // A streamed file's size: the data runs to the end of the file.
        {"data size 0xFFFFFFFF", Head(16, 1, 16).tag("data").u32(0xFFFFFFFF).bytes(k16).data(), WaveError::None, 3, 6},
        {"data size 0xFFFFFFFF, odd byte at the end",
         Head(16, 1, 16).tag("data").u32(0xFFFFFFFF).bytes(k16).bytes({0x7F}).data(), WaveError::None, 3, 7},
        // The frame count follows the stated size; what the file lacks stays 0.0.
        {"data size larger than the file", Head(16, 1, 16).tag("data").u32(1000).bytes(k16).data(), WaveError::None,
         500, 1000, {-32768.0, 32767.0, -1.0, 0.0, 0.0}},
        {"odd chunk with its pad byte", Head(16, 1, 16).tag("odd ").u32(3).bytes({1, 2, 3, 0}).tag("data").u32(6).bytes(k16).data(),
         WaveError::None, 3, 6},
        {"odd chunk without its pad byte", Head(16, 1, 16).tag("odd ").u32(3).bytes({1, 2, 3}).tag("data").u32(6).bytes(k16).data(),
         WaveError::None, 3, 6},
        {"no data chunk", Head(16, 1, 16).tag("LIST").u32(4).tag("INFO").data(), WaveError::NoDataChunk, 0},
        {"\"DATA\" only", Head(16, 1, 16).tag("DATA").u32(6).bytes(k16).data(), WaveError::NoDataChunk, 0},
        {"chunk size past the end", Head(16, 1, 16).tag("LIST").u32(0x7FFFFFF0).tag("data").u32(6).bytes(k16).data(),
         WaveError::NoDataChunk, 0},
        {"empty file", Bytes{}, WaveError::EmptyFile, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RecordSnapshot before(view);
        const WaveLoadResult result = Load(row.bytes);
        EXPECT_EQ(result.error, row.error);
        if (row.error != WaveError::None) {
            EXPECT_EQ(result.value, row.value);
            EXPECT_EQ(RecordSnapshot(view).DifferenceFrom(before), "");
            continue;
        }
        EXPECT_EQ(view.m_nFrames, row.value);
        EXPECT_EQ(view.m_nDataBytes, row.dataBytes);
        EXPECT_EQ(test::LoadedRecordFault(view, row.bytes.size()), "");
        EXPECT_EQ(std::vector<double>(view.m_pLeft, view.m_pLeft + row.left.size()), row.left);
        EXPECT_EQ(view.m_nWinType, 3);
        EXPECT_EQ(view.m_nFftPos, 50);
        Paint();
    }
}

// An RF64 (or another magic) of 16-bit mono: a ds64 chunk of chunkSize bytes stating
// dataBytes, the data chunk's own size field, then the three samples of k16.
Bytes Rf64(const char (&magic)[5], std::uint32_t chunkSize, std::uint64_t dataBytes, std::uint32_t dataField)
{
    ByteWriter w;
    w.tag(magic).u32(0xFFFFFFFF).tag("WAVE").tag("ds64").u32(chunkSize);
    Bytes body = ByteWriter().u32(0x100).u32(0).u32(static_cast<std::uint32_t>(dataBytes)).u32(static_cast<std::uint32_t>(dataBytes >> 32)).u32(3).u32(0).u32(0).data();
    body.resize(chunkSize, 0);
    w.bytes(body);
    w.tag("fmt ").u32(16).u16(1).u16(1).u32(8000).u32(16000).u16(2).u16(16);
    w.tag("data").u32(dataField).bytes(k16);
    return w.data();
}

TEST(HostileRf64, TheDs64SizeIsTakenWhereItFitsTheDataChunkAndBelievedNoFurtherThanARiffsReach)
{
    constexpr std::uint32_t kNone = 0xFFFFFFFF;
    constexpr std::int64_t kFarthest = 6 + std::int64_t{0xFFFFFFFF};  // the file's 6 bytes, then a RIFF's reach
    struct Case {
        const char* name;
        Bytes bytes;
        std::int64_t dataBytes;
        WaveWarning warning;
    } cases[] = {
        {"as stated", Rf64("RF64", 28, 6, kNone), 6, WaveWarning::None},
        {"BW64", Rf64("BW64", 28, 6, kNone), 6, WaveWarning::None},
        {"a smaller size ends the data early", Rf64("RF64", 28, 4, kNone), 4, WaveWarning::None},
        {"no size yet: to the end", Rf64("RF64", 28, 0, kNone), 6, WaveWarning::None},
        {"cut", Rf64("RF64", 28, 600, kNone), 600, WaveWarning::DataShort},
        {"2^62 bytes", Rf64("RF64", 28, std::uint64_t{1} << 62, kNone), kFarthest, WaveWarning::DataShort},
        {"past 2^63: no size", Rf64("RF64", 28, std::uint64_t{1} << 63, kNone), 6, WaveWarning::None},
        {"a ds64 too short for the data size", Rf64("RF64", 12, 4, kNone), 6, WaveWarning::None},
        {"the data chunk's own size where they differ", Rf64("RF64", 28, 2, 4), 4, WaveWarning::None},
        {"the ds64's where its low half is the chunk's", Rf64("RF64", 28, (std::uint64_t{1} << 32) + 4, 4),
         (std::int64_t{1} << 32) + 4, WaveWarning::DataShort},
        {"a ds64 in a RIFF is no size", Rf64("RIFF", 28, 4, kNone), 6, WaveWarning::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFile file(c.bytes);
        WaveHeader header;
        const WaveLoadResult facts = WaveFileReader(file.get()).ReadFacts(header);
        ASSERT_TRUE(facts.ok());
        EXPECT_EQ(header.dataBytes, c.dataBytes);
        EXPECT_EQ(header.frames, c.dataBytes / 2);
        EXPECT_EQ(facts.warning, c.warning);
        if (c.warning == WaveWarning::DataShort) {
            EXPECT_EQ(facts.framesInFile, 3);
            EXPECT_EQ(facts.framesStated, c.dataBytes / 2);
        }
    }
}

// Memory limits read from files of the test's own: MemAvailable as given, no swap, no
// cgroup, no address-space limit.
struct FakeMemory {
    explicit FakeMemory(std::int64_t availableKiB)
    {
        test::WriteFileBytes(dir.file("meminfo"), ToBytes("MemTotal: 99999999 kB\nMemAvailable: " +
                                                          std::to_string(availableKiB) + " kB\nSwapFree: 0 kB\n"));
        sources.meminfo = dir.file("meminfo");
        sources.status = dir.file("none");
        sources.cgroup = dir.file("none");
        sources.mountinfo = dir.file("none");
        sources.addressSpaceLimit = [] { return std::optional<std::uint64_t>(); };
    }
    static Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }
    test::TempDir dir;
    MemorySources sources;
};

// 2^31 - 1 frames of 8-bit mono from a 48-byte file: 32 GiB of buffers. Where the limits
// allow them they come lazily from calloc and the reader touches only what it fills;
// where they do not, the load is refused before anything is allocated.
TEST_F(HostileWave, TwoGigaFramesLoadWhereTheyFitAndAreRefusedWhereNot)
{
    const Bytes bytes = Head(16, 1, 8).tag("data").u32(0x7FFFFFFF).bytes({0x00, 0x80, 0xFF, 0x81}).data();
    constexpr std::int64_t kNeed = 16 * std::int64_t{0x7FFFFFFF};

    const RecordSnapshot before(view);
    const FakeMemory small(1 << 20);  // 1 GiB
    MemoryFile refused(bytes);
    const WaveLoadResult r = view.LoadWave(refused.get(), small.sources);
    EXPECT_EQ(r.error, WaveError::NotEnoughMemory);
    EXPECT_EQ(r.value, kNeed);
    EXPECT_EQ(r.availableBytes, std::int64_t{1} << 30);
    EXPECT_EQ(r.limit, MemoryLimit::System);
    EXPECT_EQ(RecordSnapshot(view).DifferenceFrom(before), "");

    const FakeMemory ample(std::int64_t{1} << 40);
    MemoryFile f(bytes);
    const WaveLoadResult result = view.LoadWave(f.get(), ample.sources);
    if (!result) {
        EXPECT_EQ(result.error, WaveError::OutOfMemory);
        EXPECT_EQ(result.value, 0x7FFFFFFF);
        EXPECT_EQ(RecordSnapshot(view).DifferenceFrom(before), "");
        return;
    }
    EXPECT_EQ(view.m_nFrames, 0x7FFFFFFF);
    EXPECT_EQ(view.m_nDataBytes, 0x7FFFFFFF);
    EXPECT_EQ(test::LoadedRecordFault(view, bytes.size()), "");
    EXPECT_EQ(std::vector<double>(view.m_pLeft, view.m_pLeft + 5), (std::vector<double>{-128.0, 0.0, 127.0, 1.0, 0.0}));
    EXPECT_EQ(view.m_pLeft[0x7FFFFFFE], 0.0);
    // The frame at 50 % lies far beyond the data: all zeros, so all magnitudes 0.
    Paint();
    for (const double m : view.m_dSpectrum)
        EXPECT_EQ(m, 0.0);
}

// A file cut underneath once its header is read (a recorder or a sync tool rewriting it)
// is a failure of its own, never silence where the samples were; a file that was already
// short when it was opened still loads with its warning.
TEST_F(HostileWave, AFileCutWhileTheRecordLoadsIsAFailureNotSilence)
{
    const Bytes whole = test::ToneWave16(8000, 2, 200000, {{1000.0, 5000.0}});
    const std::int64_t dataStart = static_cast<std::int64_t>(whole.size()) - 4 * 200000;
    test::TempDir dir;
    const std::string path = dir.file("cut.wav");
    // Cut to the header alone, inside a frame, at a reader's block, and by one byte.
    for (const std::int64_t keep : {dataStart, dataStart + 4 * 1000 + 3, dataStart + (std::int64_t{1} << 16),
                                    static_cast<std::int64_t>(whole.size()) - 1}) {
        SCOPED_TRACE("cut to " + std::to_string(keep));
        test::WriteFileBytes(path, whole);
        FakeMemory memory(std::int64_t{1} << 30);
        // The budget is asked once the facts are read and before the samples are.
        memory.sources.addressSpaceLimit = [&] {
            EXPECT_EQ(::truncate(path.c_str(), keep), 0);
            return std::optional<std::uint64_t>();
        };
        const RecordSnapshot before(view);
        FILE* fp = std::fopen(path.c_str(), "rb");
        ASSERT_NE(fp, nullptr);
        const WaveLoadResult r = view.LoadWave(fp, memory.sources);
        std::fclose(fp);
        EXPECT_EQ(r.error, WaveError::ReadError);
        EXPECT_EQ(LoadReasonText(r, MessageLanguage::English), "the file changed while it was read");
        EXPECT_EQ(RecordSnapshot(view).DifferenceFrom(before), "");

        // Cut before the load: the frames it holds, the rest 0.0, and its warning.
        FakeMemory ample(std::int64_t{1} << 30);
        fp = std::fopen(path.c_str(), "rb");
        ASSERT_NE(fp, nullptr);
        const WaveLoadResult shortFile = view.LoadWave(fp, ample.sources);
        std::fclose(fp);
        ASSERT_TRUE(shortFile.ok());
        EXPECT_EQ(shortFile.warning, WaveWarning::DataShort);
        EXPECT_EQ(shortFile.framesInFile, (keep - dataStart) / 4);
    }
}

// Devices that read on for ever and cannot say how long they are: named by path they are
// refused before a byte is read; handed over as an open stream, the walk still ends.
TEST_F(HostileWave, EndlessDevicesAreRefused)
{
    for (const char* path : {"/dev/zero", "/dev/urandom"}) {
        SCOPED_TRACE(path);
        const RecordSnapshot before(view);
        const WaveLoadResult byPath = view.LoadWave(path);
        EXPECT_EQ(byPath.error, WaveError::NotRegularFile);
        EXPECT_EQ(byPath.value, S_IFCHR);
        FILE* fp = std::fopen(path, "rb");
        ASSERT_NE(fp, nullptr);
        const WaveLoadResult byStream = view.LoadWave(fp);
        std::fclose(fp);
        EXPECT_EQ(byStream.error, WaveError::NoDataChunk);
        EXPECT_EQ(RecordSnapshot(view).DifferenceFrom(before), "");
    }
}

// A valid file cut anywhere in its header loses the data chunk, its size, or only samples.
TEST_F(HostileWave, EveryPrefixOfAValidFileLoadsOrIsRefused)
{
    const Bytes list = ByteWriter().tag("LIST").u32(5).bytes({'I', 'N', 'F', 'O', 'x', 0}).data();  // odd, padded
    test::WaveSpec spec;
    spec.channels = 2;
    spec.bitsPerSample = 16;
    spec.sampleRate = 8000;
    spec.extraFormat = {0, 0};
    spec.chunksBeforeData = list;
    for (int i = 0; i < 600; ++i)
        spec.data.push_back(static_cast<unsigned char>(i * 7));
    const Bytes whole = test::MakeWave(spec);
    const std::size_t dataTag = whole.size() - spec.data.size() - 8;

    CSonalyxView full;
    {
        MemoryFile f(whole);
        ASSERT_TRUE(full.LoadWave(f.get()));
    }
    ASSERT_EQ(full.m_nFrames, 150);

    std::vector<std::size_t> cuts;
    for (std::size_t n = 0; n <= dataTag + 8; ++n)
        cuts.push_back(n);
    for (const std::size_t n : {dataTag + 9, dataTag + 10, dataTag + 11, dataTag + 12, dataTag + 301, whole.size() - 1})
        cuts.push_back(n);

    for (const std::size_t n : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(n));
        const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        const RecordSnapshot before(view);
        const WaveLoadResult result = Load(prefix);
        if (n == 0) {
            EXPECT_EQ(result.error, WaveError::EmptyFile);
        } else if (n < dataTag + 4) {
            EXPECT_EQ(result.error, WaveError::NoDataChunk);
        } else if (n < dataTag + 8) {
            // A cut size field: the padded walk wants the whole chunk head, the stated one reads 0.
            EXPECT_TRUE(result.error == WaveError::NoDataChunk || result.error == WaveError::NoFrames);
        } else {
            ASSERT_TRUE(result);
            EXPECT_EQ(view.m_nFrames, 150);
            EXPECT_EQ(test::LoadedRecordFault(view, prefix.size()), "");
            // Whole samples before the cut are as in the full file, the rest 0.0.
            const std::size_t samples = (n - dataTag - 8) / 2;
            for (std::size_t s = 0; s < 300; ++s) {
                const double* channel = s % 2 == 0 ? view.m_pLeft : view.m_pRight;
                const double* expected = s % 2 == 0 ? full.m_pLeft : full.m_pRight;
                ASSERT_EQ(channel[s / 2], s < samples ? expected[s / 2] : 0.0) << "sample " << s;
            }
            Paint();
            continue;
        }
        EXPECT_EQ(RecordSnapshot(view).DifferenceFrom(before), "");
    }
}

} // namespace

namespace {

// A long file cut near the block sizes a reader likes (2^16, 2^20 bytes) and mid-frame:
// every sample as a one-at-a-time reading gives it, the rest 0.0.
TEST(HostileWaveBlocks, CutsAcrossBlocksKeepEveryWholeSample)
{
    test::WaveSpec spec;
    spec.channels = 3;  // 9-byte frames never line up with a power of two
    spec.bitsPerSample = 24;
    spec.sampleRate = 48000;
    spec.data.resize(9 * 250000);
    for (std::size_t i = 0; i < spec.data.size(); ++i)
        spec.data[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    const Bytes whole = test::MakeWave(spec);
    const std::size_t dataStart = whole.size() - spec.data.size();

    std::vector<std::size_t> cuts = {whole.size()};
    const std::size_t kDeltas[] = {0, 1, 2, 4, 5};
    for (const std::size_t block : {std::size_t{1} << 16, std::size_t{1} << 20})
        for (const std::size_t n : {block, 2 * block})
            for (const std::size_t delta : kDeltas)
                cuts.push_back(dataStart + n + delta - 2);

    for (const std::size_t n : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(n));
        const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        CSonalyxView view;
        MemoryFile f(prefix);
        ASSERT_TRUE(view.LoadWave(f.get()));
        ASSERT_EQ(view.m_nFrames, 250000);
        EXPECT_EQ(test::ReferenceWaveReader(prefix).DifferenceFrom(view), "");
    }
}

} // namespace
