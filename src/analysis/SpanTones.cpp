/*
 * Finds the tones that persist through a span by fitting overlapping frames one by one and pooling
 * what they read. TonesOverSpan splits the frames into contiguous parts run on several threads,
 * each part filling its own list of readings and its own error slot. After the parts are done, one
 * thread joins the lists, sorts them by frequency, cuts them into groups of near neighbours and
 * reduces each large enough group to medians and spreads. A failure or a read error returns before
 * any tone is listed.
 */
#include "analysis/SpanTones.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "analysis/Frame.h"
#include "analysis/GrantedCores.h"
#include "analysis/OnCores.h"
#include "analysis/ToneEstimator.h"

namespace analysis {

namespace {

constexpr int kMaxThreads = 8;
constexpr double kSameToneBins = 1.0;  // readings this close in successive order are one tone

struct Reading {
    double hz, dbfs, snr;
};

// An even count averages the two middle values. After nth_element the elements before mid are its
// lower half, unordered, so their maximum is the other middle value: for 1, 2, 4, 9 that gives (4
// + 2) / 2 = 3.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    if (v.size() % 2 == 1)
        return *mid;
    return 0.5 * (*mid + *std::max_element(v.begin(), mid));
}

// The factor 1.4826 makes the median absolute deviation match the standard deviation for normally
// distributed values, while a few stray readings hardly move it.
double Spread(const std::vector<double>& v, double median)
{
    std::vector<double> d;
    d.reserve(v.size());
    for (double x : v)
        d.push_back(std::fabs(x - median));
    return 1.4826 * Median(d);
}

} // namespace

SpanTonesResult TonesOverSpan(const SignalSource& source, const SpanTonesRequest& r)
{
    SpanTonesResult result;
    const int length = static_cast<int>(r.window.size());
    // A span shorter than one window gives an empty result with zero frames and no error set.
    if (length < ToneEstimator::kMinLength || r.count < length || r.tones < 1)
        return result;
    // A window of 1024 with overlap 0.5 hops 512, so 4096 samples give (4096 - 1024) / 512 + 1 = 7
    // frames. The floor of one keeps the division below valid when the overlap is nearly 1.
    const std::int64_t hop = std::max<std::int64_t>(1, length - static_cast<std::int64_t>(std::floor(r.overlap * length)));
    const std::int64_t frames = (r.count - length) / hop + 1;
    const double rate = source.Facts().sampleRateHz;
    // Every frame's readings, on the cores; a frame asks for a few more tones than listed,
    // so that a tone weaker in some frames is still read in them.
    // Runs of frames handed out as cores come free; the readings are listed in frame order
    // whoever read them.
    const int threads = static_cast<int>(std::clamp<std::int64_t>(GrantedCores(), 1, kMaxThreads));
    // Up to four parts a thread even out uneven work, and never more parts than frames, so none is
    // empty.
    const int used = static_cast<int>(std::min<std::int64_t>(4 * threads, frames));
    std::vector<std::vector<Reading>> parts(static_cast<std::size_t>(used));
    std::vector<SourceError> errors(static_cast<std::size_t>(used), SourceError::None);
    const auto work = [&](int t) {
        // Neighbouring parts share their bound, so no frame is skipped or read twice: 10 frames in
        // 4 parts split at 0, 2, 5, 7 and 10.
        for (std::int64_t f = frames * t / used; f < frames * (t + 1) / used; ++f) {
            const FrameRead read = ReadFrame(source, r.channel, r.start + f * hop, length);
            if (read.error != SourceError::None) {
                errors[static_cast<std::size_t>(t)] = read.error;
                return;
            }
            Frame frame = read.frame;
            frame.fullScale = r.fullScale;
            for (const ToneEstimate& e : ToneEstimator::Estimate(frame, r.window, r.tones + 2, r.quantum))
                parts[static_cast<std::size_t>(t)].push_back({e.frequencyHz, e.levelDbfs, e.snrDb});
        }
    };
    FirstFailure failure;
    if (RunPartsToValue(used, failure, work, threads)) {
        result.failure = failure.Error();
        return result;
    }
    for (SourceError e : errors)
        if (e != SourceError::None) {
            result.error = e;
            return result;
        }
    std::vector<Reading> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    std::sort(all.begin(), all.end(), [](const Reading& a, const Reading& b) { return a.hz < b.hz; });
    result.frames = frames;
    const double binHz = rate / length;
    for (std::size_t i = 0; i < all.size();) {
        // The gap is measured to the previous reading, not to the group's first, so a group can
        // grow wider than a bin. With bins of 46.9 Hz, readings at 1000, 1030 and 1070 Hz form one
        // group. This needs the sort by frequency above.
        std::size_t j = i + 1;
        while (j < all.size() && all[j].hz - all[j - 1].hz < kSameToneBins * binHz)
            ++j;
        // A tone is what most frames hold.
        if (2 * static_cast<std::int64_t>(j - i) >= frames) {
            // Of 7 frames a group needs 4 readings, of 6 frames 3; smaller groups are dropped.
            std::vector<double> hz, db, snr;
            for (std::size_t k = i; k < j; ++k) {
                hz.push_back(all[k].hz);
                db.push_back(all[k].dbfs);
                snr.push_back(all[k].snr);
            }
            SpanTone tone;
            tone.frequencyHz = Median(hz);
            tone.frequencySpreadHz = Spread(hz, tone.frequencyHz);
            tone.levelDbfs = Median(db);
            tone.levelSpreadDb = Spread(db, tone.levelDbfs);
            tone.snrDb = Median(snr);
            tone.frames = static_cast<std::int64_t>(j - i);
            result.tones.push_back(tone);
        }
        i = j;
    }
    // Sorting by level comes before the cut, so the weakest tones go; equal levels stay in
    // frequency order.
    std::stable_sort(result.tones.begin(), result.tones.end(),
                     [](const SpanTone& a, const SpanTone& b) { return a.levelDbfs > b.levelDbfs; });
    if (static_cast<int>(result.tones.size()) > r.tones)
        result.tones.resize(static_cast<std::size_t>(r.tones));
    return result;
}

} // namespace analysis
