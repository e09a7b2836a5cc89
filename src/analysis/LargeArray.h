// A zeroed array of doubles for the long transforms and their sums: aligned for SIMD and,
// from 2 MiB on, on huge pages where the kernel gives them on request. A 2^20-point
// transform walks 8 MB in strides; with 4 KiB pages nearly every stride misses the TLB.
#pragma once

#include <cstddef>

namespace analysis {

class LargeArray {
public:
    LargeArray() = default;
    // std::bad_alloc when the memory is not there.
    explicit LargeArray(std::size_t count);
    ~LargeArray();
    LargeArray(LargeArray&& other) noexcept;
    LargeArray& operator=(LargeArray&& other) noexcept;
    LargeArray(const LargeArray&) = delete;
    LargeArray& operator=(const LargeArray&) = delete;

    double* data() { return m_data; }
    const double* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    double* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace analysis
