// The whole frame's fit: tones, the constant and the half-rate component, fitted by groups
// of close tones in turn; the noise each tone stands against and how far it stands out.
#pragma once

#include <cstddef>
#include <vector>

#include "analysis/FitTone.h"
#include "analysis/SinusoidFit.h"

struct ToneFrame;

namespace analysis {

class NoiseFloor;

class FrameFit {
public:
    // Over the first length samples of frame (its real ones).
    FrameFit(const ToneFrame& frame, int length);

    std::vector<FitTone>& Tones() { return m_tones; }
    double HalfRate() const { return m_halfRate; }
    double BinRad() const { return m_binRad; }
    double NoiseFloorPerBin() const { return m_noiseFloor * m_weightSquares; }
    // Takes the half-rate term out of the model (it stays 0): where it does not stand out,
    // its freedom only blurs a tone beside it, its lobe merged with its mirror.
    void FixHalfRate()
    {
        m_halfRateFree = false;
        m_halfRate = 0.0;
    }

    // Gauss-Seidel over groups of close tones until nothing moves.
    void Fit();

    // Drops tones that became the constant or the half-rate term, or met another; true
    // when any went.
    bool DropDegenerate();

    // The power of bins 0..N/2 of the weighted residual.
    std::vector<double> ResidualPower() const;

    // The noise along the residual's bins, away from every tone's own lobe.
    NoiseFloor FloorOf(const std::vector<double>& residualPower) const;
    // The noise's variance a sample at bin (fractional), from floor; never below the
    // samples' rounding or the arithmetic's.
    // closely is the floor's closest reading rather than the one a tone must stand above.
    double NoiseVariance(const NoiseFloor& floor, double bin, bool closely = false) const;

    // How much better the tones at indices (and the constant) explain the frame than a
    // polynomial of degree does in their place, as a Wald statistic over two against unit
    // noise: near zero for a drift (a rumble of less than a period) that a fitted
    // sinusoid only happens to follow.
    double BeyondDrift(const std::vector<std::size_t>& indices, int degree) const;
    // Takes that polynomial out of the samples the fit sees, in the place of those tones
    // and the constant (which the caller then drops and fits again).
    void TakeDrift(const std::vector<std::size_t>& indices, int degree);

    // Each tone's Wald statistic over two (the half-rate term's last), against unit noise:
    // how far its amplitude stands out of what the noise lets it vary by.
    std::vector<double> Significance();

private:
    struct Group {
        int first = 0;
        int count = 0;
        bool dc = false;
        bool halfRate = false;
    };

    void MakeGroups();

    // The model of everything, from the parameters.
    void RebuildModel();

    // The group's own model taken out of the whole, as target = x - the others' model.
    SinusoidFit PrepareGroup(std::size_t g, std::vector<double>& target);

    void GroupModel(std::size_t g, std::vector<double>& out) const;

    std::vector<double> GroupTheta(std::size_t g) const;

    void FitGroup(std::size_t g, bool first, double& moved, double& cost);

    // The constant and the half-rate term where no group holds them: linear, against
    // what the tones leave.
    void FitStandalone(double& cost);

    // Fitted a polynomial of degree to what the tones at indices and the constant hold
    // besides what the whole fit leaves; its weighted costs with and without them.
    void FitDrift(const std::vector<std::size_t>& indices, int degree, std::vector<double>& drift, double& fullCost,
                  double& driftCost) const;

    const double* m_x;
    std::vector<double> m_detrended;  // the samples less the drifts taken, once one is
    const double* m_w;
    int m_length;  // real samples
    int m_n;       // the frame's length
    int m_half;
    double m_binRad;
    double m_weightSquares = 0.0;
    double m_noiseFloor = 0.0;
    std::vector<FitTone> m_tones;
    double m_dc = 0.0;
    double m_halfRate = 0.0;
    bool m_dcInGroup = false;
    bool m_halfRateInGroup = false;
    bool m_halfRateFree = true;
    double m_standaloneVariance = 0.0;
    std::vector<Group> m_groups;
    std::vector<double> m_model;
};

} // namespace analysis
