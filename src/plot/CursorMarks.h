// Two cursors on the plot, A and B: a dotted line at each one's frequency with its name,
// and a line of their readings and differences inside the plot's bottom edge.
#pragma once

#include <string>
#include <vector>

#include "plot/SpectrumPlot.h"

class CDC;

struct CursorMark {
    char name = 'A';
    double frequencyHz = 0.0;
    double levelDb = 0.0;
};

// Where a frequency lies across the plot drawn with settings, from its left edge: the
// plain plot's f x 512 / full scale (a one-sided spectrum's held to half the rate), or
// the axes beyond it; and back.
double PlotXOfHz(const PlotSettings& settings, double hz);
double PlotHzOfX(const PlotSettings& settings, double x);

// "A 1000.00 Hz −20.00 dB  B 1500.00 Hz −23.00 dB  Δf 500.00 Hz  ΔdB −3.00 dB"; with one
// cursor only its reading.
std::string CursorSummary(const std::vector<CursorMark>& marks);

// The cursors of the plot at (x, y) and their summary.
void DrawCursorMarks(CDC* pDC, int x, int y, const PlotSettings& settings, const std::vector<CursorMark>& marks);
