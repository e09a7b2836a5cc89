/*
 * Factors the matrix in place into a lower triangle, then solves each right-hand side with it by
 * one forward and one backward pass.
 */
#include "analysis/Cholesky.h"

#include <cmath>
#include <cstddef>

namespace analysis {

namespace {

std::size_t Idx(int i) { return static_cast<std::size_t>(i); }

} // namespace

bool SolveCholesky(std::vector<double>& a, std::vector<double>& b, int n, int rhs)
{
    for (int j = 0; j < n; ++j) {
        double d = a[Idx(j * n + j)];
        for (int k = 0; k < j; ++k)
            d -= a[Idx(j * n + k)] * a[Idx(j * n + k)];
        // Written as a negation so that NaN fails too. By now a may be partly overwritten, but b
        // is untouched.
        if (!(d > 0.0))
            return false;
        d = std::sqrt(d);
        a[Idx(j * n + j)] = d;
        for (int i = j + 1; i < n; ++i) {
            double s = a[Idx(i * n + j)];
            for (int k = 0; k < j; ++k)
                s -= a[Idx(i * n + k)] * a[Idx(j * n + k)];
            a[Idx(i * n + j)] = s / d;
        }
    }
    for (int r = 0; r < rhs; ++r) {
        double* v = &b[Idx(r * n)];
        for (int i = 0; i < n; ++i) {
            double s = v[i];
            for (int k = 0; k < i; ++k)
                s -= a[Idx(i * n + k)] * v[k];
            v[i] = s / a[Idx(i * n + i)];
        }
        // Reads the factor by columns, as its transpose. For a = {4, 2, 2, 5} and b = {8, 8} the
        // factor is 2, 1, 2, the forward pass gives 4, 2 and this one 1.5, 1.
        for (int i = n - 1; i >= 0; --i) {
            double s = v[i];
            for (int k = i + 1; k < n; ++k)
                s -= a[Idx(k * n + i)] * v[k];
            v[i] = s / a[Idx(i * n + i)];
        }
    }
    return true;
}

} // namespace analysis
