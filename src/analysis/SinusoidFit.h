// The weighted fit of y[t] ~ dc + h (-1)^n + sum_j (a_j cos(w_j t) + b_j sin(w_j t)) over
// the real samples, t counted from the frame's middle so that frequency and phase
// decouple; the constant and the half-rate term only where asked. The parameters are
// dc, h (those present), then a_j, b_j, w_j per tone.
#pragma once

#include <cstddef>
#include <vector>

#include "analysis/CosSinTable.h"

namespace analysis {

// cos and sin of omega (t - centre) along length samples.
inline void CosSinAbout(double omega, double centre, int length, double* c, double* s)
{
    CosSinTable(omega, -centre, length, c, s);
}

class SinusoidFit {
public:
    SinusoidFit(const double* y, const double* window, int length, int tones, bool withDc, bool withHalfRate);

    // The weighted target's energy: the error's own rounding is a small part of it.
    double Energy() const { return m_energy; }

    int Params() const { return m_params; }
    int Linear() const { return m_linear; }
    int Tones() const { return m_tones; }
    int Length() const { return m_length; }
    int ToneParam(int j) const { return m_linear + 3 * j; }

    // Fills the weighted Jacobian, the model and the weighted residual at theta; returns
    // the weighted squared error.
    double Evaluate(const std::vector<double>& theta);

    // The normal equations of the last Evaluate: gradient = J'r and, when asked, gram = J'J.
    void Normal(std::vector<double>& gram, std::vector<double>& gradient, bool withGram) const;

    const double* Column(int p) const
    {
        return &m_columns[static_cast<std::size_t>(p) * static_cast<std::size_t>(m_length)];
    }
    // The unweighted model of the last Evaluate.
    const std::vector<double>& Model() const { return m_model; }

private:
    const double* m_y;
    const double* m_w;
    int m_length;
    int m_tones;
    int m_linear;
    int m_params;
    bool m_withDc;
    bool m_withHalfRate;
    double m_centre;
    std::vector<double> m_columns;  // m_params columns of m_length
    std::vector<double> m_residual;
    std::vector<double> m_model;
    std::vector<double> m_wt;  // the weight times t
    double m_energy = 0.0;
};

} // namespace analysis
