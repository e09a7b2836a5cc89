#include "analysis/SinusoidRefine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "analysis/Cholesky.h"
#include "analysis/SinusoidFit.h"
#include "analysis/ToneFitBins.h"

namespace analysis {

namespace {

constexpr int kMaxIterations = 100;
constexpr double kMaxLambda = 1e12;
constexpr double kSettledFraction = 1e-12;
constexpr double kResolution = 1e-15;  // of the target's energy: the error's rounding
constexpr int kMaxRejected = 8;

std::size_t Idx(int i) { return static_cast<std::size_t>(i); }

// Solves the damped normal equations over the parameters marked active (the others keep
// a zero step). Marquardt's scaling: the diagonal grows by lambda times itself.
bool DampedStep(const std::vector<double>& gram, const std::vector<double>& gradient, const std::vector<bool>& active,
                double lambda, std::vector<double>& step)
{
    const int p = static_cast<int>(gradient.size());
    std::vector<int> map;
    for (int i = 0; i < p; ++i)
        if (active[Idx(i)])
            map.push_back(i);
    const int n = static_cast<int>(map.size());
    double largest = 0.0;
    for (int i : map)
        largest = std::max(largest, gram[Idx(i * p + i)]);
    if (!(largest > 0.0))
        return false;
    std::vector<double> a(Idx(n * n));
    std::vector<double> b(Idx(n));
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c)
            a[Idx(r * n + c)] = gram[Idx(map[Idx(r)] * p + map[Idx(c)])];
        // A column that vanishes (a tone of no amplitude has no frequency slope) still
        // gets a floor, so that its step is zero rather than undefined.
        // (against its own scale: a frequency's column outweighs an amplitude's by N^2).
        const double own = a[Idx(r * n + r)];
        a[Idx(r * n + r)] += lambda * own + std::max(1e-14 * own, 1e-30 * largest);
        b[Idx(r)] = gradient[Idx(map[Idx(r)])];
    }
    if (!SolveCholesky(a, b, n))
        return false;
    std::fill(step.begin(), step.end(), 0.0);
    for (int r = 0; r < n; ++r)
        step[Idx(map[Idx(r)])] = b[Idx(r)];
    return true;
}

} // namespace

double Refine(SinusoidFit& fit, std::vector<double>& theta, double binRad, bool amplitudesFirst, int polishSteps)
{
    const int params = fit.Params();
    const int count = fit.Tones();
    const double low = kEdgeBins * binRad;
    const double high = kTonePi - kEdgeBins * binRad;
    std::vector<double> gram(Idx(params * params));
    std::vector<double> gradient(Idx(params));
    std::vector<double> step(Idx(params));
    std::vector<bool> active(Idx(params), true);

    if (amplitudesFirst) {
        fit.Evaluate(theta);
        fit.Normal(gram, gradient, true);
        for (int j = 0; j < count; ++j)
            active[Idx(fit.ToneParam(j) + 2)] = false;
        if (DampedStep(gram, gradient, active, 0.0, step))
            for (int i = 0; i < params; ++i)
                theta[Idx(i)] += step[Idx(i)];
        std::fill(active.begin(), active.end(), true);
    }

    double cost = fit.Evaluate(theta);
    fit.Normal(gram, gradient, true);
    double lambda = 1e-4;
    const double keepGramRad = 1e-3 * binRad;  // steps below a thousandth of a bin
    std::vector<double> trial(Idx(params));
    bool atTheta = true;  // the fit's last Evaluate was at theta
    bool stepped = false;
    int rejected = 0;
    for (int iteration = 0; iteration < kMaxIterations && lambda < kMaxLambda; ++iteration) {
        if (!DampedStep(gram, gradient, active, lambda, step)) {
            lambda *= 10.0;
            continue;
        }
        // The decrease the linearised model promises; when even that is negligible the
        // minimum is reached (to the doubles' resolution of the error).
        double promised = 0.0;
        for (int i = 0; i < params; ++i)
            promised += step[Idx(i)] * gradient[Idx(i)];
        // Below the rounding of the error's own sum a decrease cannot be seen.
        if (!(promised > kSettledFraction * cost + kResolution * fit.Energy()) || rejected >= kMaxRejected)
            break;
        double moved = 0.0;
        for (int i = 0; i < params; ++i)
            trial[Idx(i)] = theta[Idx(i)] + step[Idx(i)];
        for (int j = 0; j < count; ++j) {
            const double from = theta[Idx(fit.ToneParam(j) + 2)];
            double& omega = trial[Idx(fit.ToneParam(j) + 2)];
            omega = std::clamp(omega, std::max(from - binRad, low), std::min(from + binRad, high));
            moved = std::max(moved, std::fabs(omega - from));
        }
        const double trialCost = fit.Evaluate(trial);
        if (!(trialCost <= cost)) {
            lambda *= 10.0;  // the normal equations of theta still hold
            atTheta = false;
            ++rejected;
            continue;
        }
        rejected = 0;
        theta.swap(trial);
        cost = trialCost;
        atTheta = true;
        stepped = true;
        fit.Normal(gram, gradient, moved > keepGramRad);
        lambda = std::max(lambda * 0.1, 1e-12);
    }
    // Undamped steps at the end: along a valley the damping creeps (a tone against the
    // constant or the half-rate term next to it), where Gauss-Newton goes straight down.
    for (int polish = 0; stepped && polish < polishSteps; ++polish) {
        if (!atTheta)
            fit.Evaluate(theta);
        atTheta = true;
        fit.Normal(gram, gradient, true);
        if (!DampedStep(gram, gradient, active, 0.0, step))
            break;
        for (int i = 0; i < params; ++i)
            trial[Idx(i)] = theta[Idx(i)] + step[Idx(i)];
        bool inside = true;
        for (int j = 0; j < count; ++j) {
            const double omega = trial[Idx(fit.ToneParam(j) + 2)];
            inside = inside && omega > low && omega < high && std::fabs(omega - theta[Idx(fit.ToneParam(j) + 2)]) < binRad;
        }
        if (!inside)
            break;
        const double trialCost = fit.Evaluate(trial);
        if (!(trialCost < cost)) {
            atTheta = false;
            break;
        }
        theta.swap(trial);
        cost = trialCost;
    }
    if (!atTheta)
        cost = fit.Evaluate(theta);
    return cost;
}

} // namespace analysis
