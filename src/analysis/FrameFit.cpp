#include "analysis/FrameFit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "analysis/Cholesky.h"
#include "analysis/DotProduct.h"
#include "analysis/NoiseFloor.h"
#include "analysis/SinusoidRefine.h"
#include "analysis/ThreadRealFft.h"
#include "analysis/ToneEstimator.h"
#include "analysis/ToneFitBins.h"

namespace analysis {

namespace {

constexpr int kMaxSweeps = 40;
constexpr int kPolishSteps = 3;
constexpr int kMultiStartTones = 4;  // undamped steps after the damped ones, next to 0 or half the rate
constexpr int kMaxGroupTones = 8;
constexpr int kJointLength = 4096;
constexpr int kMaxShortGroupTones = 24;
constexpr double kEdgeStartBins = 3.0;  // a new tone this close to an end starts from several places
constexpr double kMergeBins = 0.3;  // two tones this close are one
// Noise below these is not noise but the arithmetic's own residue: 140 dB under the
// frame's largest sample (the fit stops where its error's rounding hides a decrease, and
// what it leaves there may read up to about 150 dB under).
constexpr double kResidueFraction = 1e-7;

std::size_t Idx(int i) { return static_cast<std::size_t>(i); }

} // namespace

FrameFit::FrameFit(const ToneFrame& frame, int length)
    : m_x(frame.samples), m_w(frame.window), m_length(length), m_n(frame.length), m_half(frame.length / 2),
      m_binRad(2.0 * kTonePi / frame.length), m_model(Idx(length), 0.0)
{
    double peak = 0.0;
    for (int n = 0; n < length; ++n) {
        m_weightSquares += m_w[n] * m_w[n];
        peak = std::max(peak, std::fabs(m_x[n]));
    }
    const double residue = kResidueFraction * peak;
    m_noiseFloor = std::max(residue * residue, frame.quantum * frame.quantum / 12.0);
}

void FrameFit::Fit()
{
    std::sort(m_tones.begin(), m_tones.end(), [](const FitTone& l, const FitTone& r) { return l.omega < r.omega; });
    MakeGroups();
    RebuildModel();
    double lastCost = -1.0;
    if (m_groups.empty()) {
        double cost = 0.0;
        FitStandalone(cost);
        return;
    }
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        double moved = 0.0;
        double cost = 0.0;
        for (std::size_t g = 0; g < m_groups.size(); ++g)
            FitGroup(g, sweep == 0, moved, cost);
        if (m_groups.size() == 1 && m_dcInGroup && m_halfRateInGroup)
            break;  // the one group was the whole joint fit
        // Done when a sweep no longer lowers the error: what a parameter still moves is
        // then far below what the noise lets it vary by.
        if (moved < 1e-9 * m_binRad || (lastCost >= 0.0 && lastCost - cost <= 1e-7 * lastCost))
            break;
        lastCost = cost;
    }
}

bool FrameFit::DropDegenerate()
{
    const std::size_t before = m_tones.size();
    std::vector<FitTone> kept;
    for (const FitTone& t : m_tones) {
        const double amplitude = std::hypot(t.a, t.b);
        const bool atEdge = t.omega <= (kEdgeBins + 1e-6) * m_binRad || t.omega >= kTonePi - (kEdgeBins + 1e-6) * m_binRad;
        if (!std::isfinite(amplitude) || !std::isfinite(t.omega) || !(amplitude > 0.0) || atEdge)
            continue;
        bool merged = false;
        for (FitTone& k : kept)
            if (std::fabs(k.omega - t.omega) < kMergeBins * m_binRad) {
                if (amplitude > std::hypot(k.a, k.b))
                    k = t;
                merged = true;
            }
        if (!merged)
            kept.push_back(t);
    }
    m_tones.swap(kept);
    return m_tones.size() != before;
}

std::vector<double> FrameFit::ResidualPower() const
{
    std::vector<double> r(Idx(m_n), 0.0);
    for (int n = 0; n < m_length; ++n)
        r[Idx(n)] = m_w[n] * (m_x[n] - m_model[Idx(n)]);
    std::vector<double> power(Idx(m_half + 1));
    ThreadRealFft(m_n).Power(r.data(), power.data());
    return power;
}

NoiseFloor FrameFit::FloorOf(const std::vector<double>& residualPower) const
{
    return NoiseFloor(residualPower, m_half, NoiseFloorPerBin(), m_tones, m_binRad);
}

double FrameFit::NoiseVariance(const NoiseFloor& floor, double bin, bool closely) const
{
    const double perBin = closely ? floor.MeanPerBin(bin) : floor.PerBin(bin);
    return std::max(perBin / std::max(m_weightSquares, 1e-300), m_noiseFloor);
}

std::vector<double> FrameFit::Significance()
{
    std::vector<double> result(m_tones.size() + 1, 0.0);
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        const Group& group = m_groups[g];
        const int tones = group.count;
        std::vector<double> target(Idx(m_length));
        SinusoidFit fit = PrepareGroup(g, target);
        std::vector<double> theta = GroupTheta(g);
        fit.Evaluate(theta);
        // The linear columns: the constant and half-rate term, a_j and b_j; then the
        // frequencies, which the fit was free to move: next to a tone (its mirror at 0 or
        // half the rate, a close neighbour) what that freedom takes is not significance.
        std::vector<int> cols;
        for (int p = 0; p < fit.Linear(); ++p)
            cols.push_back(p);
        for (int j = 0; j < tones; ++j) {
            cols.push_back(fit.ToneParam(j));
            cols.push_back(fit.ToneParam(j) + 1);
        }
        for (int j = 0; j < tones; ++j)
            if (Dot(fit.Column(fit.ToneParam(j) + 2), fit.Column(fit.ToneParam(j) + 2), m_length) > 0.0)
                cols.push_back(fit.ToneParam(j) + 2);
        const int n = static_cast<int>(cols.size());
        std::vector<double> gram(Idx(n * n)), squared(Idx(n * n));
        std::vector<double> w2(Idx(m_length));
        for (int t = 0; t < m_length; ++t)
            w2[Idx(t)] = m_w[t] * m_w[t];
        std::vector<double> weighted(Idx(m_length));
        for (int p = 0; p < n; ++p) {
            const double* cp = fit.Column(cols[Idx(p)]);
            for (int t = 0; t < m_length; ++t)
                weighted[Idx(t)] = cp[t] * w2[Idx(t)];
            for (int q = 0; q <= p; ++q) {
                const double* cq = fit.Column(cols[Idx(q)]);
                gram[Idx(p * n + q)] = gram[Idx(q * n + p)] = Dot(cp, cq, m_length);
                squared[Idx(p * n + q)] = squared[Idx(q * n + p)] = Dot(weighted.data(), cq, m_length);
            }
        }
        // Each column to unit norm: a frequency's column outweighs an amplitude's by N^2.
        std::vector<double> scale(Idx(n));
        for (int i = 0; i < n; ++i)
            scale[Idx(i)] = std::sqrt(gram[Idx(i * n + i)]);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double d = scale[Idx(i)] * scale[Idx(j)];
                gram[Idx(i * n + j)] = d > 0.0 ? gram[Idx(i * n + j)] / d : (i == j ? 1.0 : 0.0);
                squared[Idx(i * n + j)] = d > 0.0 ? squared[Idx(i * n + j)] / d : 0.0;
            }
        // The covariance of the estimates for white noise of unit variance: G^-1 K G^-1,
        // the weights not being the noise's inverse variance.
        std::vector<double> inverse(Idx(n * n), 0.0);
        for (int i = 0; i < n; ++i)
            inverse[Idx(i * n + i)] = 1.0;
        std::vector<double> factor = gram;
        if (!SolveCholesky(factor, inverse, n, n))
            continue;  // collinear: nothing in this group stands out
        std::vector<double> temp(Idx(n * n), 0.0), cov(Idx(n * n), 0.0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                double s = 0.0;
                for (int k = 0; k < n; ++k)
                    s += inverse[Idx(i * n + k)] * squared[Idx(k * n + j)];
                temp[Idx(i * n + j)] = s;
            }
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                double s = 0.0;
                for (int k = 0; k < n; ++k)
                    s += temp[Idx(i * n + k)] * inverse[Idx(k * n + j)];
                const double d = scale[Idx(i)] * scale[Idx(j)];
                cov[Idx(i * n + j)] = d > 0.0 ? s / d : 0.0;
            }
        const int lin = fit.Linear();
        for (int j = 0; j < tones; ++j) {
            const int p = lin + 2 * j;
            const double caa = cov[Idx(p * n + p)], cab = cov[Idx(p * n + p + 1)], cbb = cov[Idx((p + 1) * n + p + 1)];
            const double det = caa * cbb - cab * cab;
            const FitTone& t = m_tones[Idx(group.first + j)];
            if (det > 0.0)
                result[Idx(group.first + j)] = 0.5 * (t.a * t.a * cbb - 2.0 * t.a * t.b * cab + t.b * t.b * caa) / det;
        }
        if (group.halfRate) {
            const int p = group.dc ? 1 : 0;
            const double c = cov[Idx(p * n + p)];
            if (c > 0.0)
                result.back() = 0.5 * m_halfRate * m_halfRate / c;
        }
    }
    if (!m_halfRateInGroup && m_standaloneVariance > 0.0)
        result.back() = 0.5 * m_halfRate * m_halfRate / m_standaloneVariance;
    return result;
}

void FrameFit::MakeGroups()
{
    m_groups.clear();
    // Short frames take larger groups: their columns are short, and the rectangle's
    // coupling of close tones makes the turns between groups slow.
    const int most = m_length <= kJointLength ? kMaxShortGroupTones : kMaxGroupTones;
    const int perGroup = std::clamp((2097152 / std::max(m_length, 1) - 2) / 3, 1, most);
    // A few tones in a short frame: one joint fit costs less than the turns.
    const bool joint = static_cast<int>(m_tones.size()) <= kMaxGroupTones && m_length <= kJointLength;
    for (int i = 0; i < static_cast<int>(m_tones.size()); ++i) {
        const bool joins = !m_groups.empty() && m_groups.back().count < perGroup &&
                           (joint || m_tones[Idx(i)].omega - m_tones[Idx(i - 1)].omega < kGroupBins * m_binRad);
        if (joins)
            ++m_groups.back().count;
        else
            m_groups.push_back({i, 1, false, false});
    }
    // The constant and the half-rate term go with the group next to them, or with the
    // only group (which is then the whole joint fit); else they are fitted on their own.
    const bool single = m_groups.size() == 1;
    m_dcInGroup = !m_groups.empty() && (single || m_tones.front().omega < kGroupBins * m_binRad);
    m_halfRateInGroup =
        m_halfRateFree && !m_groups.empty() && (single || m_tones.back().omega > kTonePi - kGroupBins * m_binRad);
    if (m_dcInGroup)
        m_groups.front().dc = true;
    if (m_halfRateInGroup)
        m_groups.back().halfRate = true;
}

void FrameFit::RebuildModel()
{
    const double centre = 0.5 * (m_length - 1);
    std::vector<double> c(Idx(m_length)), s(Idx(m_length));
    for (int n = 0; n < m_length; ++n)
        m_model[Idx(n)] = m_dc + ((n & 1) != 0 ? -m_halfRate : m_halfRate);
    for (const FitTone& t : m_tones) {
        CosSinAbout(t.omega, centre, m_length, c.data(), s.data());
        for (int n = 0; n < m_length; ++n)
            m_model[Idx(n)] += t.a * c[Idx(n)] + t.b * s[Idx(n)];
    }
}

SinusoidFit FrameFit::PrepareGroup(std::size_t g, std::vector<double>& target)
{
    const Group& group = m_groups[g];
    std::vector<double> own(Idx(m_length), 0.0);
    GroupModel(g, own);
    for (int n = 0; n < m_length; ++n)
        target[Idx(n)] = m_x[n] - (m_model[Idx(n)] - own[Idx(n)]);
    return SinusoidFit(target.data(), m_w, m_length, group.count, group.dc, group.halfRate);
}

void FrameFit::GroupModel(std::size_t g, std::vector<double>& out) const
{
    const Group& group = m_groups[g];
    const double centre = 0.5 * (m_length - 1);
    const double dc = group.dc ? m_dc : 0.0;
    const double half = group.halfRate ? m_halfRate : 0.0;
    for (int n = 0; n < m_length; ++n)
        out[Idx(n)] = dc + ((n & 1) != 0 ? -half : half);
    std::vector<double> c(Idx(m_length)), s(Idx(m_length));
    for (int j = 0; j < group.count; ++j) {
        const FitTone& t = m_tones[Idx(group.first + j)];
        CosSinAbout(t.omega, centre, m_length, c.data(), s.data());
        for (int n = 0; n < m_length; ++n)
            out[Idx(n)] += t.a * c[Idx(n)] + t.b * s[Idx(n)];
    }
}

std::vector<double> FrameFit::GroupTheta(std::size_t g) const
{
    const Group& group = m_groups[g];
    std::vector<double> theta;
    if (group.dc)
        theta.push_back(m_dc);
    if (group.halfRate)
        theta.push_back(m_halfRate);
    for (int j = 0; j < group.count; ++j) {
        const FitTone& t = m_tones[Idx(group.first + j)];
        theta.insert(theta.end(), {t.a, t.b, t.omega});
    }
    return theta;
}

void FrameFit::FitGroup(std::size_t g, bool first, double& moved, double& cost)
{
    const Group& group = m_groups[g];
    std::vector<double> target(Idx(m_length));
    std::vector<double> old(Idx(m_length), 0.0);
    GroupModel(g, old);
    SinusoidFit fit = PrepareGroup(g, target);
    std::vector<double> theta = GroupTheta(g);
    const double lowest = m_tones[Idx(group.first)].omega;
    const double highest = m_tones[Idx(group.first + group.count - 1)].omega;
    const bool nearZero = lowest < kEdgeStartBins * m_binRad;
    const bool nearHalf = highest > kTonePi - kEdgeStartBins * m_binRad;
    const int edge = nearZero ? 0 : group.count - 1;
    const std::size_t at = Idx(fit.ToneParam(edge) + 2);
    // (In a small group: with many tones each start is a costly fit.)
    if (first && (nearZero || nearHalf) && group.count <= kMultiStartTones && theta[at - 2] == 0.0 && theta[at - 1] == 0.0) {
        // Next to 0 or half the rate a new tone's lobe merges with its mirror and the
        // error has more than one valley: it starts from several places.
        std::vector<double> best = theta;
        double bestCost = Refine(fit, best, m_binRad, true, kPolishSteps);
        for (const double bins : {0.4, 0.7, 1.0, 1.4, 2.0, 3.0}) {
            std::vector<double> trial = GroupTheta(g);
            trial[at] = nearZero ? bins * m_binRad : kTonePi - bins * m_binRad;
            const double trialCost = Refine(fit, trial, m_binRad, true, kPolishSteps);
            if (trialCost < bestCost) {
                bestCost = trialCost;
                best = trial;
            }
        }
        theta = best;
        fit.Evaluate(theta);
    } else {
        Refine(fit, theta, m_binRad, first, nearZero || nearHalf ? kPolishSteps : 0);
    }
    std::size_t p = 0;
    if (group.dc)
        m_dc = theta[p++];
    if (group.halfRate)
        m_halfRate = theta[p++];
    for (int j = 0; j < group.count; ++j, p += 3) {
        FitTone& t = m_tones[Idx(group.first + j)];
        moved = std::max(moved, std::fabs(theta[p + 2] - t.omega));
        t = {theta[p], theta[p + 1], theta[p + 2]};
    }
    const std::vector<double>& model = fit.Model();
    for (int n = 0; n < m_length; ++n)
        m_model[Idx(n)] += model[Idx(n)] - old[Idx(n)];
    if (g + 1 == m_groups.size())
        FitStandalone(cost);
}

void FrameFit::FitStandalone(double& cost)
{
    double s11 = 0.0, s12 = 0.0, s22 = 0.0, r1 = 0.0, r2 = 0.0;
    for (int n = 0; n < m_length; ++n) {
        const double w2 = m_w[n] * m_w[n];
        const double sign = (n & 1) != 0 ? -1.0 : 1.0;
        const double r = m_x[n] - m_model[Idx(n)];
        s11 += w2;
        s12 += w2 * sign;
        s22 += w2;
        r1 += w2 * r;
        r2 += w2 * sign * r;
    }
    double dDc = 0.0, dHalf = 0.0;
    const bool dc = !m_dcInGroup, half = m_halfRateFree && !m_halfRateInGroup;
    if (dc && half) {
        const double det = s11 * s22 - s12 * s12;
        if (det > 1e-12 * s11 * s22) {
            dDc = (s22 * r1 - s12 * r2) / det;
            dHalf = (s11 * r2 - s12 * r1) / det;
        }
    } else if (dc && s11 > 0.0) {
        dDc = r1 / s11;
    } else if (half && s22 > 0.0) {
        dHalf = r2 / s22;
    }
    m_dc += dDc;
    m_halfRate += dHalf;
    // The half-rate term's variance for unit noise, the constant fitted with it.
    double s4 = 0.0, s4sign = 0.0;
    for (int n = 0; n < m_length; ++n) {
        const double w4 = m_w[n] * m_w[n] * m_w[n] * m_w[n];
        s4 += w4;
        s4sign += (n & 1) != 0 ? -w4 : w4;
    }
    m_standaloneVariance = 0.0;
    if (half) {
        const double det = s11 * s22 - s12 * s12;
        if (dc && det > 1e-12 * s11 * s22) {
            // Row of the inverse for the half-rate term: (-s12, s11) / det.
            const double u = -s12 / det, v = s11 / det;
            m_standaloneVariance = u * u * s4 + 2.0 * u * v * s4sign + v * v * s4;
        } else if (!dc && s22 > 0.0) {
            m_standaloneVariance = s4 / (s22 * s22);
        }
    }
    cost = 0.0;
    for (int n = 0; n < m_length; ++n) {
        m_model[Idx(n)] += dDc + ((n & 1) != 0 ? -dHalf : dHalf);
        const double r = m_w[n] * (m_x[n] - m_model[Idx(n)]);
        cost += r * r;
    }
}

} // namespace analysis
