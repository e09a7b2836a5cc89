/*
 * Paints up to three traces over a plot at (x, y), each with its own pen, and then names them in a
 * legend. A plain frame travels as magnitudes through SpectrumPlot, a one-sided spectrum as dB
 * levels through OneSidedPlot. Later strokes cover earlier ones, so the order held, live,
 * difference decides what stays visible. The legend lists the difference only if one was drawn.
 */
#include "plot/OverlayTraces.h"

#include <cmath>

#include "gdi/CDC.h"
#include "gdi/CPen.h"
#include "plot/AxisMap.h"

namespace {

constexpr COLORREF kLive = RGB(255, 0, 0);
constexpr COLORREF kHeld = RGB(0, 90, 200);
constexpr COLORREF kDifference = RGB(0, 150, 60);
constexpr int kLegendWidth = 170;
constexpr int kLegendRow = 16;
constexpr int kStroke = 18;

// The middle of the level axis, where a difference of 0 dB is drawn.
double MiddleDb(const PlotSettings& settings)
{
    // Plain axes run from 0 dB at the top down to -dbMax, so a dbMax of 120 puts the middle at -60
    // dB.
    if (settings.axes.IsPlain())
        return -settings.dbMax / 2.0;
    const AxisMap map(settings);
    return (map.TopDb() + map.BottomDb()) / 2.0;
}

void WithPen(CDC* pDC, COLORREF colour, const auto& draw)
{
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, colour);
    CPen* previous = pDC->SelectObject(&pen);
    draw();
    // The old pen goes back first, because GDI does not delete a pen still selected into a
    // context.
    pDC->SelectObject(previous);
    pen.DeleteObject();
}

void DrawBins(CDC* pDC, int x, int y, const PlotSettings& settings, const double* magnitudes)
{
    const SpectrumPlot plot(settings);
    double level[SpectrumPlot::kBins];
    plot.Levels(magnitudes, level);
    plot.DrawTrace(pDC, x, y, level);
}

} // namespace

void DrawOverlay(CDC* pDC, int x, int y, const PlotSettings& settings, const HeldTrace& held, const double* liveMagnitudes,
                 const OneSidedTrace* liveOneSided, bool difference, const OverlayLegend& legend)
{
    const OneSidedPlot oneSided(settings);
    WithPen(pDC, kHeld, [&] {
        if (held.IsPlainFrame())
            DrawBins(pDC, x, y, settings, held.magnitudes.data());
        else
            oneSided.DrawTrace(pDC, x, y, held.oneSided);
    });
    // The live trace again on top of the held one.
    WithPen(pDC, kLive, [&] {
        if (liveMagnitudes != nullptr)
            DrawBins(pDC, x, y, settings, liveMagnitudes);
        else if (liveOneSided != nullptr)
            oneSided.DrawTrace(pDC, x, y, *liveOneSided);
    });
    // The difference, where both traces have the same bins.
    bool differenceDrawn = false;
    if (difference) {
        const double middle = MiddleDb(settings);
        // The size check keeps the loop below within held.magnitudes.
        if (held.IsPlainFrame() && liveMagnitudes != nullptr && held.magnitudes.size() == SpectrumPlot::kBins) {
            const double scale = SpectrumPlot::kBins * SpectrumPlot::FullScale(settings.bitsPerSample);
            std::vector<double> shifted(SpectrumPlot::kBins);
            for (int i = 0; i < SpectrumPlot::kBins; ++i) {
                const double d = SpectrumPlot::MagnitudeDb(liveMagnitudes[i], settings.bitsPerSample) -
                                 SpectrumPlot::MagnitudeDb(held.magnitudes[static_cast<std::size_t>(i)], settings.bitsPerSample);
                // DrawBins takes magnitudes, so the shifted difference is turned back into one:
                // with the middle at -60 dB, a live bin 6 dB above the held one becomes -54 dB,
                // about 0.002 of scale. A zero bin on either side leaves d infinite or NaN, and
                // such a bin gets magnitude 0.
                shifted[static_cast<std::size_t>(i)] = std::isfinite(d) ? scale * std::pow(10.0, (d + middle) / 20.0) : 0.0;
            }
            WithPen(pDC, kDifference, [&] { DrawBins(pDC, x, y, settings, shifted.data()); });
            differenceDrawn = true;
        } else if (!held.IsPlainFrame() && liveOneSided != nullptr && liveOneSided->length == held.oneSided.length &&
                   liveOneSided->levelsDb.size() == held.oneSided.levelsDb.size()) {
            OneSidedTrace d = *liveOneSided;
            for (std::size_t k = 0; k < d.levelsDb.size(); ++k) {
                const double v = liveOneSided->levelsDb[k] - held.oneSided.levelsDb[k];
                // The levels are in dB already, so the shift is enough; a bin without a finite
                // difference becomes minus infinity, as a zero bin is stored.
                d.levelsDb[k] = std::isfinite(v) ? v + middle : -HUGE_VAL;
            }
            WithPen(pDC, kDifference, [&] { oneSided.DrawTrace(pDC, x, y, d); });
            differenceDrawn = true;
        }
    }

    // The legend, as the comparison's: a stroke of each colour and its name.
    const int left = x + SpectrumPlot::kWidth - kLegendWidth;
    int top = y + 4;
    const auto entry = [&](COLORREF colour, const std::string& text) {
        WithPen(pDC, colour, [&] {
            pDC->MoveTo(left, top + kLegendRow / 2);
            pDC->LineTo(left + kStroke, top + kLegendRow / 2);
        });
        pDC->TextOut(left + kStroke + 4, top, CString(text));
        // The rows therefore start at y + 4, y + 20 and y + 36.
        top += kLegendRow;
    };
    entry(kLive, legend.live);
    entry(kHeld, held.label);
    if (differenceDrawn)
        entry(kDifference, legend.difference);
}
