#include "analysis/WelchAverage.h"

#include "analysis/SampleFullScale.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <memory>
#include <new>
#include <thread>

#include "analysis/LargeArray.h"
#include "analysis/GrantedCores.h"
#include "analysis/OnCores.h"
#include "analysis/OrderedFold.h"
#include "analysis/FramePowerTransform.h"
#include "analysis/RealFft.h"

namespace analysis {

namespace {

// What the threads' transforms and sums may hold together, beside the band.
constexpr std::size_t kThreadBudgetBytes = std::size_t{200} << 20;

using SharedFailure = FirstFailure;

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
    SourceError LoadChunk(std::int64_t frame, std::size_t at, std::size_t n, std::vector<double>& chunk,
                          FramePowerTransform& transform) const
    {
        const std::int64_t start = m_request.start + frame * m_request.hop + static_cast<std::int64_t>(at);
        const auto inside = static_cast<std::size_t>(std::clamp<std::int64_t>(m_spanEnd - start, 0, static_cast<std::int64_t>(n)));
        if (inside > 0)
            if (const SourceError error = m_source.Read(m_request.channel, start, inside, chunk.data()); error != SourceError::None)
                return error;
        transform.StoreWindowed(at, chunk.data(), m_window.data() + at, inside, n);
        return SourceError::None;
    }

    SourceError LoadByChunks(std::int64_t frame, FramePowerTransform& transform, std::vector<double>& chunk) const
    {
        const std::size_t length = transform.Length();
        for (std::size_t at = 0; at < length; at += chunk.size())
            if (const SourceError error = LoadChunk(frame, at, std::min(chunk.size(), length - at), chunk, transform);
                error != SourceError::None)
                return error;
        return SourceError::None;
    }

    // The windowed frame into the transform. raw keeps the frame's samples for the next
    // frame, which then reads only the samples it does not share.
    SourceError Load(std::int64_t frame, FramePowerTransform& transform, std::vector<double>& raw,
                     std::int64_t& rawStart) const
    {
        const std::size_t n = transform.Length();
        const auto length = static_cast<std::int64_t>(n);
        const std::int64_t start = m_request.start + frame * m_request.hop;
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
        const auto inside = static_cast<std::size_t>(std::clamp<std::int64_t>(m_spanEnd - start, 0, length));
        transform.StoreWindowed(0, samples, m_window.data(), inside, n);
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

// One thread's transform and the samples of its last frame, or of a chunk of a frame.
struct FrameWork {
    FrameWork(int length, FrameNeed need)
        : keeps(length <= kLongestKeptFrame), transform(MakeFramePowerTransform(length, need)),
          raw(keeps ? static_cast<std::size_t>(length) : kChunkSamples)
    {
    }
    bool keeps;  // frames keep their shared samples; longer ones are read by chunks
    std::unique_ptr<FramePowerTransform> transform;
    std::vector<double> raw;
    std::int64_t rawStart = -1;
};

// Reads, windows and transforms frame f: false (the failure set) when the analysis
// stops: cancelled, or the source failed.
bool TransformFrame(const FrameReader& reader, std::int64_t f, FrameWork& work, const AverageProgress* progress,
                    SharedFailure& failure)
{
    if (Cancelled(progress)) {
        failure.Set(AverageError::Cancelled);
        return false;
    }
    const SourceError error = work.keeps ? reader.Load(f, *work.transform, work.raw, work.rawStart)
                                         : reader.LoadByChunks(f, *work.transform, work.raw);
    if (error != SourceError::None) {
        failure.Set(ErrorOf(error), reader.Source().OsError());
        return false;
    }
    work.transform->Execute();
    return true;
}

// Frames first .. end - 1 of a length read by chunks, into sums: each chunk of a
// transform's bins is added up and the next frame's samples are written over it in one
// pass, while the chunk is in the cache (at 2^20 points a frame is 8 MB).
void AddLongFrames(const FrameReader& reader, std::int64_t first, std::int64_t end, bool max, FramePowerTransform& transform,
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

// Frames a block of the mean holds: fixed by the length alone, never by the cores, so
// that the sums are taken in one order on any machine (at least two, for the long frames'
// overlap of one frame's sums with the next one's reading).
// A block's first frame reads all its samples, the others only a hop: 2^22 samples a
// block keep that within a few percent, and a block's time short beside the whole.
std::int64_t FramesPerBlock(int length) { return std::max<std::int64_t>(2, (std::int64_t{1} << 22) / length); }

// Mean (sum) or max of each bin over all frames: fixed blocks of frames, handed out to
// the threads as they come free, their sums added in block order.
std::vector<double> SumOrMax(const FrameReader& reader, int threads, std::int64_t frames, bool max,
                             AverageProgress* progress, SharedFailure& failure)
{
    const int length = static_cast<int>(reader.Request().window.size());
    const auto bins = static_cast<std::size_t>(length / 2 + 1);
    const std::int64_t perBlock = FramesPerBlock(length);
    const auto blocks = static_cast<int>((frames + perBlock - 1) / perBlock);
    std::vector<double> result(bins, 0.0);
    // Blocks being summed or done ahead of one still running, with their sums: every
    // thread's and two more (a core taken away for a while by another process holds up
    // only the fold), or up to 32 MB of them where a block's sums are small.
    const int window = std::max(threads + 2, static_cast<int>((std::size_t{32} << 20) / (bins * sizeof(double))));
    OrderedFold<LargeArray> fold(window, [&](LargeArray& sums) {
        const double* s = sums.data();
        for (std::size_t k = 0; k < bins; ++k)
            result[k] = max ? std::max(result[k], s[k]) : result[k] + s[k];
    });
    std::atomic<int> next{0};
    RunPartsToValue(threads, failure, [&](int) {
        try {
            FrameWork work(length, FrameNeed::Powers);
            LargeArray acc;
            for (int b = next++; b < blocks && !failure.Failed() && fold.Admit(b); b = next++) {
                if (acc.size() == 0)
                    acc = LargeArray(bins);
                else
                    std::fill(acc.data(), acc.data() + bins, 0.0);
                const std::int64_t first = b * perBlock;
                const std::int64_t end = std::min(frames, first + perBlock);
                if (!work.keeps) {
                    AddLongFrames(reader, first, end, max, *work.transform, work.raw, acc, progress, failure);
                } else {
                    for (std::int64_t f = first; f < end && !failure.Failed(); ++f) {
                        if (!TransformFrame(reader, f, work, progress, failure))
                            break;
                        work.transform->AddChunkPower(0, work.transform->Length(), acc.data(), max);
                        Step(progress);
                    }
                }
                if (failure.Failed())
                    break;
                acc = fold.Deliver(b, std::move(acc));
            }
        } catch (...) {
            fold.Stop();  // no thread waits for a block that will not come
            throw;
        }
        if (failure.Failed())
            fold.Stop();
    }, threads);
    if (failure.Failed())
        return {};
    return result;
}

// A float holds a power to 2^-24 of itself (the level to 2.6e-7 dB): half the memory of a
// double, so that an hour's powers fit in one pass. A power a float cannot hold (beyond
// its normal range) sends the median back to doubles.
inline bool Store(double power, float& to)
{
    to = static_cast<float>(power);
    return power == 0.0 || (power >= std::numeric_limits<float>::min() && power <= std::numeric_limits<float>::max());
}
inline bool Store(double power, double& to)
{
    to = power;
    return true;
}

// Bins a selection task gathers at once: four cache lines of each frame's row of floats.
constexpr int kMedianGroupBins = 64;

// The median of v[0] .. v[n - 1] (the mean of the middle two for an even n), reordering v.
template <class Value>
double MedianBySort(Value* v, std::int64_t n)
{
    const std::int64_t mid = n / 2;
    std::nth_element(v, v + mid, v + n);
    const auto upper = static_cast<double>(v[mid]);
    return n % 2 == 0 ? (static_cast<double>(*std::max_element(v, v + mid)) + upper) / 2.0 : upper;
}

// The same, exactly, but most values are looked at once, without a branch: the ranks
// around the middle of a sorted sample bound the median, one pass counts the values below
// the bounds and keeps those between, and only those are ordered. When the median falls
// outside the bounds (rarely) every value is ordered.
template <class Value>
double MedianOf(Value* v, std::int64_t n, std::vector<Value>& between)
{
    constexpr std::int64_t kSample = 128;
    if (n < 8 * kSample)
        return MedianBySort(v, n);
    Value sample[kSample];
    for (std::int64_t i = 0; i < kSample; ++i)
        sample[i] = v[i * n / kSample];
    std::sort(sample, sample + kSample);
    // Three standard deviations of the sample's median rank either side.
    const Value low = sample[kSample / 2 - 18];
    const Value high = sample[kSample / 2 + 18];
    std::int64_t below = 0;
    std::int64_t kept = 0;
    Value belowMax = low;
    bool anyBelow = false;
    Value* keep = between.data();
    for (std::int64_t i = 0; i < n; ++i) {
        const Value x = v[i];
        keep[kept] = x;
        kept += static_cast<std::int64_t>((x >= low) & (x <= high));
        const bool under = x < low;
        below += static_cast<std::int64_t>(under);
        belowMax = under && (!anyBelow || x > belowMax) ? x : belowMax;
        anyBelow |= under;
    }
    const std::int64_t mid = n / 2;
    if (mid < below || mid >= below + kept || (n % 2 == 0 && mid - 1 < below && !anyBelow))
        return MedianBySort(v, n);
    const std::int64_t at = mid - below;
    std::nth_element(keep, keep + at, keep + kept);
    const auto upper = static_cast<double>(keep[at]);
    if (n % 2 != 0)
        return upper;
    const Value lower = at > 0 ? *std::max_element(keep, keep + at) : belowMax;
    return (static_cast<double>(lower) + upper) / 2.0;
}

// The median of each bin over all frames. The powers of a band of bins (all of them when
// the store fits) are kept frame by frame, each frame's row written as it is transformed;
// then groups of bins are gathered from the rows and their medians selected, on the cores.
template <class Value>
std::vector<double> Median(const FrameReader& reader, int threads, std::int64_t frames, AverageProgress* progress,
                           SharedFailure& failure, bool& outOfRange)
{
    const int length = static_cast<int>(reader.Request().window.size());
    const int bins = length / 2 + 1;
    const auto perBin = static_cast<std::size_t>(frames) * sizeof(Value);
    const int band = static_cast<int>(std::clamp<std::size_t>(reader.Request().medianBandBytes / perBin, 1, static_cast<std::size_t>(bins)));
    const int passes = (bins + band - 1) / band;
    if (progress != nullptr) {
        progress->done.store(0, std::memory_order_relaxed);
        progress->total.store(frames * passes, std::memory_order_relaxed);
    }
    std::vector<double> result(static_cast<std::size_t>(bins), 0.0);
    // On huge pages: the selection reads each frame's row a group of bins at a time, so
    // with 4 KiB pages nearly every read of a row would miss the TLB.
    const std::size_t values = static_cast<std::size_t>(band) * static_cast<std::size_t>(frames);
    LargeArray store((values * sizeof(Value) + sizeof(double) - 1) / sizeof(double));
    Value* const rows = reinterpret_cast<Value*>(store.data());
    std::atomic<bool> unheld{false};
    // Runs of consecutive frames, several a thread, handed out as threads come free: the
    // frames of a run share their samples, and no result depends on who took which.
    const std::int64_t runs = std::min<std::int64_t>(frames, 4 * static_cast<std::int64_t>(threads));
    for (int b0 = 0; b0 < bins && !failure.Failed(); b0 += band) {
        const int b1 = std::min(bins, b0 + band);
        const auto width = static_cast<std::size_t>(b1 - b0);
        // One transform a thread: a fresh one a run would have its pages cleared every time.
        std::atomic<std::int64_t> nextRun{0};
        RunPartsToValue(threads, failure, [&](int) {
            FrameWork work(length, FrameNeed::Spectrum);
            bool held = true;
            for (std::int64_t run = nextRun++; run < runs && held && !failure.Failed(); run = nextRun++) {
                for (std::int64_t f = frames * run / runs; f < frames * (run + 1) / runs && !failure.Failed(); ++f) {
                    if (!TransformFrame(reader, f, work, progress, failure))
                        break;
                    const double* out = work.transform->Spectrum();
                    Value* row = rows + static_cast<std::size_t>(f) * width;
                    for (std::size_t k = 0; k < width; ++k)
                        held &= Store(BinPower(out, static_cast<std::size_t>(b0) + k), row[k]);
                    Step(progress);
                }
            }
            if (!held) {
                unheld = true;
                failure.Set(AverageError::Cancelled);  // stops the others; the caller starts again in doubles
            }
        }, threads);
        if (failure.Failed())
            break;
        // Groups of bins handed out as threads come free, each thread with one buffer:
        // a fresh one a group would have its pages cleared by the kernel every time.
        const auto groups = static_cast<int>((width + kMedianGroupBins - 1) / kMedianGroupBins);
        std::atomic<int> nextGroup{0};
        RunPartsToValue(threads, failure, [&](int) {
            std::vector<Value> column(static_cast<std::size_t>(frames) * kMedianGroupBins);
            std::vector<Value> scratch(static_cast<std::size_t>(frames));
            for (int g = nextGroup++; g < groups; g = nextGroup++) {
                const std::size_t k0 = static_cast<std::size_t>(g) * kMedianGroupBins;
                const std::size_t n = std::min<std::size_t>(kMedianGroupBins, width - k0);
                for (std::int64_t f = 0; f < frames; ++f) {
                    const Value* row = rows + static_cast<std::size_t>(f) * width + k0;
                    for (std::size_t j = 0; j < n; ++j)
                        column[j * static_cast<std::size_t>(frames) + static_cast<std::size_t>(f)] = row[j];
                }
                for (std::size_t j = 0; j < n; ++j)
                    result[static_cast<std::size_t>(b0) + k0 + j] =
                        MedianOf(column.data() + j * static_cast<std::size_t>(frames), frames, scratch);
            }
        }, threads);
    }
    outOfRange = unheld.load();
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

namespace {

// Threads for frames of a length: the cores asked for or granted, as many as the memory
// budget holds.
int ThreadsFor(const AverageRequest& request, int length, std::int64_t frames)
{
    const int bins = length / 2 + 1;
    // A thread holds its transform's buffer, a sum of the bins and the short frames' samples,
    // and a block's sums may wait to be added while it sums the next.
    const std::size_t perThread = (static_cast<std::size_t>(bins) * 4 + (length <= kLongestKeptFrame ? static_cast<std::size_t>(length) : kChunkSamples)) * sizeof(double);
    const std::int64_t cores = request.threads > 0 ? request.threads : GrantedCores();
    return static_cast<int>(std::clamp<std::int64_t>(
        std::min<std::int64_t>({cores, frames, static_cast<std::int64_t>(kThreadBudgetBytes / perThread)}), 1, 256));
}

// Each bin's sum, maximum or median over the frames into raw, on threads (and once more on
// one where their memory ran out). False, the failure in result, when it failed.
bool FoldFrames(const FrameReader& reader, int threads, std::int64_t frames, AverageProgress* progress,
                std::vector<double>& raw, AveragedSpectrum& result)
{
    const AverageRequest& request = reader.Request();
    const int length = static_cast<int>(request.window.size());
    const auto run = [&](int threadCount, SharedFailure& failure) {
        try {
            if (request.average == AverageKind::Median)
            {
                bool outOfRange = false;
                raw = Median<float>(reader, threadCount, frames, progress, failure, outOfRange);
                if (outOfRange) {
                    failure.Reset();
                    raw = Median<double>(reader, threadCount, frames, progress, failure, outOfRange);
                }
            }
            else
                raw = SumOrMax(reader, threadCount, frames, request.average == AverageKind::Max, progress, failure);
        } catch (const std::bad_alloc&) {
            failure.Set(AverageError::OutOfMemory);
        } catch (...) {
            failure.Set(AverageError::Failed);
        }
    };
    SharedFailure failed;
    try {
        // A median keeps each frame's bins; a sum or a maximum needs only their powers.
        PrepareFramePowerTransform(length, request.average == AverageKind::Median ? FrameNeed::Spectrum : FrameNeed::Powers);
        run(threads, failed);
    } catch (const std::bad_alloc&) {
        failed.Set(AverageError::OutOfMemory);
    } catch (...) {
        failed.Set(AverageError::Failed);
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
        return false;
    }
    return true;
}

// The folded bins of raw as the one-sided power and density of result, scaled by the
// window and, for a mean or a median, the frames.
void ScaleToPowers(const AverageRequest& request, double sampleRateHz, std::int64_t frames, std::vector<double>& raw,
                   AveragedSpectrum& result)
{
    const int length = static_cast<int>(request.window.size());
    const int bins = length / 2 + 1;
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
    const double densityScale = 1.0 / (sampleRateHz * s2);
    result.length = length;
    result.sampleRateHz = sampleRateHz;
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
}

} // namespace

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
    if (progress != nullptr) {
        progress->done.store(0, std::memory_order_relaxed);
        progress->total.store(frames, std::memory_order_relaxed);
    }
    const FrameReader reader(source, request);
    std::vector<double> raw;
    if (FoldFrames(reader, ThreadsFor(request, length, frames), frames, progress, raw, result))
        ScaleToPowers(request, facts.sampleRateHz, frames, raw, result);
    return result;
}

} // namespace analysis
