/*
 * Supplies the pieces of a Gauss-Newton fit of sinusoids: Evaluate turns a parameter vector into
 * model, weighted residual and Jacobian columns, and Normal reduces these to dot products. Normal
 * reads what the last Evaluate left behind, so it must run before another trial overwrites the
 * columns. The samples and the window are kept as pointers and have to outlive the object.
 */
#include "analysis/SinusoidFit.h"

#include <algorithm>
#include <cstddef>

#include "analysis/DotProduct.h"

namespace analysis {

namespace {

std::size_t Idx(int i) { return static_cast<std::size_t>(i); }

} // namespace

SinusoidFit::SinusoidFit(const double* y, const double* window, int length, int tones, bool withDc, bool withHalfRate)
    : m_y(y), m_w(window), m_length(length), m_tones(tones), m_linear((withDc ? 1 : 0) + (withHalfRate ? 1 : 0)),
      m_params(m_linear + 3 * tones), m_withDc(withDc), m_withHalfRate(withHalfRate), m_centre(0.5 * (length - 1)),
      m_columns(Idx(m_params) * Idx(length)), m_residual(Idx(length)), m_model(Idx(length)), m_wt(Idx(length))
{
    for (int n = 0; n < length; ++n) {
        m_wt[Idx(n)] = window[n] * (n - m_centre);
        m_energy += window[n] * y[n] * window[n] * y[n];
    }
}

double SinusoidFit::Evaluate(const std::vector<double>& theta)
{
    double* __restrict model = m_model.data();
    const double* __restrict w = m_w;
    const double dc = m_withDc ? theta[0] : 0.0;
    const double half = m_withHalfRate ? theta[Idx(m_withDc ? 1 : 0)] : 0.0;
    double* col = m_columns.data();
    for (int n = 0; n < m_length; ++n) {
        // The sign counts from the frame's first sample, not from its centre as the tones' time
        // does.
        const double sign = (n & 1) != 0 ? -1.0 : 1.0;
        model[n] = dc + half * sign;
    }
    if (m_withDc) {
        std::copy(w, w + m_length, col);
        col += m_length;
    }
    if (m_withHalfRate) {
        for (int n = 0; n < m_length; ++n)
            col[n] = (n & 1) != 0 ? -w[n] : w[n];
        col += m_length;
    }
    for (int j = 0; j < m_tones; ++j) {
        const double a = theta[Idx(ToneParam(j))];
        const double b = theta[Idx(ToneParam(j) + 1)];
        const double omega = theta[Idx(ToneParam(j) + 2)];
        double* __restrict colA = col + Idx(3 * j) * Idx(m_length);
        double* __restrict colB = colA + m_length;
        double* __restrict colW = colB + m_length;
        const double* __restrict wt = m_wt.data();
        // The two columns first hold the bare cosine and sine; the loop below weights them in
        // place once the model and the slope have used them.
        CosSinAbout(omega, m_centre, m_length, colA, colB);
        for (int n = 0; n < m_length; ++n) {
            const double c = colA[n];
            const double s = colB[n];
            model[n] += a * c + b * s;
            // The slope of a cos(wt) + b sin(wt) in w is t (b cos(wt) - a sin(wt)); wt[n] already
            // carries both t and the weight.
            colW[n] = wt[n] * (b * c - a * s);
            colA[n] = w[n] * c;
            colB[n] = w[n] * s;
        }
    }
    double cost = 0.0;
    for (int n = 0; n < m_length; ++n) {
        // Data minus model, so that the solved step is added to theta, not subtracted.
        const double r = w[n] * (m_y[n] - model[n]);
        m_residual[Idx(n)] = r;
        cost += r * r;
    }
    return cost;
}

void SinusoidFit::Normal(std::vector<double>& gram, std::vector<double>& gradient, bool withGram) const
{
    for (int p = 0; p < m_params; ++p) {
        const double* cp = Column(p);
        gradient[Idx(p)] = Dot(cp, m_residual.data(), m_length);
        // The matrix is symmetric, so each pair is computed once and mirrored. Without withGram,
        // gram keeps its earlier values, which Refine relies on after very small frequency moves.
        for (int q = 0; withGram && q <= p; ++q) {
            const double g = Dot(cp, Column(q), m_length);
            gram[Idx(p * m_params + q)] = g;
            gram[Idx(q * m_params + p)] = g;
        }
    }
}

} // namespace analysis
