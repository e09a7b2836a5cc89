#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "analysis/DistortionMeasurement.h"
#include "analysis/GrantedCores.h"
#include "analysis/OnCores.h"
#include "analysis/SpanTones.h"
#include "analysis/SpectrogramColumns.h"
#include "analysis/WaveformColumns.h"
#include "analysis/WelchAverage.h"
#include "analysis/WindowTable.h"

namespace {

// A part that throws (a std::bad_alloc under a memory limit) reaches the caller once
// every other part has run, and no thread is left running: before, it ended the process.
TEST(OnCores, AThrowingPartReachesTheCallerAfterTheOthers)
{
    for (const int failing : {0, 5}) {
        SCOPED_TRACE(failing);
        std::atomic<int> ran{0};
        EXPECT_THROW(analysis::RunOnCores(8,
                                          [&](int part) {
                                              if (part == failing)
                                                  throw std::bad_alloc();
                                              ++ran;
                                          }),
                     std::bad_alloc);
        EXPECT_EQ(ran.load(), 7);
    }
}

TEST(OnCores, PartsTakenAsCoresComeFreeEachRunOnce)
{
    std::vector<std::atomic<int>> runs(1000);
    analysis::RunPartsOnCores(1000, [&](int part) { ++runs[static_cast<std::size_t>(part)]; });
    for (const std::atomic<int>& count : runs)
        ASSERT_EQ(count.load(), 1);
}

// What runs at once shares one budget: pools started inside the parts of another get
// the cores it leaves (none), so the threads at work never outnumber the granted cores.
TEST(OnCores, PoolsInsidePoolsKeepToTheGrantedCores)
{
    std::atomic<int> atWork{0};
    std::atomic<int> most{0};
    const auto busy = [&] {
        const int now = ++atWork;
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        --atWork;
    };
    const int cores = analysis::GrantedCores();
    analysis::RunPartsOnCores(2 * cores, [&](int) { analysis::RunPartsOnCores(8, [&](int) { busy(); }); });
    EXPECT_LE(most.load(), cores);
    EXPECT_GE(analysis::ThreadBudget::PeakWorkers(), 1);
    EXPECT_LE(analysis::ThreadBudget::PeakWorkers(), cores);
    // Every helper went back: the next pool gets the cores again.
    EXPECT_EQ(analysis::ThreadBudget::Take(1 << 20), cores - 1);
    analysis::ThreadBudget::Give(cores - 1);
}

TEST(OnCores, AnExceptionOfAPartBecomesAnErrorValue)
{
    struct Row {
        int throwing;
        analysis::WorkError error;
    };
    for (const Row r : {Row{0, analysis::WorkError::OutOfMemory}, Row{1, analysis::WorkError::Failed}}) {
        analysis::FirstFailure failure;
        const analysis::WorkFailure f = analysis::RunPartsToValue(6, failure, [&](int part) {
            if (part == 3)
                r.throwing == 0 ? throw std::bad_alloc() : throw std::runtime_error("a fault");
        });
        EXPECT_EQ(f.error, r.error);
    }
}

// A source that fails in a way no error value of its own says: before, the spectrogram's
// and the waveform's helper threads let it end the process (std::terminate).
class ThrowingSource : public SignalSource {
public:
    // Reads of onlyCount samples throw past sample 40000 (0: reads of any size).
    explicit ThrowingSource(std::size_t onlyCount = 0) : m_onlyCount(onlyCount) {}
    const SignalFacts& Facts() const override { return m_facts; }
    SourceError Read(const ChannelChoice&, std::int64_t start, std::size_t count, double* out) const override
    {
        if (start > 40000 && (m_onlyCount == 0 || count == m_onlyCount))
            throw std::runtime_error("a fault of the source");
        for (std::size_t i = 0; i < count; ++i)
            out[i] = 9000.0 * std::sin(0.3 * static_cast<double>(start + static_cast<std::int64_t>(i)));
        return SourceError::None;
    }

private:
    std::size_t m_onlyCount;
    SignalFacts m_facts{100000, 8000.0, 1, 16, false};
};

TEST(OnCores, AWorkerThatThrowsEndsInAnErrorValue)
{
    const ThrowingSource source;
    analysis::SpectrogramRequest s;
    s.fftLength = 256;
    s.columns = 64;
    s.toFrame = 100000;
    s.threads = 4;
    EXPECT_EQ(analysis::ComputeSpectrogram(source, s).error, analysis::SpectrogramError::Failed);

    const analysis::WaveformResult w = analysis::ComputeWaveformColumns(source, ChannelChoice{}, 0, 100000, 64);
    EXPECT_TRUE(w.cancelled);
    EXPECT_EQ(w.failure, analysis::WorkError::Failed);

    analysis::AverageRequest a;
    a.count = 100000;
    a.window = analysis::MakeWindowTable(1, 1024);
    a.hop = 512;
    a.threads = 4;
    for (const analysis::AverageKind kind : {analysis::AverageKind::Mean, analysis::AverageKind::Median}) {
        a.average = kind;
        EXPECT_EQ(analysis::AverageSpectrum(source, a).error, analysis::AverageError::Failed);
    }

    analysis::SpanTonesRequest t;
    t.count = 100000;
    t.window = analysis::MakeWindowTable(1, 1024);
    EXPECT_EQ(analysis::TonesOverSpan(source, t).failure, analysis::WorkError::Failed);

    // The fit's blocks of 1024 samples, read by the workers, fail; the fundamental's frame does not.
    const ThrowingSource blocks(1024);
    analysis::DistortionRequest d;
    d.count = 100000;
    EXPECT_EQ(analysis::MeasureDistortion(blocks, d).error, analysis::DistortionError::Failed);
}

} // namespace
