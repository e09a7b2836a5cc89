// The average over a span read through a signal source: the same numbers on any number
// of threads, its progress, its stop, and the failures of its source.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <string>
#include <thread>
#include <vector>

#include "analysis/RealFft.h"
#include "source/RecordSignalSource.h"
#include "analysis/WelchAverage.h"
#include "analysis/WindowTable.h"
#include "support/UniformNoise.h"

namespace {

using analysis::AverageError;
using analysis::AverageKind;

std::vector<double> Noise(std::size_t n, std::uint32_t seed) { return test::UniformNoise(n, seed); }

// A mono record: its right buffer holds zeros.
struct MonoRecord {
    explicit MonoRecord(std::vector<double> samples)
        : left(std::move(samples)), right(left.size(), 0.0), source(left.data(), right.data(), Facts())
    {
    }
    SignalFacts Facts() const;
    std::vector<double> left;
    std::vector<double> right;
    RecordSignalSource source;
};

SignalFacts MonoFacts(std::int64_t frames)
{
    SignalFacts f;
    f.frames = frames;
    f.sampleRateHz = 48000.0;
    f.channels = 1;
    f.bitsPerSample = 16;
    return f;
}

SignalFacts MonoRecord::Facts() const { return MonoFacts(static_cast<std::int64_t>(left.size())); }

analysis::AverageRequest Request(std::int64_t count, int length, AverageKind kind, int threads)
{
    analysis::AverageRequest r;
    r.count = count;
    r.window = analysis::MakeWindowTable(1, length);
    r.hop = analysis::OverlapHop(length, 0.5);
    r.average = kind;
    r.threads = threads;
    return r;
}

// The power of each one-sided bin by the definition of the transform.
std::vector<double> DirectPower(const std::vector<double>& x)
{
    const std::size_t n = x.size();
    std::vector<double> power(n / 2 + 1);
    for (std::size_t k = 0; k < power.size(); ++k) {
        std::complex<double> sum;
        for (std::size_t i = 0; i < n; ++i)
            sum += x[i] * std::polar(1.0, -2.0 * std::acos(-1.0) * static_cast<double>(k * i % n) / static_cast<double>(n));
        power[k] = std::norm(sum);
    }
    return power;
}

TEST(RealFft, PowerIsTheTransformsAtEveryLengthKind)
{
    for (const int n : {16, 17, 250, 256, 1000, 1021}) {
        SCOPED_TRACE(n);
        const std::vector<double> x = Noise(static_cast<std::size_t>(n), static_cast<std::uint32_t>(n));
        analysis::RealFft fft(n);
        ASSERT_EQ(fft.Bins(), n / 2 + 1);
        std::vector<double> power(static_cast<std::size_t>(fft.Bins()));
        fft.Power(x.data(), power.data());
        const std::vector<double> direct = DirectPower(x);
        for (std::size_t k = 0; k < power.size(); ++k)
            EXPECT_NEAR(power[k], direct[k], 1e-9 * (1.0 + direct[k])) << k;
        std::vector<double> magnitude(power.size());
        fft.Magnitude(x.data(), magnitude.data());
        EXPECT_DOUBLE_EQ(magnitude[3], std::sqrt(power[3]));
    }
}

// Plans are made under a lock: many threads asking for many lengths at once get the
// same numbers as one thread.
TEST(RealFft, ThreadsMakeAndRunTransformsAtOnce)
{
    const std::vector<double> x = Noise(4096, 7);
    std::vector<std::vector<double>> results(16);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            const int n = 1024 + static_cast<int>(t % 4) * 1000;
            analysis::RealFft fft(n);
            results[t].resize(static_cast<std::size_t>(fft.Bins()));
            fft.Power(x.data(), results[t].data());
        });
    for (std::thread& t : threads)
        t.join();
    for (std::size_t t = 4; t < results.size(); ++t)
        EXPECT_EQ(results[t], results[t % 4]) << t;
}

TEST(WelchAverage, TheSameNumbersOnOneThreadOrMany)
{
    const MonoRecord record(Noise(200000, 3));
    const SignalSource& source = record.source;
    for (const AverageKind kind : {AverageKind::Mean, AverageKind::Median, AverageKind::Max}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const analysis::AveragedSpectrum one = analysis::AverageSpectrum(source, Request(200000, 1000, kind, 1));
        const analysis::AveragedSpectrum many = analysis::AverageSpectrum(source, Request(200000, 1000, kind, 7));
        ASSERT_EQ(one.error, AverageError::None);
        ASSERT_EQ(many.error, AverageError::None);
        EXPECT_EQ(one.frames, 399);
        ASSERT_EQ(one.power.size(), 501u);
        for (std::size_t k = 0; k < one.power.size(); ++k) {
            EXPECT_NEAR(many.power[k], one.power[k], 1e-12 * one.power[k]) << k;
            EXPECT_NEAR(many.density[k], one.density[k], 1e-12 * one.density[k]) << k;
        }
    }
}

// Fixed blocks of frames whose sums are added in block order, however many threads take
// them: the very same doubles on 1 thread or many, short frames and long.
TEST(WelchAverage, TheSameDigitsOnAnyNumberOfThreads)
{
    const MonoRecord record(Noise(1 << 21, 8));
    for (const int length : {1000, 1 << 18})
        for (const AverageKind kind : {AverageKind::Mean, AverageKind::Median, AverageKind::Max}) {
            SCOPED_TRACE(std::to_string(length) + " " + std::to_string(static_cast<int>(kind)));
            const analysis::AveragedSpectrum one = analysis::AverageSpectrum(record.source, Request(1 << 21, length, kind, 1));
            ASSERT_EQ(one.error, AverageError::None);
            for (const int threads : {2, 3, 7}) {
                const analysis::AveragedSpectrum many = analysis::AverageSpectrum(record.source, Request(1 << 21, length, kind, threads));
                ASSERT_EQ(many.error, AverageError::None);
                EXPECT_EQ(many.power, one.power) << threads;
                EXPECT_EQ(many.density, one.density) << threads;
            }
        }
}

// Long frames are read and windowed a chunk at a time, on huge pages, and their sums
// are added up in bands of bins: a sine on a bin still reads A^2 / 2 there and nothing
// far from it, on one thread or many, at a power of two and an odd length.
TEST(WelchAverage, LongFramesReadByChunksKeepTheSineOnItsBin)
{
    for (const int length : {1 << 18, 300001}) {
        SCOPED_TRACE(length);
        const int bin = 1000;
        const std::size_t count = 3 * static_cast<std::size_t>(length) + 12345;
        std::vector<double> x(count);
        for (std::size_t i = 0; i < count; ++i)
            x[i] = 0.5 * std::sin(2.0 * std::acos(-1.0) * bin * static_cast<double>(i) / length + 0.3);
        const MonoRecord record(std::move(x));
        for (const AverageKind kind : {AverageKind::Mean, AverageKind::Max}) {
            const analysis::AveragedSpectrum one = analysis::AverageSpectrum(record.source, Request(static_cast<std::int64_t>(count), length, kind, 1));
            const analysis::AveragedSpectrum many = analysis::AverageSpectrum(record.source, Request(static_cast<std::int64_t>(count), length, kind, 5));
            ASSERT_EQ(one.error, AverageError::None);
            ASSERT_EQ(many.error, AverageError::None);
            EXPECT_EQ(one.frames, 5);
            EXPECT_NEAR(one.power[bin], 0.125, 1e-9);
            EXPECT_LT(one.power[3 * bin], 1e-20);
            EXPECT_LT(one.power[static_cast<std::size_t>(length / 2)], 1e-20);
            for (std::size_t k = 0; k < one.power.size(); k += 4099)
                ASSERT_NEAR(many.power[k], one.power[k], 1e-12 * one.power[k]) << k;
        }
    }
}

// The median of powers over a band of bins at a time: a band narrower than the bins
// takes several passes, with the same result.
TEST(WelchAverage, MedianInBandsIsTheMedianInOnePass)
{
    const MonoRecord record(Noise(1 << 20, 11));
    const SignalSource& source = record.source;
    analysis::AverageRequest request = Request(1 << 20, 65536, AverageKind::Median, 4);
    const analysis::AveragedSpectrum once = analysis::AverageSpectrum(source, request);
    request.medianBandBytes = 31 * sizeof(float) * 5000;  // 5000 bins a pass: 7 passes
    analysis::AverageProgress progress;
    const analysis::AveragedSpectrum banded = analysis::AverageSpectrum(source, request, &progress);
    const analysis::AveragedSpectrum max = analysis::AverageSpectrum(source, Request(1 << 20, 65536, AverageKind::Max, 4));
    ASSERT_EQ(banded.error, AverageError::None);
    EXPECT_EQ(banded.frames, 31);
    EXPECT_EQ(progress.total.load(), 7 * 31);
    EXPECT_EQ(progress.done.load(), progress.total.load());
    EXPECT_EQ(banded.power, once.power);
    for (std::size_t k = 0; k < banded.power.size(); k += 97)
        EXPECT_LT(banded.power[k] * analysis::MedianBias(31), max.power[k]) << k;
}

// The median as a reader computes it from the frames' double powers: every frame's
// transform kept, each bin's values sorted.
std::vector<double> MedianOfPowers(const std::vector<double>& x, int length, int hop)
{
    const std::vector<double> w = analysis::MakeWindowTable(1, length);
    const std::int64_t frames = analysis::AverageFrameCount(static_cast<std::int64_t>(x.size()), length, hop);
    analysis::RealFft fft(length);
    std::vector<std::vector<double>> byBin(static_cast<std::size_t>(fft.Bins()));
    std::vector<double> frame(static_cast<std::size_t>(length)), power(byBin.size());
    for (std::int64_t f = 0; f < frames; ++f) {
        for (int i = 0; i < length; ++i)
            frame[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(f * hop + i)] * w[static_cast<std::size_t>(i)];
        fft.Power(frame.data(), power.data());
        for (std::size_t k = 0; k < byBin.size(); ++k)
            byBin[k].push_back(power[k]);
    }
    std::vector<double> median;
    for (std::vector<double>& v : byBin) {
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        median.push_back(n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0);
    }
    return median;
}

// The powers are held as floats: the median is the doubles' median to a float's step,
// 2^-24 of itself (2.6e-7 dB), over many frames (the bounded selection) and few, with an
// odd and an even count, over noise, a tone, and frames of digital silence that tie.
TEST(WelchAverage, TheMedianOfFloatPowersIsTheMedianOfTheDoubles)
{
    struct Case {
        const char* name;
        std::vector<double> x;
        int length;
        double tolerance = 6.1e-8;
    };
    std::vector<double> tiny = Noise(300000, 6);
    for (double& v : tiny)
        v *= 1e-30;  // powers below a float's least normal: held as doubles, to their last digits
    std::vector<double> tone = Noise(300000, 5);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] += 20000.0 * std::sin(0.05 * static_cast<double>(i));
    std::vector<double> silent = Noise(300000, 9);
    std::fill(silent.begin(), silent.begin() + 140000, 0.0);  // nearly half the frames
    const Case cases[] = {
        {"noise, 2343 frames", Noise(300000, 3), 256},
        {"noise, 2342 frames", Noise(299872, 3), 256},
        {"tone in noise", tone, 256},
        {"half silence", silent, 256},
        {"few frames", Noise(40000, 4), 4096},
        {"powers no float holds", tiny, 256, 1e-13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MonoRecord record(c.x);
        const int hop = c.length / 2;
        const analysis::AveragedSpectrum median = analysis::AverageSpectrum(
            record.source, Request(static_cast<std::int64_t>(c.x.size()), c.length, AverageKind::Median, 3));
        ASSERT_EQ(median.error, AverageError::None);
        const std::vector<double> truth = MedianOfPowers(c.x, c.length, hop);
        ASSERT_EQ(median.power.size(), truth.size());
        // scipy's scaling of every bin but the two ends: twice the power over (sum w)^2, over the bias.
        double sum = 0.0;
        for (const double v : analysis::MakeWindowTable(1, c.length))
            sum += v;
        const double scale = 2.0 / (sum * sum) / analysis::MedianBias(median.frames);
        for (std::size_t k = 1; k + 1 < truth.size(); ++k)
            ASSERT_NEAR(median.power[k] / scale, truth[k], c.tolerance * truth[k]) << k;
    }
}

TEST(WelchAverage, MedianBiasIsScipys)
{
    // scipy.signal._spectral_py._median_bias(n) for these n.
    EXPECT_DOUBLE_EQ(analysis::MedianBias(1), 1.0);
    EXPECT_DOUBLE_EQ(analysis::MedianBias(2), 1.0);
    EXPECT_NEAR(analysis::MedianBias(3), 1.0 + 1.0 / 3 - 0.5, 1e-15);
    EXPECT_NEAR(analysis::MedianBias(10), 0.7456349206349207, 1e-15);
    EXPECT_NEAR(analysis::MedianBias(1001), 0.6936464315588213, 1e-13);
}

TEST(WelchAverage, FramesAndHops)
{
    struct Case {
        std::int64_t count;
        int length;
        double overlap;
        int hop;
        std::int64_t frames;
    };
    const Case cases[] = {
        {1000, 256, 0.5, 128, 6}, {255, 256, 0.5, 128, 1}, {256, 256, 0.0, 256, 1},  {1000, 1000, 0.9, 100, 1},
        {1100, 1000, 0.9, 100, 2}, {10, 16, 0.99, 1, 1},   {100, 16, 0.999, 1, 85}, {3, 1000, 0.25, 750, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(analysis::OverlapHop(c.length, c.overlap), c.hop) << c.length << " " << c.overlap;
        EXPECT_EQ(analysis::AverageFrameCount(c.count, c.length, c.hop), c.frames) << c.count << " " << c.length;
    }
}

class FailingSource : public SignalSource {
public:
    explicit FailingSource(std::int64_t failAt) : m_facts(MonoFacts(1 << 20)), m_failAt(failAt) {}
    const SignalFacts& Facts() const override { return m_facts; }
    SourceError Read(const ChannelChoice&, std::int64_t start, std::size_t count, double* out) const override
    {
        if (start >= m_failAt)
            return SourceError::ReadError;
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<double>((start + static_cast<std::int64_t>(i)) % 7);
        return SourceError::None;
    }
    int OsError() const override { return EIO; }

private:
    SignalFacts m_facts;
    std::int64_t m_failAt;
};

TEST(WelchAverage, FailuresAreValues)
{
    // Short frames, and long ones failing in their first read or in the read of a next
    // frame over the sums of the last.
    for (const int length : {4096, 1 << 18}) {
        for (const std::int64_t failAt : {std::int64_t{100}, std::int64_t{300000}}) {
            SCOPED_TRACE(std::to_string(length) + " " + std::to_string(failAt));
            const FailingSource failing(failAt);
            for (const AverageKind kind : {AverageKind::Mean, AverageKind::Max}) {
                const analysis::AveragedSpectrum read = analysis::AverageSpectrum(failing, Request(1 << 20, length, kind, 1));
                EXPECT_EQ(read.error, AverageError::ReadError);
                EXPECT_EQ(read.osError, EIO);
                EXPECT_TRUE(read.power.empty());
            }
        }
    }

    const MonoRecord record(Noise(5000, 5));
    const SignalSource& mono = record.source;
    analysis::AverageRequest right = Request(5000, 256, AverageKind::Mean, 2);
    right.channel.index = 1;
    EXPECT_EQ(analysis::AverageSpectrum(mono, right).error, AverageError::NoSuchChannel);

    using Break = void (*)(analysis::AverageRequest&);
    const Break brokenRequests[] = {[](analysis::AverageRequest& r) { r.hop = 0; },
                                    [](analysis::AverageRequest& r) { r.hop = 257; },
                                    [](analysis::AverageRequest& r) { r.window.resize(15); },
                                    [](analysis::AverageRequest& r) { r.count = 0; },
                                    [](analysis::AverageRequest& r) { r.start = -1; }};
    for (const Break broken : brokenRequests) {
        analysis::AverageRequest r = Request(5000, 256, AverageKind::Mean, 2);
        broken(r);
        EXPECT_EQ(analysis::AverageSpectrum(mono, r).error, AverageError::BadRequest);
    }
}

// A source slow enough that the average is still running when the stop comes.
// A source that asks for the cancel itself once it has been read reads times, so that
// the cancel comes at the same point however the machine schedules the test.
class CancellingSource : public SignalSource {
public:
    CancellingSource(const SignalSource& source, analysis::AverageProgress& progress, int reads)
        : m_source(source), m_progress(progress), m_reads(reads)
    {
    }
    const SignalFacts& Facts() const override { return m_source.Facts(); }
    SourceError Read(const ChannelChoice& channel, std::int64_t start, std::size_t count, double* out) const override
    {
        if (m_count.fetch_add(1) + 1 >= m_reads)
            m_progress.cancel.store(true);
        return m_source.Read(channel, start, count, out);
    }

private:
    const SignalSource& m_source;
    analysis::AverageProgress& m_progress;
    int m_reads;
    mutable std::atomic<int> m_count{0};
};

TEST(WelchAverage, ACancelStopsEveryThread)
{
    const MonoRecord record(Noise(1 << 20, 9));
    struct Case {
        int length;
        AverageKind kind;
        std::int64_t doneBelow;  // of the span's frames
    };
    // Long frames read 16384 samples a read: 30 reads are two frames of 2^18 points, of 7.
    for (const Case c : {Case{256, AverageKind::Mean, 100}, Case{256, AverageKind::Median, 100},
                         Case{1 << 18, AverageKind::Mean, 7}}) {
        SCOPED_TRACE(c.length);
        analysis::AverageProgress progress;
        const CancellingSource source(record.source, progress, 30);
        analysis::AveragedSpectrum result;
        std::thread worker([&] { result = analysis::AverageSpectrum(source, Request(1 << 20, c.length, c.kind, 3), &progress); });
        worker.join();
        EXPECT_EQ(result.error, AverageError::Cancelled);
        EXPECT_LT(progress.done.load(), c.doneBelow);
        EXPECT_TRUE(result.power.empty());
    }
}

} // namespace
