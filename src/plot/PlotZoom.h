// The plot's axes zoomed and panned, as values: each step takes the settings shown and
// gives the axes to show next. Zooming out stops at the unzoomed axes; a frequency
// range never leaves them.
#pragma once

#include "plot/SpectrumPlot.h"

namespace PlotZoom {

// The frequency range scaled by factor (below 1 zooms in) about x, an offset from the
// plot's left edge: the frequency under x stays under it.
PlotAxes ZoomFrequency(const PlotSettings& shown, double x, double factor);
// The level range scaled by factor about y, an offset from the plot's top edge.
PlotAxes ZoomLevel(const PlotSettings& shown, double y, double factor);
// The frequencies and levels within the rectangle of two corners (offsets from the
// plot's top-left corner); a rectangle of no width or height keeps that axis.
PlotAxes ZoomToRect(const PlotSettings& shown, double x0, double y0, double x1, double y1);
// The axes moved by dx, dy plot units (what lay at x now lies at x + dx), held within
// the unzoomed frequency range.
PlotAxes Pan(const PlotSettings& shown, double dx, double dy);
// Back to the unzoomed axes; a log axis stays.
PlotAxes Unzoomed(const PlotAxes& axes);

} // namespace PlotZoom
