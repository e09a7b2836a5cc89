#include "analysis/FramePowerTransform.h"

#include "analysis/QuarterSplitFft.h"
#include "analysis/WholeFrameFft.h"

namespace analysis {

namespace {

// Up to this length one transform still fits the caches, and the quarters gain nothing.
constexpr int kLongestWholePowerFrame = 1 << 17;

bool Quarters(int length, FrameNeed need)
{
    return need == FrameNeed::Powers && length > kLongestWholePowerFrame && QuarterSplitFft::Splits(length);
}

} // namespace

std::unique_ptr<FramePowerTransform> MakeFramePowerTransform(int length, FrameNeed need)
{
    if (Quarters(length, need))
        return std::make_unique<QuarterSplitFft>(length);
    return std::make_unique<WholeFrameFft>(length);
}

void PrepareFramePowerTransform(int length, FrameNeed need)
{
    if (Quarters(length, need))
        QuarterSplitFft::Prepare(length);
    else
        RealFft::Prepare(length);
}

} // namespace analysis
