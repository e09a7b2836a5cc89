/*
 * Checks that reading a WAVE from disk as a FileSignalSource agrees with loading the same file
 * into a CSonalyxView and reading its record. Temporary files are filled with generated bytes, the
 * same frames are read from both sides, and facts, samples and refusals are compared. Frames
 * outside the signal must read as 0.0, while a read that fails must return an error and leave
 * zeros. The last tests cover what the two do not share: channels past the second, reads from
 * several threads, and files too long for the record.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/WaveBuilder.h"
#include "view/SonalyxView.h"
#include "source/FileSignalSource.h"
#include "wave/WaveFileReader.h"

namespace {

using test::ByteWriter;
using test::Bytes;

// Bytes that are no pattern: every layout decodes to values of its own.
Bytes NoiseBytes(std::size_t n, std::uint32_t seed)
{
    // The same n and seed give the same bytes on each run, so a failure can be repeated. The
    // unsigned state wraps modulo 2^32, and the top byte is used because the low bits of such a
    // generator repeat after short periods.
    Bytes b(n);
    for (auto& byte : b) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(seed >> 24);
    }
    return b;
}

std::vector<std::uint64_t> Bits(const std::vector<double>& v)
{
    std::vector<std::uint64_t> bits;
    for (double d : v)
        bits.push_back(std::bit_cast<std::uint64_t>(d));
    return bits;
}

// The 99.0 fill exposes frames that Read reports as done but never wrote, such as those outside
// the signal that should be 0.0. The check is EXPECT because gtest's ASSERT macros need a function
// returning void.
std::vector<double> ReadAll(const SignalSource& source, const ChannelChoice& channel, std::int64_t start, std::size_t count)
{
    std::vector<double> out(count, 99.0);
    EXPECT_EQ(source.Read(channel, start, count, out.data()), SourceError::None);
    return out;
}

// One file, loaded into a record and opened as a source.
struct LoadedAndOpened {
    // Nothing is asserted here, so a test must check loaded and file itself before using them.
    explicit LoadedAndOpened(const Bytes& bytes) : wav(bytes)
    {
        loaded = view.LoadWave(wav.path().c_str());
        file = FileSignalSource::Open(wav.path().c_str(), opened);
    }
    // Declared first, so the temporary file exists before the body uses its path and is destroyed
    // after the view and the source.
    test::TempFile wav;
    CSonalyxView view;
    WaveLoadResult loaded, opened;
    std::unique_ptr<FileSignalSource> file;
};

const ChannelChoice kLeft{ChannelChoice::Kind::Index, 0};
const ChannelChoice kRight{ChannelChoice::Kind::Index, 1};
const ChannelChoice kMid{ChannelChoice::Kind::Mid, 0};
const ChannelChoice kSide{ChannelChoice::Kind::Side, 0};

struct Layout {
    const char* name;
    std::uint16_t formatTag;
    std::uint16_t channels;
    std::uint16_t bits;
    std::uint16_t blockAlign;  // 0: channels * bits / 8
    std::size_t dataBytes;     // as written; the stated size may say more
    std::int64_t statedBytes;  // -1: the bytes written
};

TEST(FileSignalSource, GivesTheRecordsFactsAndSamplesForEveryLayout)
{
    // Sizes are chosen for their remainders too: 300002 bytes of 16-bit stereo are 75000 frames
    // and 2 bytes over, and 4003 bytes are 1000 frames and 3 bytes over where the header states
    // 2000 frames.
    const Layout layouts[] = {
        {"8-bit mono", 1, 1, 8, 0, 3001, -1},
        {"8-bit stereo", 1, 2, 8, 0, 4000, -1},
        {"16-bit mono over many reads", 1, 1, 16, 0, 300000, -1},
        {"16-bit stereo over many reads", 1, 2, 16, 0, 300002, -1},
        {"24-bit stereo", 1, 2, 24, 0, 6000, -1},
        {"24 bits in 32-bit containers", 1, 2, 24, 8, 8000, -1},
        {"32-bit integer", 1, 1, 32, 0, 4000, -1},
        {"32-bit float stereo", 3, 2, 32, 0, 8000, -1},
        {"64-bit float", 3, 1, 64, 0, 8000, -1},
        {"three 16-bit channels", 1, 3, 16, 0, 6006, -1},
        {"data cut inside a frame's second sample", 1, 2, 16, 0, 4003, 8000},
        {"data cut after a frame's first sample", 1, 2, 16, 0, 4002, 8000},
        {"16-bit stereo, a lone byte at the end", 1, 2, 16, 0, 4001, -1},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        test::WaveSpec spec;
        spec.formatTag = l.formatTag;
        spec.channels = l.channels;
        spec.bitsPerSample = l.bits;
        spec.data = NoiseBytes(l.dataBytes, static_cast<std::uint32_t>(l.dataBytes));
        spec.dataSizeOverride = l.statedBytes;
        Bytes file = test::MakeWave(spec);
        // Byte 32 is the low byte of the block align field in a 44-byte WAVE header. 24-bit stereo
        // would give 2 * 24 / 8 = 6; writing 8 puts each sample in a 4-byte container. One byte is
        // enough because the values used are below 256.
        if (l.blockAlign != 0)
            file[32] = static_cast<unsigned char>(l.blockAlign);
        test::TempFile wav(file);

        CSonalyxView view;
        ASSERT_TRUE(view.LoadWave(wav.path().c_str()));
        WaveLoadResult opened;
        const auto source = FileSignalSource::Open(wav.path().c_str(), opened);
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(opened);

        const RecordSignalSource record = view.RecordSource();
        const SignalFacts& f = source->Facts();
        EXPECT_EQ(f.frames, view.m_nFrames);
        EXPECT_EQ(f.frames, record.Facts().frames);
        EXPECT_EQ(f.sampleRateHz, record.Facts().sampleRateHz);
        EXPECT_EQ(f.channels, record.Facts().channels);
        EXPECT_EQ(f.bitsPerSample, record.Facts().bitsPerSample);
        EXPECT_EQ(f.isFloat, record.Facts().isFloat);
        // Format tag 3 is IEEE float in a WAVE; the other rows use 1, integer PCM.
        EXPECT_EQ(f.isFloat, l.formatTag == 3);

        std::vector<ChannelChoice> choices{kLeft, kMid, kSide};
        // Naming the right channel of a mono record is an error, tested further down, so it is
        // compared only where it exists. Mid and side are compared for mono as well.
        if (l.channels >= 2)
            choices.push_back(kRight);
        const auto frames = static_cast<std::size_t>(f.frames);
        for (const ChannelChoice& c : choices) {
            // Beyond both ends too, and in small odd pieces that cross every boundary.
            EXPECT_EQ(Bits(ReadAll(*source, c, -5, frames + 10)), Bits(ReadAll(record, c, -5, frames + 10)));
            // With 1000 frames the pieces start at -3 and 994: the first covers frames -3 to 3,
            // the second 994 to 1000, one past the last. The step of 997 is prime, so starts drift
            // against power-of-two block sizes.
            for (std::int64_t at = -3; at < f.frames + 3; at += 997)
                EXPECT_EQ(Bits(ReadAll(*source, c, at, 7)), Bits(ReadAll(record, c, at, 7))) << "at " << at;
        }
        // The whole signal is the loaded record's, sample for sample.
        const std::vector<double> left = ReadAll(*source, kLeft, 0, frames);
        // Compares with the view's buffer itself, so this check does not depend on the record
        // source's Read.
        EXPECT_EQ(Bits(left), Bits(std::vector<double>(view.m_pLeft, view.m_pLeft + frames)));
    }
}

TEST(FileSignalSource, RefusesWhatALoadRefusesWithTheSameResult)
{
    test::WaveSpec noFrames;
    // One byte is less than a 16-bit mono frame, so the data holds no whole frame.
    noFrames.data = Bytes(1, 0);
    test::WaveSpec noChannels;
    noChannels.channels = 0;
    noChannels.data = Bytes(8, 0);
    test::TempDir dir;
    const std::vector<std::pair<std::string, Bytes>> files{
        {"no frames", test::MakeWave(noFrames)},
        {"no channels", test::MakeWave(noChannels)},
        {"no data chunk", ByteWriter().tag("RIFF").u32(20).tag("WAVE").tag("fmt ").u32(16).data()},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        test::TempFile wav(bytes);
        CSonalyxView view;
        const WaveLoadResult loaded = view.LoadWave(wav.path().c_str());
        WaveLoadResult opened;
        EXPECT_EQ(FileSignalSource::Open(wav.path().c_str(), opened), nullptr);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(opened.error, loaded.error);
        EXPECT_EQ(opened.value, loaded.value);
    }
    WaveLoadResult missing;
    EXPECT_EQ(FileSignalSource::Open(dir.file("absent.wav").c_str(), missing), nullptr);
    EXPECT_EQ(missing.error, WaveError::CannotOpen);
    EXPECT_EQ(missing.osError, ENOENT);
    WaveLoadResult directory;
    EXPECT_EQ(FileSignalSource::Open(dir.path().c_str(), directory), nullptr);
    // On Linux, fopen can open a directory for reading, so this case needs its own error rather
    // than the one for a failed open.
    EXPECT_EQ(directory.error, WaveError::IsDirectory);
}

TEST(FileSignalSource, AFailedReadIsAnErrorWithItsReason)
{
    test::WaveSpec spec;
    spec.data = NoiseBytes(2000, 7);
    test::TempFile wav(test::MakeWave(spec));
    FILE* fp = std::fopen(wav.path().c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    WaveLoadResult opened;
    // Adopt takes a stream that is already open, which leaves the test fp to reach the descriptor
    // beneath the source.
    const auto source = FileSignalSource::Adopt(fp, opened);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->OsError(), 0);

    // The descriptor now writes only: every read of it fails.
    const int writeOnly = open(wav.path().c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writeOnly, 0);
    // dup2 puts the write-only file under the same descriptor number, so the source carries on
    // unaware and its next read fails with EBADF. Closing writeOnly afterwards drops only the
    // spare descriptor.
    ASSERT_GE(dup2(writeOnly, fileno(fp)), 0);
    close(writeOnly);
    std::vector<double> out(10, 5.0);
    EXPECT_EQ(source->Read(kLeft, 0, out.size(), out.data()), SourceError::ReadError);
    EXPECT_EQ(source->OsError(), EBADF);
    // The 5.0 values are gone: a failed read clears the output rather than leaving old samples in
    // it.
    EXPECT_EQ(out, std::vector<double>(10, 0.0));
    // Outside the signal nothing is read, so nothing fails.
    EXPECT_EQ(source->Read(kLeft, 5000, out.size(), out.data()), SourceError::None);
}

TEST(FileSignalSource, AFileCutAfterItWasOpenedIsAnErrorNotSilence)
{
    test::WaveSpec spec;
    spec.data = NoiseBytes(20000, 9);  // 10,000 frames
    test::TempFile wav(test::MakeWave(spec));
    WaveLoadResult opened;
    const auto source = FileSignalSource::Open(wav.path().c_str(), opened);
    ASSERT_NE(source, nullptr);
    // Keeps the 44-byte header and 4000 of the 10,000 frames, while the open source still has the
    // facts from before the cut.
    ASSERT_EQ(truncate(wav.path().c_str(), 44 + 2 * 4000), 0);

    std::vector<double> out(3000, 5.0);
    // What the file still holds reads as it did; a read into what was cut is refused.
    EXPECT_EQ(source->Read(kLeft, 0, out.size(), out.data()), SourceError::None);
    // Frames 3000 to 5999 straddle the cut at 4000. The first 1000 are still in the file, yet the
    // whole read is refused and the output is all zeros, so no partial result passes for signal.
    EXPECT_EQ(source->Read(kLeft, 3000, out.size(), out.data()), SourceError::ReadError);
    // Reaching the end of a file sets no errno, so the reason is the source's own constant.
    EXPECT_EQ(source->OsError(), kFileChangedError);
    EXPECT_EQ(out, std::vector<double>(out.size(), 0.0));
}

TEST(SignalSources, AChannelTheSourceDoesNotHoldIsAnError)
{
    test::WaveSpec spec;
    spec.channels = 3;
    spec.data = NoiseBytes(600, 3);
    LoadedAndOpened both(test::MakeWave(spec));
    ASSERT_TRUE(both.loaded);
    ASSERT_NE(both.file, nullptr);
    const auto& file = both.file;
    CSonalyxView& view = both.view;
    const RecordSignalSource record = view.RecordSource();
    double out[4] = {};
    // The file holds its third channel; the record keeps only the first two.
    EXPECT_EQ(file->Read({ChannelChoice::Kind::Index, 2}, 0, 4, out), SourceError::None);
    // The array started as zeros, so a nonzero value shows that the third channel was really read.
    EXPECT_NE(out[0], 0.0);
    EXPECT_EQ(record.Read({ChannelChoice::Kind::Index, 2}, 0, 4, out), SourceError::NoSuchChannel);
    // The indices just outside the valid 0 to 2.
    for (const int index : {-1, 3})
        EXPECT_EQ(file->Read({ChannelChoice::Kind::Index, index}, 0, 4, out), SourceError::NoSuchChannel) << index;
    EXPECT_EQ(record.Read({ChannelChoice::Kind::Index, -1}, 0, 4, out), SourceError::NoSuchChannel);

    // A mono record has no right channel to name, but mixes with its 0.0.
    test::WaveSpec mono;
    mono.data = test::Pcm16({100, -300, 7});
    test::TempFile monoWav(test::MakeWave(mono));
    ASSERT_TRUE(view.LoadWave(monoWav.path().c_str()));
    // A new source is taken after the second load; the one made from the three-channel record is
    // not read again.
    const RecordSignalSource monoRecord = view.RecordSource();
    EXPECT_EQ(monoRecord.Read(kRight, 0, 3, out), SourceError::NoSuchChannel);
    // Mid is (left + right) / 2 with right at 0.0, so 100, -300 and 7 give 50, -150 and 3.5. Side,
    // (left - right) / 2, gives the same.
    EXPECT_EQ(ReadAll(monoRecord, kMid, 0, 3), (std::vector<double>{50.0, -150.0, 3.5}));
    EXPECT_EQ(ReadAll(monoRecord, kSide, 0, 3), (std::vector<double>{50.0, -150.0, 3.5}));

    // Before a load the record has no buffers: zeros for every frame it states.
    const CSonalyxView empty;
    EXPECT_EQ(ReadAll(empty.RecordSource(), kLeft, 10, 3), (std::vector<double>{0.0, 0.0, 0.0}));
}

TEST(FileSignalSource, ReadsFromSeveralThreadsAtOnce)
{
    test::WaveSpec spec;
    spec.channels = 2;
    spec.data = NoiseBytes(400000, 11);
    LoadedAndOpened both(test::MakeWave(spec));
    ASSERT_TRUE(both.loaded);
    ASSERT_NE(both.file, nullptr);
    const auto& source = both.file;
    const RecordSignalSource record = both.view.RecordSource();

    // One counter per thread: each writes only its own element, so no lock is needed, and the
    // counts are read after the joins.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Thread t starts at frame t * 331 and steps by 2648, so the threads interleave across
            // the file: thread 0 reads 0 to 299, thread 1 reads 331 to 630. All of them share the
            // one source.
            for (std::int64_t at = t * 331; at < source->Facts().frames; at += 8 * 331) {
                std::vector<double> got(300), want(300);
                const ChannelChoice c = t % 2 == 0 ? kMid : kRight;
                // The returned error is not checked here; a failed read would leave zeros, which
                // show up as a mismatch against the record's noise.
                source->Read(c, at, got.size(), got.data());
                record.Read(c, at, want.size(), want.data());
                mismatches[static_cast<std::size_t>(t)] += got != want ? 1 : 0;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

TEST(FileSignalSource, AFileBeyondTheRecordsSizeGivesEveryFrame)
{
    // 8-bit mono, the streamed size running the data 8000 bytes past the record's 2^31 - 1.
    ByteWriter head;
    head.tag("RIFF").u32(0xFFFFFFFF).tag("WAVE").tag("fmt ").u32(16);
    // Both size fields hold the 32-bit maximum, as when a writer streams without knowing the
    // length, so the frame count has to come from the file's real size.
    head.u16(1).u16(1).u32(8000).u32(8000).u16(1).u16(8).tag("data").u32(0xFFFFFFFF);
    test::TempDir dir;
    const std::string path = dir.file("long.wav");
    // The shift is done in 64 bits because 2^31 does not fit an int. At one byte a frame this is
    // 2147491648 frames.
    constexpr std::int64_t kFrames = (std::int64_t{1} << 31) + 8000;
    // A sparse file reads as zeros past the header without taking 2 GiB of disk.
    test::WriteSparseFile(path, head.data(), 44 + kFrames);
    WaveHeader header;
    const WaveLoadResult facts = WaveFileReader::ReadFacts(path.c_str(), header);
    EXPECT_EQ(facts.warning, WaveWarning::None);
    EXPECT_EQ(header.frames, kFrames);
    WaveLoadResult opened;
    const auto source = FileSignalSource::Open(path.c_str(), opened);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(opened.warning, WaveWarning::None);
    EXPECT_EQ(source->Facts().frames, kFrames);
    // The last frames are the file's (a zero byte: -128); past them nothing.
    EXPECT_EQ(ReadAll(*source, kLeft, kFrames - 2, 3), (std::vector<double>{-128.0, -128.0, 0.0}));
    // The record's load keeps what its 32-bit size holds, and says so.
    WaveHeader record;
    const WaveLoadResult cut = WaveFileReader::ReadFacts(path.c_str(), record, WaveFileReader::Extent::Record);
    EXPECT_EQ(cut.warning, WaveWarning::DataCut);
    // The result still reports the whole data size although the record's frames stop at 2^31 - 1,
    // so a caller can tell how much was left out.
    EXPECT_EQ(cut.dataBytesInFile, kFrames);
    EXPECT_EQ(record.frames, 2147483647);
}

} // namespace
