// The window functions' coefficients for a kind and a frame length. At 256 points the
// six kinds are exactly the view's tables (same constants, same order of operations);
// other lengths follow the same formulas with the length in place of 256.
#pragma once

#include <vector>

namespace analysis {

// The six kinds of the window dialog: 0 rectangle, 1 Hanning, 2 Hamming, 3 Blackman,
// 4 Blackman-Harris, 5 Bartlett. Every other value gives the rectangle.
void FillWindowTable(int kind, int length, double* out);
std::vector<double> MakeWindowTable(int kind, int length);

} // namespace analysis
