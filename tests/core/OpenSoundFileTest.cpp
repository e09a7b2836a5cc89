// The one way into a sound file: the window's record and the command line's source of the
// same file hold the same samples and say the same of it; a refusal is a value.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "source/OpenSoundFile.h"
#include "support/SoundFixtures.h"
#include "support/WaveBuilder.h"
#include "wave/SampleBuffers.h"

namespace {

// How the window opens a file; sonalyx-cli opens it with the defaults.
SoundFileOptions IntoRecord()
{
    SoundFileOptions options;
    options.intoRecord = true;
    return options;
}

std::vector<double> ChannelOf(const SignalSource& source, int channel)
{
    std::vector<double> samples(static_cast<std::size_t>(source.Facts().frames));
    EXPECT_EQ(source.Read(ChannelChoice{ChannelChoice::Kind::Index, channel}, 0, samples.size(), samples.data()),
              SourceError::None);
    return samples;
}

TEST(OpenSoundFile, TheRecordAndTheSourceOfAFileHoldTheSameSamples)
{
    test::TempDir dir;
    const std::string stereo = dir.file("stereo.wav");
    const std::string four = dir.file("four.wav");
    const std::string flac = dir.file("four.flac");
    test::WriteBytes(stereo, test::ToneWave(16, 2, 5000));
    test::WriteBytes(four, test::ToneWave(24, 4, 5000));
    ASSERT_TRUE(test::Ffmpeg(four, {"-c:a", "flac"}, flac));
    struct Row {
        const std::string& path;
        bool decoded;
    };
    for (const Row& row : {Row{stereo, false}, Row{four, false}, Row{flac, true}}) {
        const OpenedSoundFile record = OpenSoundFile(row.path.c_str(), IntoRecord());
        const OpenedSoundFile source = OpenSoundFile(row.path.c_str());
        ASSERT_TRUE(record.result) << row.path;
        ASSERT_TRUE(source.result) << row.path;
        EXPECT_FALSE(record.result.readInPlace);
        ASSERT_NE(record.record, nullptr);
        EXPECT_EQ(record.inPlace, nullptr);
        ASSERT_NE(source.inPlace, nullptr);
        EXPECT_EQ(source.record, nullptr);
        EXPECT_EQ(record.header.frames, source.header.frames);
        EXPECT_EQ(record.header.channels, source.header.channels);
        EXPECT_EQ(record.header.bitsPerSample, source.header.bitsPerSample);
        EXPECT_EQ(record.decodedFormat, source.decodedFormat);
        EXPECT_EQ(source.decodedFormat.empty(), !row.decoded) << row.path;
        const auto frames = static_cast<std::size_t>(record.header.frames);
        const std::vector<double> left(record.record->Left(), record.record->Left() + frames);
        const std::vector<double> right(record.record->Right(), record.record->Right() + frames);
        EXPECT_EQ(left, ChannelOf(*source.inPlace, 0)) << row.path;
        EXPECT_EQ(right, ChannelOf(*source.inPlace, 1)) << row.path;
        // A decoded file keeps its channels beyond the record's two beside it.
        EXPECT_EQ(record.decoded != nullptr, row.decoded && record.header.channels > 2) << row.path;
        if (record.decoded != nullptr) {
            EXPECT_EQ(ChannelOf(*record.decoded, 3), ChannelOf(*source.inPlace, 3));
        }
    }
    // The WAVE and the FLAC of the same sound: the same samples however they are read.
    EXPECT_EQ(ChannelOf(*OpenSoundFile(four.c_str()).inPlace, 2), ChannelOf(*OpenSoundFile(flac.c_str()).inPlace, 2));
}

TEST(OpenSoundFile, ARefusalIsTheSameValueEitherWayAndHoldsNoSamples)
{
    test::TempDir dir;
    const std::string text = dir.file("notes.wav");
    test::WriteBytes(text, test::Bytes{'n', 'o', ' ', 's', 'o', 'u', 'n', 'd', '\n'});
    for (const std::string& path : {dir.file("absent.wav"), text, dir.path()}) {
        const OpenedSoundFile record = OpenSoundFile(path.c_str(), IntoRecord());
        const OpenedSoundFile source = OpenSoundFile(path.c_str());
        EXPECT_FALSE(record.result) << path;
        EXPECT_EQ(record.result.error, source.result.error) << path;
        EXPECT_EQ(record.result.osError, source.result.osError) << path;
        EXPECT_EQ(record.record, nullptr);
        EXPECT_EQ(record.inPlace, nullptr);
        EXPECT_EQ(source.inPlace, nullptr);
    }
}

} // namespace
