/*
 * Judges whether the two ends of a span match the rest of it, by the levels of 50 ms blocks.
 * CheckSpanEdges first reads blocks spread over the span for a median level and for how much the
 * levels vary, then walks inward from the head and from the tail until a block fits that median.
 * The reference has to come first, since both walks compare against it. A failed read stops the
 * work and is reported in the result's error.
 */
#include "analysis/SpanEdges.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace analysis {

namespace {

constexpr double kBlockSeconds = 0.05;
constexpr int kLeastBlocks = 8;
constexpr int kReferenceBlocks = 64;  // spread over the span: the median block
constexpr double kSilentDb = -40.0;
constexpr double kSteadyDb = 3.0;
constexpr double kSteadySpanDb = 1.0;

// Takes the upper middle element with no averaging for an even count: of 64 levels, the 33rd
// smallest. The vector must not be empty; the caller passes at least eight levels.
double Median(std::vector<double> v)
{
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

} // namespace

SpanEdges CheckSpanEdges(const SignalSource& source, const ChannelChoice& channel, std::int64_t start, std::int64_t count)
{
    SpanEdges edges;
    const double rate = source.Facts().sampleRateHz;
    // At 48 kHz a block is 2400 samples, so eight blocks need 19200; below 5120 Hz the floor of
    // 256 samples takes over.
    const std::int64_t block = std::max<std::int64_t>(256, std::llround(kBlockSeconds * rate));
    const std::int64_t blocks = count / block;
    if (!(rate > 0.0) || blocks < kLeastBlocks)
        return edges;
    std::vector<double> samples(static_cast<std::size_t>(block));
    // A block's power in dB (of its mean square); -inf for digital silence.
    const auto level = [&](std::int64_t b, double& db) {
        if (source.Read(channel, start + b * block, samples.size(), samples.data()) != SourceError::None)
            return false;
        double sum = 0.0, squares = 0.0;
        for (const double x : samples)
            sum += x;
        // The mean comes off before squaring, so a constant offset does not count as level.
        const double mean = sum / static_cast<double>(block);
        for (const double x : samples)
            squares += (x - mean) * (x - mean);
        db = 10.0 * std::log10(squares / static_cast<double>(block));
        return true;
    };
    std::vector<double> reference;
    const std::int64_t spread = std::min<std::int64_t>(kReferenceBlocks, blocks);
    for (std::int64_t i = 0; i < spread; ++i) {
        double db = 0.0;
        if (!level(blocks * i / spread, db)) {
            edges.error = SourceError::ReadError;
            return edges;
        }
        reference.push_back(db);
    }
    const double median = Median(reference);
    if (!std::isfinite(median))
        return edges;  // mostly silence: no steady part to compare the ends with
    std::sort(reference.begin(), reference.end());
    const double lowQuarter = reference[reference.size() / 4];
    const double highQuarter = reference[reference.size() * 3 / 4];
    // If the lower quartile is -inf while the median is finite, the difference is infinite: the 3
    // dB test is then off and the walks look for silence alone.
    const bool steady = highQuarter - lowQuarter <= kSteadySpanDb;
    const auto kindOf = [&](double db) {
        if (!(db > median + kSilentDb))
            return EdgeKind::kSilent;
        if (steady && std::fabs(db - median) > kSteadyDb)
            return EdgeKind::kNotSteady;
        return EdgeKind::kSteady;
    };
    // An end runs while its blocks are off; silent if all of them are.
    const auto walk = [&](bool fromHead, SpanEdge& edge) {
        std::int64_t off = 0;
        bool allSilent = true;
        for (; off < blocks / 4; ++off) {
            double db = 0.0;
            if (!level(fromHead ? off : blocks - 1 - off, db)) {
                edges.error = SourceError::ReadError;
                return;
            }
            const EdgeKind k = kindOf(db);
            if (k == EdgeKind::kSteady)
                break;
            allSilent = allSilent && k == EdgeKind::kSilent;
        }
        if (off == 0)
            return;
        edge.kind = allSilent ? EdgeKind::kSilent : EdgeKind::kNotSteady;
        edge.count = off * block;
        // The last block ends where the span does, past any part block.
        edge.start = fromHead ? start : start + count - (count - blocks * block) - edge.count;
        // The part block left over goes to the tail. With 20000 samples in blocks of 2400, eight
        // blocks leave 800: one silent block at the end starts at offset 16800, and its count
        // grows from 2400 to 3200.
        if (!fromHead)
            edge.count += count - blocks * block;
    };
    walk(true, edges.head);
    if (edges.error == SourceError::None)
        walk(false, edges.tail);
    return edges;
}

} // namespace analysis
