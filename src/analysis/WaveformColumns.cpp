/*
 * Finds the lowest and highest sample of each column by letting several threads draw column
 * numbers from one shared counter. Each thread reads its column in blocks through its own buffer
 * and writes the scaled extremes straight into the result. A read error, a cancel or an exception
 * raises a shared stop flag, which the threads check before starting another column. Columns not
 * reached by then stay at zero.
 */
#include "analysis/WaveformColumns.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <new>

#include "analysis/GrantedCores.h"
#include "analysis/OnCores.h"
#include "analysis/SampleFullScale.h"
#include "analysis/SpectrogramColumns.h"

namespace analysis {

namespace {

constexpr std::int64_t kBlockSamples = std::int64_t{1} << 16;

struct WaveJob {
    WaveJob(const SignalSource& s, const ChannelChoice& c, const std::atomic<bool>* stop, double fullScaleInverse,
            WaveformColumns& o)
        : source(s), channel(c), cancel(stop), scale(fullScaleInverse), out(o)
    {
    }
    const SignalSource& source;
    const ChannelChoice& channel;
    SpectrogramRequest slices;
    const std::atomic<bool>* cancel;
    double scale;
    WaveformColumns& out;
    // Runs past the column count, since each thread that finishes normally draws one number too
    // many: 8 columns on 3 threads leave it at 11.
    std::atomic<int> next{0};
    std::mutex mutex;
    // Written under the mutex, and only the first failure is kept.
    SourceError error = SourceError::None;
    std::atomic<bool> stopped{false};
};

// Columns are taken one at a time by whichever thread is free.
void Measure(WaveJob& job)
{
    std::vector<double> block;
    try {
        block.resize(static_cast<std::size_t>(kBlockSamples));
    } catch (const std::bad_alloc&) {
        return;  // the other threads take the columns
    }
    for (;;) {
        const int c = job.next.fetch_add(1);
        if (c >= job.slices.columns || job.stopped.load(std::memory_order_relaxed))
            return;
        if (job.cancel != nullptr && job.cancel->load(std::memory_order_relaxed)) {
            job.stopped = true;
            return;
        }
        const std::int64_t start = SpectrogramColumnStart(job.slices, c);
        const std::int64_t end = SpectrogramColumnStart(job.slices, c + 1);
        // Start values that any sample replaces; they must not reach the output.
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        // A column of 150000 frames is read as 65536, 65536 and 18928.
        for (std::int64_t at = start; at < end; at += kBlockSamples) {
            const auto count = static_cast<std::size_t>(std::min(kBlockSamples, end - at));
            const SourceError e = job.source.Read(job.channel, at, count, block.data());
            if (e != SourceError::None) {
                const std::lock_guard<std::mutex> hold(job.mutex);
                if (job.error == SourceError::None)
                    job.error = e;
                job.stopped = true;
                return;
            }
            const auto [lo, hi] = std::minmax_element(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
            low = std::min(low, *lo);
            high = std::max(high, *hi);
        }
        // A column without frames keeps its zeros; otherwise the infinities would be stored. No
        // lock is needed, as a column number goes to one thread only.
        if (start < end) {
            job.out.low[static_cast<std::size_t>(c)] = static_cast<float>(low * job.scale);
            job.out.high[static_cast<std::size_t>(c)] = static_cast<float>(high * job.scale);
        }
    }
}

} // namespace

WaveformResult ComputeWaveformColumns(const SignalSource& source, const ChannelChoice& channel, std::int64_t fromFrame,
                                      std::int64_t toFrame, int columns, const std::atomic<bool>* cancel)
{
    WaveformResult result;
    // An unusable range gives empty columns with no error set; an empty range passes and gives all
    // zeros.
    if (columns <= 0 || fromFrame < 0 || toFrame < fromFrame)
        return result;
    result.columns.low.assign(static_cast<std::size_t>(columns), 0.0f);
    result.columns.high.assign(static_cast<std::size_t>(columns), 0.0f);
    WaveJob job(source, channel, cancel, 1.0 / SampleFullScale(source.Facts()), result.columns);
    // The slices must be set before the threads start, which read them unlocked.
    job.slices.fromFrame = fromFrame;
    job.slices.toFrame = toFrame;
    job.slices.columns = columns;

    const int threads = std::max(1, std::min(GrantedCores(), columns));
    FirstFailure failure;
    RunPartsToValue(threads, failure, [&](int) {
        try {
            Measure(job);
        } catch (...) {
            job.stopped = true;  // the others stop too: a column is missing
            throw;
        }
    }, threads);
    result.failure = failure.Error();
    result.error = job.error;
    // A read error also sets the stop flag, so it is ruled out first and reported as an error, not
    // as a cancel.
    result.cancelled = job.error == SourceError::None && (job.stopped.load() || failure.Failed());
    if (job.error == SourceError::None && !result.cancelled && job.next.load() < columns)
        result.cancelled = true;  // no thread could get its memory, or one failed
    return result;
}

} // namespace analysis
