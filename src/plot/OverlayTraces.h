// A held trace drawn under the live one on the same axes, with an optional difference
// trace (live minus held, 0 dB at the middle of the level axis) and a legend of the
// three inside the plot's top-right corner.
#pragma once

#include <string>
#include <vector>

#include "plot/OneSidedPlot.h"
#include "plot/SpectrumPlot.h"

class CDC;

// A trace kept from an earlier frame or another file: the plain frame's 256 magnitudes,
// or a one-sided spectrum.
struct HeldTrace {
    std::vector<double> magnitudes;  // the plain frame's bins; empty for a one-sided trace
    OneSidedTrace oneSided;
    std::string label;               // what it is: "tone.wav 20 %"

    bool IsPlainFrame() const { return !magnitudes.empty(); }
};

struct OverlayLegend {
    std::string live;
    std::string difference;
};

// The live trace is either the plain frame's magnitudes or a one-sided trace (the other nullptr).
void DrawOverlay(CDC* pDC, int x, int y, const PlotSettings& settings, const HeldTrace& held, const double* liveMagnitudes,
                 const OneSidedTrace* liveOneSided, bool difference, const OverlayLegend& legend);
