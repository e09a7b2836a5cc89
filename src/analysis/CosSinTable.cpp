/*
 * Fills both tables by turning four staggered starting points through a fixed angle, recomputing
 * them exactly at each restart.
 */
#include "analysis/CosSinTable.h"

#include <cmath>

namespace analysis {

void CosSinTable(double omega, double t0, int length, double* c, double* s, int restart)
{
    // Four chains that each step four samples, so that they do not wait on one another.
    const double stepC = std::cos(4.0 * omega);
    const double stepS = std::sin(4.0 * omega);
    double cc[4], ss[4];
    for (int k = 0; k < 4; ++k) {
        cc[k] = std::cos(omega * (t0 + k));
        ss[k] = std::sin(omega * (t0 + k));
    }
    int n = 0;
    for (; n + 4 <= length; n += 4) {
        // The first values are exact already, hence n > 0.
        if (n > 0 && n % restart == 0)
            for (int k = 0; k < 4; ++k) {
                cc[k] = std::cos(omega * (t0 + n + k));
                ss[k] = std::sin(omega * (t0 + n + k));
            }
        for (int k = 0; k < 4; ++k) {
            c[n + k] = cc[k];
            s[n + k] = ss[k];
            // Held back because the sine's step still needs the old cosine.
            const double next = cc[k] * stepC - ss[k] * stepS;
            ss[k] = ss[k] * stepC + cc[k] * stepS;
            cc[k] = next;
        }
    }
    // The chains already stand at the next four samples: for length 10, chains 0 and 1 supply
    // samples 8 and 9.
    for (int k = 0; n < length; ++n, ++k) {
        c[n] = cc[k];
        s[n] = ss[k];
    }
}

} // namespace analysis
