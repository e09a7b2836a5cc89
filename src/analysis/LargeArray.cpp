#include "analysis/LargeArray.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace analysis {

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kSimdAlignment = 64;

// To whole small pages only: the huge pages cover the 2 MiB steps the array fills, the
// tail takes small ones (a transform's 2^20 + 2 doubles would waste a huge page).
std::size_t MappedBytes(std::size_t count) { return (count * sizeof(double) + kPageBytes - 1) / kPageBytes * kPageBytes; }

// Fresh pages from the kernel, zeroed as they are first touched, on a huge page boundary.
void* MapAligned(std::size_t bytes)
{
    void* mapped = mmap(nullptr, bytes + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::uintptr_t end = start + bytes + kHugePageBytes;
    if (end > aligned + bytes)
        munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    // Only advice: where the kernel keeps huge pages off, the array works on small ones.
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

} // namespace

LargeArray::LargeArray(std::size_t count) : m_size(count)
{
    if (count == 0)
        return;
    if (count * sizeof(double) >= kHugePageBytes) {
        m_data = static_cast<double*>(MapAligned(MappedBytes(count)));
        if (m_data == nullptr)
            throw std::bad_alloc();
        return;
    }
    void* memory = nullptr;
    if (posix_memalign(&memory, kSimdAlignment, count * sizeof(double)) != 0)
        throw std::bad_alloc();
    std::memset(memory, 0, count * sizeof(double));
    m_data = static_cast<double*>(memory);
}

LargeArray::~LargeArray()
{
    if (m_data == nullptr)
        return;
    if (m_size * sizeof(double) >= kHugePageBytes)
        munmap(m_data, MappedBytes(m_size));
    else
        std::free(m_data);
}

LargeArray::LargeArray(LargeArray&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

LargeArray& LargeArray::operator=(LargeArray&& other) noexcept
{
    if (this != &other) {
        LargeArray gone(std::move(*this));
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

} // namespace analysis
