// Every input in fuzz/regression/ (the seed files and each input the fuzzer ever failed on)
// goes through the reader, its header-only reading and one paint's analysis, from the file
// and from memory alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/FileSourceCheck.h"
#include "support/RecordSnapshot.h"
#include "support/ReferenceWaveReader.h"
#include "support/WaveBuilder.h"
#include "view/SonalyxView.h"
#include "wave/WaveFileReader.h"

namespace {

std::vector<std::filesystem::path> RegressionInputs()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(SONALYX_FUZZ_REGRESSION_DIR))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
            files.push_back(entry.path());
    // Directory iteration has no defined order; sorting keeps runs and their traces comparable.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FuzzRegression, EveryInputLoadsOrIsRefusedAndPaints)
{
    const auto files = RegressionInputs();
    ASSERT_FALSE(files.empty()) << "no inputs in " << SONALYX_FUZZ_REGRESSION_DIR;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const test::Bytes bytes = test::ReadFileBytes(path.string());

        CSonalyxView fromFile;
        fromFile.m_nWinType = 4;
        const test::RecordSnapshot before(fromFile);
        const WaveLoadResult result = fromFile.LoadWave(path.c_str());

        // A stream over memory seeks and ends as the file does.
        CSonalyxView fromMemory;
        test::MemoryFile memory(bytes);
        const WaveLoadResult again = fromMemory.LoadWave(memory.get());
        EXPECT_EQ(again.error, result.error);
        EXPECT_EQ(again.value, result.value);

        WaveHeader header;
        EXPECT_EQ(test::HeaderFactsFault(WaveFileReader::ReadFacts(path.c_str(), header, WaveFileReader::Extent::Record), header, result, fromFile), "");

        EXPECT_EQ(test::FileSourceFault(bytes, result, fromFile), "");

        const test::ReferenceWaveReader reference(bytes);
        // An empty file has its own reason; like a file without a data chunk it has none to find.
        EXPECT_EQ(result.error == WaveError::NoDataChunk || result.error == WaveError::EmptyFile, !reference.FoundData());
        if (!result) {
            EXPECT_NE(result.error, WaveError::CannotOpen);
            EXPECT_EQ(test::RecordSnapshot(fromFile).DifferenceFrom(before), "");
            continue;
        }
        EXPECT_EQ(test::LoadedRecordFault(fromFile, bytes.size()), "");
        EXPECT_EQ(reference.DifferenceFrom(fromFile), "");
        EXPECT_EQ(reference.DifferenceFrom(fromMemory), "");
        const bool integerSamples = fromFile.m_nBytesPerSample != 4 && fromFile.m_nBytesPerSample != 8;
        for (int kind = 0; kind < 6; ++kind) {
            for (const int pos : {0, 20, 100}) {
                fromFile.MakeWindow(kind);
                fromFile.m_nFftPos = pos;
                fromFile.Fft(fromFile.m_pLeft, fromFile.m_dSpectrum);
                for (const double m : fromFile.m_dSpectrum)
                    ASSERT_TRUE(integerSamples ? std::isfinite(m) && m >= 0.0 : !(m < 0.0)) << m;
            }
        }
    }
}

} // namespace
