/*
 * Computes a spectrogram by averaging, for each time column, the windowed power spectra of
 * overlapping frames and turning the mean into dB. ComputeSpectrogram checks the request, sizes
 * the result and hands over to ComputeSpectrogramColumns, which builds the window and its
 * reference level, then runs Work on several threads. The threads share one Job: an atomic counter
 * deals out columns, and a mutex guards the error and the progress count. Each thread has its own
 * transform and buffers and writes separate stretches of the output. Cancelling or a failure is
 * noticed between blocks of samples.
 */
#include "analysis/SpectrogramColumns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "analysis/GrantedCores.h"
#include "analysis/OnCores.h"
#include "analysis/RealFft.h"
#include "analysis/SampleFullScale.h"
#include "analysis/WindowTable.h"

namespace analysis {

namespace {

// At most this many samples are read at once by one thread: 2 MiB of doubles.
constexpr std::int64_t kBlockSamples = std::int64_t{1} << 18;

SpectrogramError FromSourceError(SourceError e)
{
    switch (e) {
    case SourceError::None: return SpectrogramError::None;
    case SourceError::ReadError: return SpectrogramError::ReadError;
    case SourceError::NoSuchChannel: return SpectrogramError::NoSuchChannel;
    }
    return SpectrogramError::ReadError;
}

// An empty stretch passes here and is reported later as NoSignal. The limits on length and columns
// also bound the output size, so this check must come before the allocation.
bool ValidRequest(const SignalSource& source, const SpectrogramRequest& r)
{
    return r.fftLength >= RealFft::kMinLength && r.fftLength <= RealFft::kMaxLength && r.fftLength % 2 == 0 &&
           r.columns >= 1 && r.columns <= kMaxSpectrogramColumns && r.fromFrame >= 0 && r.toFrame >= r.fromFrame &&
           source.Facts().sampleRateHz > 0.0;
}

// The shared state of one computation.
struct Job {
    // Holds references and the caller's output pointer, so everything passed in must outlive the
    // job.
    Job(const SignalSource& s, const SpectrogramRequest& r, const SpectrogramHooks& h, const std::vector<double>& w,
        double ref, int first, int n, float* o)
        : source(s), request(r), hooks(h), window(w), reference(ref), firstColumn(first), count(n), out(o)
    {
    }
    const SignalSource& source;
    const SpectrogramRequest& request;
    const SpectrogramHooks& hooks;
    const std::vector<double>& window;
    double reference;  // |X|^2 of a full-scale sine's bin
    int firstColumn;
    int count;
    float* out;
    // The next column to hand out, counted from firstColumn; it runs past count as each worker
    // makes its last, empty claim.
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex reportMutex;
    // Guarded by reportMutex, as is error, while workers run.
    int done = 0;
    SpectrogramError error = SpectrogramError::None;

    bool Stopped() const
    {
        // Relaxed loads suffice, since the flags just ask workers to stop early and no other data
        // is read on the strength of them.
        return failed.load(std::memory_order_relaxed) ||
               (hooks.cancel != nullptr && hooks.cancel->load(std::memory_order_relaxed));
    }
    // The first error is kept; later ones just find the flag already set.
    void Fail(SpectrogramError e)
    {
        std::lock_guard<std::mutex> lock(reportMutex);
        if (error == SpectrogramError::None)
            error = e;
        failed = true;
    }
    void ColumnDone()
    {
        // The hook runs under the lock, so its counts arrive in rising order; a slow hook holds up
        // other workers that finish a column.
        std::lock_guard<std::mutex> lock(reportMutex);
        ++done;
        if (hooks.progress)
            hooks.progress(done);
    }
};

// Reads count samples from start, zeros before the signal's start.
SourceError ReadSigned(const SignalSource& source, const ChannelChoice& channel, std::int64_t start,
                       std::size_t count, double* out)
{
    // The first column's frames are centred near its start and can begin before sample 0. With
    // start -512 and count 1024, 512 zeros are written and 512 samples read from 0; if the zeros
    // fill the whole count, the source is not asked at all.
    if (start < 0) {
        const std::size_t before = static_cast<std::size_t>(std::min<std::int64_t>(-start, static_cast<std::int64_t>(count)));
        std::fill(out, out + before, 0.0);
        out += before;
        count -= before;
        start = 0;
        if (count == 0)
            return SourceError::None;
    }
    return source.Read(channel, start, count, out);
}

// The frames of one column: k = 0 .. frames - 1, centred evenly over its slice, at
// most half a frame apart, so that every sample of the slice is in one.
struct ColumnFrames {
    std::int64_t sliceStart = 0;
    std::int64_t sliceLength = 0;
    std::int64_t frames = 1;
    int n = 0;

    std::int64_t FrameStart(std::int64_t k) const
    {
        // Each centre is the middle of one of frames equal parts of the slice. A slice of 1000
        // samples with n = 1024 has 2 frames, centred at 250 and 750 and so starting at -262 and
        // 238 from the slice start.
        const std::int64_t centre = sliceStart + ((2 * k + 1) * sliceLength) / (2 * frames);
        return centre - n / 2;
    }
};

ColumnFrames FramesOf(const SpectrogramRequest& r, int column)
{
    ColumnFrames f;
    f.n = r.fftLength;
    f.sliceStart = SpectrogramColumnStart(r, column);
    f.sliceLength = SpectrogramColumnStart(r, column + 1) - f.sliceStart;
    const std::int64_t half = r.fftLength / 2;
    // Rounds sliceLength / half up. With more columns than samples some slices are empty; the
    // floor of one frame still gives them a spectrum, centred on the slice's start.
    f.frames = std::max<std::int64_t>(1, (f.sliceLength + half - 1) / half);
    return f;
}

// What one thread works with. Throws std::bad_alloc.
struct WorkerBuffers {
    // framePower takes its size from power, so power must stay declared before it. The block holds
    // at least one whole frame, which Work relies on to move forward.
    explicit WorkerBuffers(int n)
        : transform(n), power(static_cast<std::size_t>(n / 2 + 1)), framePower(power.size()),
          block(static_cast<std::size_t>(std::max<std::int64_t>(kBlockSamples, n)))
    {
    }
    RealFft transform;
    std::vector<double> power;
    std::vector<double> framePower;
    std::vector<double> block;
};

void Work(Job& job, WorkerBuffers& buffers)
{
    const int n = job.request.fftLength;
    const int bins = n / 2 + 1;
    RealFft* transform = &buffers.transform;
    std::vector<double>& power = buffers.power;
    std::vector<double>& framePower = buffers.framePower;
    std::vector<double>& block = buffers.block;
    const double* w = job.window.data();
    for (;;) {
        // Claiming by fetch_add gives each column to one worker without a lock.
        const int i = job.next.fetch_add(1);
        if (i >= job.count || job.Stopped())
            return;
        const int column = job.firstColumn + i;
        const ColumnFrames f = FramesOf(job.request, column);
        std::fill(power.begin(), power.end(), 0.0);
        std::int64_t k = 0;
        while (k < f.frames) {
            // As many frames as one block holds, read at once.
            const std::int64_t first = f.FrameStart(k);
            // Starts with frame k, which fits by the block's size, and adds frames while the
            // stretch from the first start to the last end still fits. For n = 1024 and frames 512
            // apart, one read of 262144 samples covers 511 frames.
            std::int64_t last = k;
            while (last + 1 < f.frames && f.FrameStart(last + 1) + n - first <= static_cast<std::int64_t>(block.size()))
                ++last;
            const std::int64_t span = f.FrameStart(last) + n - first;
            const SourceError e = ReadSigned(job.source, job.request.channel, first, static_cast<std::size_t>(span), block.data());
            if (e != SourceError::None) {
                job.Fail(FromSourceError(e));
                return;
            }
            for (; k <= last; ++k) {
                // Frames overlap within the block, so the windowed copy goes to the transform's
                // input and the samples stay intact for the next frame.
                const double* x = block.data() + (f.FrameStart(k) - first);
                double* in = transform->Input();
                for (int j = 0; j < n; ++j)
                    in[j] = x[j] * w[j];
                transform->PowerOfInput(framePower.data());
                for (int b = 0; b < bins; ++b)
                    power[static_cast<std::size_t>(b)] += framePower[static_cast<std::size_t>(b)];
            }
            if (job.Stopped())
                return;
        }
        // Levels are written once all of the column's frames are summed, so a column abandoned
        // midway leaves its part of the output untouched. The index is relative to firstColumn.
        float* levels = job.out + static_cast<std::size_t>(i) * static_cast<std::size_t>(bins);
        const double scale = 1.0 / (static_cast<double>(f.frames) * job.reference);
        for (int b = 0; b < bins; ++b) {
            // Halved for the bins without a mirror, as the one-sided average has them.
            const double p = power[static_cast<std::size_t>(b)] * (OneSidedWeight(b, n) / 2.0) * scale;
            levels[b] = p > 0.0 ? static_cast<float>(10.0 * std::log10(p)) : -std::numeric_limits<float>::infinity();
        }
        job.ColumnDone();
    }
}

} // namespace

namespace {

// Whether n has no prime factor above 5: FFTW's fastest lengths (a length with a large
// prime factor takes several times as long).
bool IsSmooth(int n)
{
    // Expects a positive n; zero is divisible without end and the loop would not finish.
    for (const int p : {2, 3, 5})
        while (n % p == 0)
            n /= p;
    return n == 1;
}

} // namespace

int SpectrogramLengthForRows(int rows, double sampleRateHz, double topHz, int maxLength)
{
    const double nyquist = sampleRateHz / 2.0;
    const double ratio = topHz > 0.0 && nyquist > topHz ? nyquist / topHz : 1.0;
    // Rows up to topHz need rows - 1 bins below it, and the ratio adds those between topHz and
    // half the sample rate. For 500 rows up to half the rate, 499 bins give 998 = 2 x 499, and the
    // search below moves on to 1000.
    const double bins = std::ceil(std::max(rows - 1, 1) * ratio);
    const int most = std::min(maxLength, RealFft::kMaxLength);
    // The cap is applied in double before the cast, so a very small topHz cannot overflow the int.
    int n = static_cast<int>(std::min<double>(2.0 * std::max(bins, 8.0), most));
    n += n % 2;
    while (n < most && !IsSmooth(n))
        n += 2;
    return std::min(n, most);
}

std::int64_t SpectrogramColumnStart(const SpectrogramRequest& request, int column)
{
    // Splitting the length into quotient and remainder gives the floor of length x column /
    // columns without the large product. Ten samples in 4 columns start at 0, 2, 5, 7 and end at
    // 10, so slices meet without gaps and column = columns gives toFrame.
    const std::int64_t length = request.toFrame - request.fromFrame;
    // length < 2^63 / 2^16: the product fits.
    return request.fromFrame + (length / request.columns) * column + ((length % request.columns) * column) / request.columns;
}

// Goes through the same integer division as the computation, so the times match the slices read.
// They count from the signal's start, not from fromFrame.
double SpectrogramColumns::ColumnStartS(int c) const
{
    SpectrogramRequest r;
    r.fromFrame = fromFrame;
    r.toFrame = toFrame;
    r.columns = columns;
    return static_cast<double>(SpectrogramColumnStart(r, c)) / sampleRateHz;
}

SpectrogramError ComputeSpectrogramColumns(const SignalSource& source, const SpectrogramRequest& request,
                                           int firstColumn, int count, float* out, const SpectrogramHooks& hooks)
{
    if (!ValidRequest(source, request) || firstColumn < 0 || count < 0 || firstColumn + count > request.columns)
        return SpectrogramError::BadRequest;
    if (request.toFrame == request.fromFrame)
        return SpectrogramError::NoSignal;
    if (count == 0)
        return SpectrogramError::None;
    std::vector<double> window;
    try {
        window = MakeWindowTable(request.windowKind, request.fftLength, request.parameters);
    } catch (const std::bad_alloc&) {
        return SpectrogramError::OutOfMemory;
    }
    // A sine of amplitude A centred on a bin gives a magnitude of A x sum / 2 there, so dividing
    // by the reference takes out the window's gain.
    double sum = 0.0;
    for (const double v : window)
        sum += v;
    // A full-scale sine's bin holds |X|^2 = (fullScale x sum / 2)^2: that bin, one-sided, reads 0 dB.
    const double peak = SampleFullScale(source.Facts()) * sum / 2.0;
    Job job(source, request, hooks, window, peak * peak, firstColumn, count, out);

    // The calling thread's own buffers first: it does the work when no helper can.
    std::unique_ptr<WorkerBuffers> own;
    // Allocated before any thread starts, so running out of memory here returns with no column
    // computed.
    try {
        own = std::make_unique<WorkerBuffers>(request.fftLength);
    } catch (const std::bad_alloc&) {
        return SpectrogramError::OutOfMemory;
    }
    const int wanted = request.threads > 0 ? request.threads : GrantedCores();
    // More threads than columns would have nothing to claim.
    const int threads = std::max(1, std::min(wanted, count));
    // A part a thread: each takes columns as it comes free. A helper that cannot get its
    // memory (each thread's allocator arena counts against an address-space limit)
    // leaves the columns to the others.
    FirstFailure failure;
    RunPartsToValue(threads, failure, [&](int part) {
        if (part == 0) {
            Work(job, *own);
            return;
        }
        std::unique_ptr<WorkerBuffers> buffers;
        try {
            buffers = std::make_unique<WorkerBuffers>(request.fftLength);
        } catch (const std::bad_alloc&) {
            // Returns before claiming a column, so nothing is lost: the counter has not moved.
            return;
        }
        Work(job, *buffers);
    }, threads);
    // Goes through Fail so that an error a worker recorded earlier is the one returned.
    if (failure.Failed())
        job.Fail(failure.Error());
    if (job.error != SpectrogramError::None)
        return job.error;
    // Checked after the error, which takes precedence. A cancel set after the last column still
    // returns Cancelled, though the levels are all written.
    if (hooks.cancel != nullptr && hooks.cancel->load())
        return SpectrogramError::Cancelled;
    return SpectrogramError::None;
}

SpectrogramResult ComputeSpectrogram(const SignalSource& source, const SpectrogramRequest& request,
                                     const SpectrogramHooks& hooks)
{
    SpectrogramResult result;
    if (!ValidRequest(source, request)) {
        result.error = SpectrogramError::BadRequest;
        return result;
    }
    SpectrogramColumns& c = result.columns;
    c.columns = request.columns;
    c.fftLength = request.fftLength;
    c.bins = request.fftLength / 2 + 1;
    c.sampleRateHz = source.Facts().sampleRateHz;
    c.fromFrame = request.fromFrame;
    c.toFrame = request.toFrame;
    try {
        // The levels start at 0.0, which reads as full scale, not silence. After an error or a
        // cancel, columns not reached still hold it, so check the error before using them.
        c.levelsDb.resize(static_cast<std::size_t>(c.columns) * static_cast<std::size_t>(c.bins));
    } catch (const std::bad_alloc&) {
        result.error = SpectrogramError::OutOfMemory;
        return result;
    }
    result.error = ComputeSpectrogramColumns(source, request, 0, request.columns, c.levelsDb.data(), hooks);
    return result;
}

} // namespace analysis
