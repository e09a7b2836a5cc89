#include "analysis/WindowTable.h"

#include <cmath>

namespace analysis {

void FillWindowTable(int kind, int length, double* out)
{
    const int N = length;
    const double P = 3.1415926;  // the window's own angle constant, not the FFT's
    const double P2 = P + P;
    const double P4 = P2 + P2;
    switch (kind) {
    case 1:  // Hanning
        for (int i = 0; i < N; ++i) {
            const double theta = (P2 * i) / (N - 1);
            out[i] = (1.0 - std::cos(theta)) * 0.5;
        }
        break;
    case 2:  // Hamming
        for (int i = 0; i < N; ++i) {
            const double theta = (P2 * i) / (N - 1);
            out[i] = 0.54 - (std::cos(theta) * 0.46);
        }
        break;
    case 3:  // Blackman
        for (int i = 0; i < N; ++i) {
            const double theta = (P2 * i) / (N - 1);
            const double t = 0.42 - (std::cos(theta) * 0.5);
            const double theta2 = (P4 * i) / (N - 1);
            out[i] = (std::cos(theta2) * 0.08) + t;
        }
        break;
    case 4:  // Blackman-Harris, sampled half an index to the right over N
        for (int i = 0; i < N; ++i) {
            const double x = i + 0.5;
            const double theta1 = (P2 * x) / N;
            const double theta2 = (P4 * x) / N;
            const double theta3 = ((P2 * 3.0) * x) / N;
            const double t1 = 0.35875 - (std::cos(theta1) * 0.48829);
            const double t2 = (std::cos(theta2) * 0.14128) + t1;
            out[i] = t2 - (std::cos(theta3) * 0.01168);
        }
        break;
    case 5: {  // Bartlett: rising then falling around the middle
        const int mid = (N - 1) / 2;
        for (int i = 0; i <= mid; ++i)
            out[i] = static_cast<double>(i + i) / (N - 1);
        for (int i = mid + 1; i < N; ++i)
            out[i] = 2.0 - (static_cast<double>(i + i) / (N - 1));
        break;
    }
    default:  // the rectangle
        for (int i = 0; i < N; ++i)
            out[i] = 1.0;
        break;
    }
}

std::vector<double> MakeWindowTable(int kind, int length)
{
    std::vector<double> table(static_cast<std::size_t>(length > 0 ? length : 0));
    if (length > 0)
        FillWindowTable(kind, length, table.data());
    return table;
}

} // namespace analysis
