// Solves a x = b for a symmetric positive definite a (n x n, row-major) by Cholesky: the
// normal equations of every least-squares fit of sinusoids.
#pragma once

#include <vector>

namespace analysis {

// a is overwritten by its factor; b holds rhs right-hand sides of n values one after
// another and receives the solutions. False when a is not positive definite.
bool SolveCholesky(std::vector<double>& a, std::vector<double>& b, int n, int rhs = 1);

} // namespace analysis
