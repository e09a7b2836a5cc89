#include "analysis/WaveformColumns.h"

#include <algorithm>
#include <limits>

#include "analysis/SampleFullScale.h"
#include "analysis/SpectrogramColumns.h"

namespace analysis {

namespace {

constexpr std::int64_t kBlockSamples = std::int64_t{1} << 16;

} // namespace

WaveformResult ComputeWaveformColumns(const SignalSource& source, const ChannelChoice& channel, std::int64_t fromFrame,
                                      std::int64_t toFrame, int columns, const std::atomic<bool>* cancel)
{
    WaveformResult result;
    if (columns <= 0 || fromFrame < 0 || toFrame < fromFrame)
        return result;
    SpectrogramRequest slices;
    slices.fromFrame = fromFrame;
    slices.toFrame = toFrame;
    slices.columns = columns;
    const double scale = 1.0 / SampleFullScale(source.Facts());
    result.columns.low.assign(static_cast<std::size_t>(columns), 0.0f);
    result.columns.high.assign(static_cast<std::size_t>(columns), 0.0f);
    std::vector<double> block(static_cast<std::size_t>(kBlockSamples));
    for (int c = 0; c < columns; ++c) {
        const std::int64_t start = SpectrogramColumnStart(slices, c);
        const std::int64_t end = SpectrogramColumnStart(slices, c + 1);
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (std::int64_t at = start; at < end; at += kBlockSamples) {
            const auto count = static_cast<std::size_t>(std::min(kBlockSamples, end - at));
            const SourceError e = source.Read(channel, at, count, block.data());
            if (e != SourceError::None) {
                result.error = e;
                return result;
            }
            const auto [lo, hi] = std::minmax_element(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
            low = std::min(low, *lo);
            high = std::max(high, *hi);
        }
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            result.cancelled = true;
            return result;
        }
        if (start < end) {
            result.columns.low[static_cast<std::size_t>(c)] = static_cast<float>(low * scale);
            result.columns.high[static_cast<std::size_t>(c)] = static_cast<float>(high * scale);
        }
    }
    return result;
}

} // namespace analysis
