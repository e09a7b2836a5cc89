#include "wave/SampleBuffers.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>

namespace {

// Zero-filled samples. Large buffers ask for transparent huge pages before their first
// touch: faulting in hundreds of MB 4 KiB at a time costs more than decoding into them.
double* CallocSamples(std::size_t n)
{
    auto* samples = static_cast<double*>(std::calloc(n, sizeof(double)));
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
    if (samples != nullptr && n * sizeof(double) >= 2 * kHugePage) {
        const auto first = reinterpret_cast<std::uintptr_t>(samples);
        const std::uintptr_t begin = (first + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t end = (first + n * sizeof(double)) & ~(kHugePage - 1);
        if (end > begin)
            (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // a hint only
    }
#endif
    return samples;
}

} // namespace

SampleBuffers::~SampleBuffers()
{
    std::free(m_pLeft);
    std::free(m_pRight);
}

SampleBuffers::SampleBuffers(SampleBuffers&& other) noexcept : m_pLeft(other.m_pLeft), m_pRight(other.m_pRight)
{
    other.m_pLeft = nullptr;
    other.m_pRight = nullptr;
}

bool SampleBuffers::Allocate(std::size_t frames)
{
    double* left = CallocSamples(frames);
    double* right = left != nullptr ? CallocSamples(frames) : nullptr;
    if (left == nullptr || right == nullptr) {
        std::free(left);
        return false;
    }
    std::free(m_pLeft);
    std::free(m_pRight);
    m_pLeft = left;
    m_pRight = right;
    return true;
}

void SampleBuffers::Release(double*& left, double*& right)
{
    left = m_pLeft;
    right = m_pRight;
    m_pLeft = nullptr;
    m_pRight = nullptr;
}
