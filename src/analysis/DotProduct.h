// The dot product of two runs of doubles in eight independent sums the processor can
// overlap: the inner loop of every normal equation of the tone fits.
#pragma once

namespace analysis {

inline double Dot(const double* p, const double* q, int n)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, s5 = 0.0, s6 = 0.0, s7 = 0.0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        s0 += p[i] * q[i];
        s1 += p[i + 1] * q[i + 1];
        s2 += p[i + 2] * q[i + 2];
        s3 += p[i + 3] * q[i + 3];
        s4 += p[i + 4] * q[i + 4];
        s5 += p[i + 5] * q[i + 5];
        s6 += p[i + 6] * q[i + 6];
        s7 += p[i + 7] * q[i + 7];
    }
    for (; i < n; ++i)
        s0 += p[i] * q[i];
    return ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7));
}

} // namespace analysis
