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

    const double* m_x;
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
