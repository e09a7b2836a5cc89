#include "analysis/WelchAverage.h"

#include "analysis/SampleFullScale.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <memory>
#include <new>
#include <thread>

#include "analysis/LargeArray.h"
#include "analysis/OnCores.h"
#include "analysis/QuarterSplitFft.h"
#include "analysis/RealFft.h"

namespace analysis {

namespace {

// What the threads' transforms and sums may hold together, beside the band.
constexpr std::size_t kThreadBudgetBytes = std::size_t{200} << 20;

// The first failure of any thread; the others stop at their next frame.
class SharedFailure {
public:
    void Set(AverageError error, int osError = 0)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (m_error == AverageError::None) {
            m_error = error;
            m_osError = osError;
        }
        m_failed.store(true, std::memory_order_relaxed);
    }
    bool Failed() const { return m_failed.load(std::memory_order_relaxed); }
    AverageError Error() const { return m_error; }
    int OsError() const { return m_osError; }

private:
    std::mutex m_lock;
    std::atomic<bool> m_failed{false};
    AverageError m_error = AverageError::None;
    int m_osError = 0;
};

// Runs work(thread, firstFrame, endFrame) on threads contiguous blocks of frames. The
// blocks are fixed, not handed out as threads come free, so that each bin's sum is taken
// in the same order on every run and the same file gives the same figures to the last digit.
template <class Work>
void ForFrameBlocks(int threads, std::int64_t frames, SharedFailure& failure, Work work)
{
    const auto block = [&](int t) {
        const std::int64_t first = frames * t / threads;
        const std::int64_t end = frames * (t + 1) / threads;
        try {
            work(t, first, end);
        } catch (const std::bad_alloc&) {
            failure.Set(AverageError::OutOfMemory);
        }
    };
    std::vector<std::thread> pool;
    try {
        for (int t = 1; t < threads; ++t)
            pool.emplace_back(block, t);
    } catch (const std::exception&) {
        failure.Set(AverageError::OutOfMemory);
    }
    block(0);
    for (std::thread& thread : pool)
        thread.join();
}

// Reads the frames of one thread's block in order: consecutive frames share all but a
// hop of their samples, so each sample of the span is read once.
class FrameReader {
public:
    FrameReader(const SignalSource& source, const AverageRequest& request)
        : m_source(source), m_request(request), m_spanEnd(request.start + request.count),
          m_window(request.window.size())
    {
        std::copy(request.window.begin(), request.window.end(), m_window.data());
    }
    const SignalSource& Source() const { return m_source; }
    const AverageRequest& Request() const { return m_request; }

    // Samples at .. at + n - 1 of the windowed frame into the transform, through chunk: a
    // long frame is read a chunk at a time, so that its samples pass through the cache
    // once, where keeping them for the next frame would move them through memory twice more.
    template <class Transform>
    SourceError LoadChunk(std::int64_t frame, std::size_t at, std::size_t n, std::vector<double>& chunk,
                          Transform& transform) const
    {
        const std::int64_t start = m_request.start + frame * m_request.hop + static_cast<std::int64_t>(at);
        const auto inside = static_cast<std::size_t>(std::clamp<std::int64_t>(m_spanEnd - start, 0, static_cast<std::int64_t>(n)));
        if (inside > 0)
            if (const SourceError error = m_source.Read(m_request.channel, start, inside, chunk.data()); error != SourceError::None)
                return error;
        transform.StoreWindowed(at, chunk.data(), m_window.data() + at, inside, n);
        return SourceError::None;
    }

    template <class Transform>
    SourceError LoadByChunks(std::int64_t frame, Transform& transform, std::vector<double>& chunk) const
    {
        const std::size_t length = transform.Length();
        for (std::size_t at = 0; at < length; at += chunk.size())
            if (const SourceError error = LoadChunk(frame, at, std::min(chunk.size(), length - at), chunk, transform);
                error != SourceError::None)
                return error;
        return SourceError::None;
    }

    // The windowed frame into fft's input. raw keeps the frame's samples for the next
    // frame, which then reads only the samples it does not share.
    SourceError Load(std::int64_t frame, RealFft& fft, std::vector<double>& raw, std::int64_t& rawStart) const
    {
        const int length = fft.Length();
        const std::int64_t start = m_request.start + frame * m_request.hop;
        const auto n = static_cast<std::size_t>(length);
        double* in = fft.Input();
        double* samples = raw.data();
        std::size_t kept = 0;
        if (rawStart >= 0 && start > rawStart && start - rawStart < length) {
            const auto shift = static_cast<std::ptrdiff_t>(start - rawStart);
            std::copy(raw.begin() + shift, raw.end(), raw.begin());
            kept = n - static_cast<std::size_t>(shift);
        }
        rawStart = -1;  // until the read succeeds
        const SourceError error =
            m_source.Read(m_request.channel, start + static_cast<std::int64_t>(kept), n - kept, samples + kept);
        if (error != SourceError::None)
            return error;
        rawStart = start;
        const std::int64_t inside = std::clamp<std::int64_t>(m_spanEnd - start, 0, length);
        const double* w = m_window.data();
        for (int i = 0; i < inside; ++i)
            in[i] = samples[i] * w[i];
        std::fill(in + inside, in + length, 0.0);
        return SourceError::None;
    }

private:
    const SignalSource& m_source;
    const AverageRequest& m_request;
    std::int64_t m_spanEnd;  // samples at or past it read as zero
    // The window again, on huge pages: every frame reads all of it.
    LargeArray m_window;
};

AverageError ErrorOf(SourceError error)
{
    return error == SourceError::NoSuchChannel ? AverageError::NoSuchChannel : AverageError::ReadError;
}

// The power of bin k of the transform's output.
inline double BinPower(const double* out, std::size_t k) { return (out[2 * k] * out[2 * k]) + (out[2 * k + 1] * out[2 * k + 1]); }

void Step(AverageProgress* progress)
{
    if (progress != nullptr)
        progress->done.fetch_add(1, std::memory_order_relaxed);
}

bool Cancelled(const AverageProgress* progress)
{
    return progress != nullptr && progress->cancel.load(std::memory_order_relaxed);
}

// Frames up to this length keep their samples for the next one: they stay in the cache,
// and the next frame decodes only its new samples. Longer ones are read by chunks.
constexpr int kLongestKeptFrame = 1 << 17;
constexpr std::size_t kChunkSamples = 16384;
static_assert(kChunkSamples % 8 == 0, "a chunk holds whole bins of the quarter transforms");

// Adds the powers of bins first .. end - 1 of out into sums, or keeps their maximum.
void AddPower(const double* out, double* sums, std::size_t first, std::size_t end, bool max)
{
    if (max) {
        for (std::size_t k = first; k < end; ++k)
            sums[k] = std::max(sums[k], BinPower(out, k));
    } else {
        for (std::size_t k = first; k < end; ++k)
            sums[k] += BinPower(out, k);
    }
}

// A long frame's transform in one piece, as the chunks of a pass over the frame see it
// (the quarter split's counterpart for lengths it does not take).
class WholeFft {
public:
    explicit WholeFft(int length) : m_fft(length) {}
    std::size_t Length() const { return static_cast<std::size_t>(m_fft.Length()); }
    void StoreWindowed(std::size_t at, const double* samples, const double* window, std::size_t inside, std::size_t n)
    {
        double* to = m_fft.Input() + at;
        for (std::size_t i = 0; i < inside; ++i)
            to[i] = samples[i] * window[i];
        std::fill(to + inside, to + n, 0.0);
    }
    void Execute() { m_fft.Execute(); }
    const double* Output() const { return m_fft.Output(); }
    // Bin k lies where samples 2k and 2k + 1 went; the last chunk takes the bins after them.
    void AddChunkPower(std::size_t at, std::size_t n, double* sums, bool max) const
    {
        const auto bins = static_cast<std::size_t>(m_fft.Bins());
        AddPower(m_fft.Output(), sums, at / 2, at + n >= Length() ? bins : std::min(bins, (at + n) / 2), max);
    }

private:
    RealFft m_fft;
};

// One thread's transform and the samples of its last frame, or of a chunk of a frame.
// Long frames of a length the quarter split takes are transformed in quarters.
struct FrameWork {
    // quarters: the frames' powers are only added up, so a long frame may be split.
    FrameWork(int length, bool quarters)
        : raw(length <= kLongestKeptFrame ? static_cast<std::size_t>(length) : kChunkSamples)
    {
        if (length <= kLongestKeptFrame)
            kept = std::make_unique<RealFft>(length);
        else if (quarters && QuarterSplitFft::Splits(length))
            split = std::make_unique<QuarterSplitFft>(length);
        else
            whole = std::make_unique<WholeFft>(length);
    }
    std::unique_ptr<RealFft> kept;  // frames that keep their shared samples
    std::unique_ptr<QuarterSplitFft> split;
    std::unique_ptr<WholeFft> whole;
    std::vector<double> raw;
    std::int64_t rawStart = -1;
};

// Reads, windows and transforms frame f: its transform's output, or nullptr (the failure
// set) when the analysis stops: cancelled, or the source failed.
const double* TransformFrame(const FrameReader& reader, std::int64_t f, FrameWork& work, const AverageProgress* progress,
                             SharedFailure& failure)
{
    if (Cancelled(progress)) {
        failure.Set(AverageError::Cancelled);
        return nullptr;
    }
    const SourceError error = work.kept ? reader.Load(f, *work.kept, work.raw, work.rawStart)
                                        : reader.LoadByChunks(f, *work.whole, work.raw);
    if (error != SourceError::None) {
        failure.Set(ErrorOf(error), reader.Source().OsError());
        return nullptr;
    }
    if (work.kept) {
        work.kept->Execute();
        return work.kept->Output();
    }
    work.whole->Execute();
    return work.whole->Output();
}

// Frames first .. end - 1 of a length read by chunks, into sums: each chunk of a
// transform's bins is added up and the next frame's samples are written over it in one
// pass, while the chunk is in the cache (at 2^20 points a frame is 8 MB).
template <class Transform>
void AddLongFrames(const FrameReader& reader, std::int64_t first, std::int64_t end, bool max, Transform& transform,
                   std::vector<double>& chunk, LargeArray& sums, AverageProgress* progress, SharedFailure& failure)
{
    const std::size_t samples = transform.Length();
    if (first < end) {
        if (const SourceError error = reader.LoadByChunks(first, transform, chunk); error != SourceError::None) {
            failure.Set(ErrorOf(error), reader.Source().OsError());
            return;
        }
    }
    for (std::int64_t f = first; f < end && !failure.Failed(); ++f) {
        if (Cancelled(progress)) {
            failure.Set(AverageError::Cancelled);
            return;
        }
        transform.Execute();
        const bool next = f + 1 < end;
        for (std::size_t at = 0; at < samples; at += kChunkSamples) {
            const std::size_t n = std::min(kChunkSamples, samples - at);
            transform.AddChunkPower(at, n, sums.data(), max);
            if (!next)
                continue;
            if (const SourceError error = reader.LoadChunk(f + 1, at, n, chunk, transform); error != SourceError::None) {
                failure.Set(ErrorOf(error), reader.Source().OsError());
                return;
            }
        }
        Step(progress);
    }
}

// Mean (sum) or max of each bin over all frames, one accumulator per thread.
std::vector<double> SumOrMax(const FrameReader& reader, int threads, std::int64_t frames, bool max,
                             AverageProgress* progress, SharedFailure& failure)
{
    const int length = static_cast<int>(reader.Request().window.size());
    const int bins = length / 2 + 1;
    std::vector<LargeArray> partial(static_cast<std::size_t>(threads));
    ForFrameBlocks(threads, frames, failure, [&](int t, std::int64_t first, std::int64_t end) {
        FrameWork work(length, true);
        LargeArray acc(static_cast<std::size_t>(bins));
        if (work.split) {
            AddLongFrames(reader, first, end, max, *work.split, work.raw, acc, progress, failure);
        } else if (work.whole) {
            AddLongFrames(reader, first, end, max, *work.whole, work.raw, acc, progress, failure);
        } else {
            for (std::int64_t f = first; f < end && !failure.Failed(); ++f) {
                const double* out = TransformFrame(reader, f, work, progress, failure);
                if (out == nullptr)
                    break;
                AddPower(out, acc.data(), 0, static_cast<std::size_t>(bins), max);
                Step(progress);
            }
        }
        partial[static_cast<std::size_t>(t)] = std::move(acc);
    });
    if (failure.Failed())
        return {};
    // The threads' sums in thread order, each core a band of the bins: at 2^20 points
    // the sums of 15 threads are 60 MB.
    std::vector<double> result(static_cast<std::size_t>(bins));
    const int bands = std::clamp(bins / 65536, 1, threads);
    RunOnCores(bands, [&](int b) {
        const std::size_t first = result.size() * static_cast<std::size_t>(b) / static_cast<std::size_t>(bands);
        const std::size_t end = result.size() * static_cast<std::size_t>(b + 1) / static_cast<std::size_t>(bands);
        std::copy(partial[0].data() + first, partial[0].data() + end, result.data() + first);
        for (std::size_t t = 1; t < partial.size(); ++t) {
            const double* sums = partial[t].data();
            for (std::size_t k = first; k < end; ++k)
                result[k] = max ? std::max(result[k], sums[k]) : result[k] + sums[k];
        }
    });
    return result;
}

// The median of each bin over all frames, a band of bins per pass over the frames.
std::vector<double> Median(const FrameReader& reader, int threads, std::int64_t frames, AverageProgress* progress,
                           SharedFailure& failure)
{
    const int length = static_cast<int>(reader.Request().window.size());
    const int bins = length / 2 + 1;
    const auto perBin = static_cast<std::size_t>(frames) * sizeof(double);
    const int band = static_cast<int>(std::clamp<std::size_t>(reader.Request().medianBandBytes / perBin, 1, static_cast<std::size_t>(bins)));
    const int passes = (bins + band - 1) / band;
    if (progress != nullptr)
        progress->total.store(frames * passes, std::memory_order_relaxed);
    std::vector<double> result(static_cast<std::size_t>(bins), 0.0);
    std::vector<double> values(static_cast<std::size_t>(band) * static_cast<std::size_t>(frames));
    for (int b0 = 0; b0 < bins && !failure.Failed(); b0 += band) {
        const int b1 = std::min(bins, b0 + band);
        ForFrameBlocks(threads, frames, failure, [&](int, std::int64_t first, std::int64_t end) {
            FrameWork work(length, false);
            for (std::int64_t f = first; f < end && !failure.Failed(); ++f) {
                const double* out = TransformFrame(reader, f, work, progress, failure);
                if (out == nullptr)
                    break;
                for (int k = b0; k < b1; ++k)
                    values[static_cast<std::size_t>(k - b0) * static_cast<std::size_t>(frames) + static_cast<std::size_t>(f)] = BinPower(out, static_cast<std::size_t>(k));
                Step(progress);
            }
        });
        if (failure.Failed())
            break;
        for (int k = b0; k < b1; ++k) {
            double* v = values.data() + static_cast<std::size_t>(k - b0) * static_cast<std::size_t>(frames);
            const std::int64_t mid = frames / 2;
            std::nth_element(v, v + mid, v + frames);
            double median = v[mid];
            if (frames % 2 == 0)
                median = (*std::max_element(v, v + mid) + median) / 2.0;
            result[static_cast<std::size_t>(k)] = median;
        }
    }
    return failure.Failed() ? std::vector<double>{} : result;
}

} // namespace

int OverlapHop(int length, double overlap)
{
    const auto overlapped = static_cast<std::int64_t>(std::floor(overlap * length));
    return static_cast<int>(std::max<std::int64_t>(1, length - overlapped));
}

std::int64_t AverageFrameCount(std::int64_t count, int length, int hop)
{
    if (count <= length || hop <= 0)
        return 1;
    return (count - length) / hop + 1;
}

double MedianBias(std::int64_t n)
{
    double bias = 1.0;
    for (std::int64_t i = 1; i <= (n - 1) / 2; ++i) {
        const auto ii = static_cast<double>(2 * i);
        bias += 1.0 / (ii + 1.0) - 1.0 / ii;
    }
    return bias;
}

AveragedSpectrum AverageSpectrum(const SignalSource& source, const AverageRequest& request, AverageProgress* progress)
{
    AveragedSpectrum result;
    const int length = static_cast<int>(request.window.size());
    const SignalFacts& facts = source.Facts();
    if (length < RealFft::kMinLength || length > RealFft::kMaxLength || request.hop < 1 || request.hop > length ||
        request.count < 1 || request.start < 0 || facts.sampleRateHz <= 0.0) {
        result.error = AverageError::BadRequest;
        return result;
    }
    const std::int64_t frames = AverageFrameCount(request.count, length, request.hop);
    const int bins = length / 2 + 1;
    if (progress != nullptr) {
        progress->done.store(0, std::memory_order_relaxed);
        progress->total.store(frames, std::memory_order_relaxed);
    }

    // A thread holds its transform's buffer, a sum of the bins and the short frames' samples.
    const std::size_t perThread = (static_cast<std::size_t>(bins) * 3 + (length <= kLongestKeptFrame ? static_cast<std::size_t>(length) : kChunkSamples)) * sizeof(double);
    const std::int64_t cores = request.threads > 0 ? request.threads : std::max(1u, std::thread::hardware_concurrency());
    const int threads = static_cast<int>(std::clamp<std::int64_t>(
        std::min<std::int64_t>({cores, frames, static_cast<std::int64_t>(kThreadBudgetBytes / perThread)}), 1, 256));

    const FrameReader reader(source, request);
    std::vector<double> raw;
    const auto run = [&](int threadCount, SharedFailure& failure) {
        try {
            if (request.average == AverageKind::Median)
                raw = Median(reader, threadCount, frames, progress, failure);
            else
                raw = SumOrMax(reader, threadCount, frames, request.average == AverageKind::Max, progress, failure);
        } catch (const std::bad_alloc&) {
            failure.Set(AverageError::OutOfMemory);
        }
    };
    SharedFailure failed;
    try {
        // Quarters for the long frames of a sum; a median keeps each frame's bins whole.
        if (request.average != AverageKind::Median && length > kLongestKeptFrame && QuarterSplitFft::Splits(length))
            QuarterSplitFft::Prepare(length);
        else
            RealFft::Prepare(length);
        run(threads, failed);
    } catch (const std::bad_alloc&) {
        failed.Set(AverageError::OutOfMemory);
    }
    // Under a memory limit every thread's stack and buffers may not fit where one does.
    SharedFailure retried;
    const bool retry = failed.Error() == AverageError::OutOfMemory && threads > 1;
    if (retry) {
        if (progress != nullptr)
            progress->done.store(0, std::memory_order_relaxed);
        run(1, retried);
    }
    const SharedFailure& failure = retry ? retried : failed;
    if (failure.Failed()) {
        result.error = failure.Error();
        result.osError = failure.OsError();
        return result;
    }

    double s1 = 0.0;
    double s2 = 0.0;
    for (const double w : request.window) {
        s1 += w;
        s2 += w * w;
    }
    double divisor = 1.0;
    if (request.average == AverageKind::Mean)
        divisor = static_cast<double>(frames);
    else if (request.average == AverageKind::Median)
        divisor = MedianBias(frames);
    const double spectrumScale = 1.0 / (s1 * s1);
    const double densityScale = 1.0 / (facts.sampleRateHz * s2);
    result.length = length;
    result.sampleRateHz = facts.sampleRateHz;
    result.frames = frames;
    result.density.resize(static_cast<std::size_t>(bins));
    // The sums become the powers in place; bands of bins on the cores (2^19 of them at 2^20 points).
    const int bands = std::clamp(bins / 65536, 1, 64);
    RunPartsOnCores(bands, [&](int b) {
        const int first = static_cast<int>(static_cast<std::int64_t>(bins) * b / bands);
        const int end = static_cast<int>(static_cast<std::int64_t>(bins) * (b + 1) / bands);
        for (int k = first; k < end; ++k) {
            const double p = raw[static_cast<std::size_t>(k)] * OneSidedWeight(k, length) / divisor;
            raw[static_cast<std::size_t>(k)] = p * spectrumScale;
            result.density[static_cast<std::size_t>(k)] = p * densityScale;
        }
    });
    result.power = std::move(raw);
    return result;
}

} // namespace analysis
