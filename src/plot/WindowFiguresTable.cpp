/*
 * Computes the figures of a window kind from its coefficients and formats them through one
 * constant list of columns. Each column joins its texts to a pointer to a WindowFigures member, so
 * a caller can loop over the columns and format a result without naming any figure.
 */
#include "plot/WindowFiguresTable.h"

#include "analysis/Fft256.h"
#include "analysis/WindowTable.h"
#include "plot/NumberFormat.h"
#include "plot/WindowKind.h"

namespace {

// FiguresColumnHeading looks these keys up as whole strings; a key changed only here shows up as
// its own heading.
const WindowFigureColumn kColumns[] = {
    {"coherent_gain", "coherent gain", "gain", 4, &WindowFigures::coherentGain},
    {"coherent_gain_db", "coherent gain [dB]", "gain dB", 2, &WindowFigures::coherentGainDb},
    {"enbw_bins", "noise bandwidth (ENBW) [bins]", "ENBW bins", 2, &WindowFigures::enbwBins},
    {"scalloping_loss_db", "scalloping loss [dB]", "scallop dB", 2, &WindowFigures::scallopingLossDb},
    {"bandwidth_3db_bins", "main lobe at -3 dB [bins]", "3dB bw bins", 2, &WindowFigures::bandwidth3DbBins},
    {"bandwidth_6db_bins", "main lobe at -6 dB [bins]", "6dB bw bins", 2, &WindowFigures::bandwidth6DbBins},
    {"highest_sidelobe_db", "highest side lobe [dB]", "sidelobe dB", 2, &WindowFigures::highestSidelobeDb},
    {"sidelobe_falloff_db_per_octave", "side-lobe fall-off [dB/octave]", "falloff dB/oct", 2,
     &WindowFigures::sidelobeFalloffDbPerOctave},
};

} // namespace

std::string WindowFigureColumn::Format(const WindowFigures& figures) const
{
    return FormatFixed(figures.*value, 0, decimals);
}

std::span<const WindowFigureColumn> WindowFigureColumns() { return kColumns; }

std::optional<WindowFigures> WindowFiguresOfKind(int nWinType)
{
    // Normal would turn the long-frame kinds into the rectangle, so they have to be let through
    // before it.
    const int kind = analysis::IsLongFrameKind(nWinType) ? nWinType : WindowKind::Normal(nWinType);
    const std::vector<double> w = analysis::MakeWindowTable(kind, analysis::kFft256Length);
    return WindowFigures::Compute(w.data(), analysis::kFft256Length);
}
