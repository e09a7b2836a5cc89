// The two zero-filled sample buffers of a signal, owned until the record takes them over.
#pragma once

#include <cstddef>

class SampleBuffers {
public:
    SampleBuffers() = default;
    ~SampleBuffers();
    SampleBuffers(SampleBuffers&& other) noexcept;
    SampleBuffers& operator=(SampleBuffers&&) = delete;
    SampleBuffers(const SampleBuffers&) = delete;
    SampleBuffers& operator=(const SampleBuffers&) = delete;

    // Two buffers of frames doubles each, all 0.0 (calloc); false when either cannot be had.
    bool Allocate(std::size_t frames);

    double* Left() const { return m_pLeft; }
    double* Right() const { return m_pRight; }

    // Hands both buffers over; the caller frees them with free().
    void Release(double*& left, double*& right);

private:
    double* m_pLeft = nullptr;
    double* m_pRight = nullptr;
};
