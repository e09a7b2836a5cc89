// The discrete Fourier transform of a real frame of any length from 16 to 2^20 points,
// on FFTW (double). The plan of each length is made once, under a lock, and shared;
// each RealFft owns its buffers, so threads that each hold one transform at once.
// The 256-point transform of the plain view is not this one: it keeps its own code.
#pragma once

#include <cstddef>

#include "analysis/LargeArray.h"

namespace analysis {

class RealFft {
public:
    static constexpr int kMinLength = 16;
    static constexpr int kMaxLength = 1 << 20;

    // length must lie in kMinLength..kMaxLength.
    explicit RealFft(int length);
    // Makes the shared plan of a length now (before the threads that use it take their
    // memory); std::bad_alloc when the memory for it is not there.
    static void Prepare(int length);
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int Length() const { return m_length; }
    // The one-sided bins, DC to Nyquist: length / 2 + 1.
    int Bins() const { return m_length / 2 + 1; }

    // The transform's input, Length() values the caller fills (aligned for FFTW).
    double* Input() { return m_buffer.data(); }
    // Transforms Input() in place into Output(): Bins() pairs of real and imaginary
    // parts. In place, the long transforms run in half the memory and much faster.
    void Execute();
    const double* Output() const { return m_buffer.data(); }
    // |X_k|^2 of Input() for k = 0..Bins() - 1 into power.
    void PowerOfInput(double* power);
    // The same for a frame of Length() samples (copied into Input() first).
    void Power(const double* frame, double* power);
    // |X_k| of a frame.
    void Magnitude(const double* frame, double* magnitude);

private:
    int m_length;
    void* m_plan;       // fftw_plan, owned by the shared cache
    LargeArray m_buffer;  // 2 x Bins() doubles: the input, then the output
};

} // namespace analysis
