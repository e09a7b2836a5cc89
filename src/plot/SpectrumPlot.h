// The spectrum plot's pieces as functions of the settings they read: frequency and
// level labels, the window's caption, grid and frame, each bin's level and the trace.
// The view's plot and the comparison of windows both draw with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/AfxTypes.h"
#include "plot/PlotAxes.h"

class CDC;
class CPen;

// What the plot reads of the record.
struct PlotSettings {
    double freqMaxHz = 0.0;  // frequency axis full scale
    double dbMax = 0.0;      // spectrum axis range
    int winType = 0;         // the window kind whose caption is drawn
    std::int32_t sampleRateHz = 0;
    std::int16_t bitsPerSample = 0;
    std::string channelCaption;  // beside the window's caption: the chosen channel unless the left
    PlotAxes axes;               // a log frequency axis, zoomed ranges; plain by default

    // The frequency full scale held to half the rate: where a one-sided spectrum, and
    // any plot on axes beyond the plain ones, ends (the plain frame's axis shows the
    // mirror image above it, a one-sided spectrum nothing).
    double HalfRateFreqMaxHz() const;
    // These settings with that full scale.
    PlotSettings OneSided() const;
};

class SpectrumPlot {
public:
    static constexpr int kHeight = 160;  // also the pixel scale of the dB axis
    static constexpr int kWidth = 510;   // also the clip limit of a trace
    static constexpr int kBins = 256;    // magnitudes per spectrum

    explicit SpectrumPlot(const PlotSettings& settings) : m_settings(settings) {}

    // The whole plot, top-left corner at (x, y), the trace of spec in red on top.
    void Draw(CDC* pDC, int x, int y, const double* spec) const;

    void DrawFrequencyLabels(CDC* pDC, int x, int y) const;
    void DrawCaption(CDC* pDC, int x, int y) const;
    void DrawLevelLabels(CDC* pDC, int x, int y) const;
    // Creates the grid pen in pen, draws the grid, deletes it; then the frame, with
    // the pen the context came with.
    void DrawGridAndFrame(CDC* pDC, int x, int y, CPen& pen) const;
    // Each bin's offset from the top edge in logical units, positive upwards (negative:
    // below it). On axes beyond the plain ones, zoomed levels are offsets on those axes.
    void Levels(const double* spec, double* level) const;
    // The 255 segments of a trace with the selected pen, clipped at the plot's width.
    void DrawTrace(CDC* pDC, int x, int y, const double* level) const;
    // The segments DrawTrace draws, in its order, in logical units.
    struct Segment {
        POINT from;
        POINT to;
    };
    std::vector<Segment> TraceSegments(int x, int y, const double* level) const;

    // A magnitude in dB relative to 256 * FullScale(bitsPerSample): the plot's top
    // edge. -inf for a zero magnitude (which the plot puts on its bottom edge instead).
    static double MagnitudeDb(double magnitude, int bitsPerSample);
    // The sample full scale: 2^15 for 16-bit samples, 2^7 for every other bit length.
    static double FullScale(int bitsPerSample);
    // A coordinate truncated into low..high, where the marks drawn on the plot go; NaN
    // and anything below go to low.
    static int TruncToPlot(double v, int low, int high);
    // A caption with the settings' channel after it, when there is one.
    std::string WithChannel(const std::string& caption) const;

private:
    // The pieces above on axes beyond the plain ones.
    void DrawAxesFrequencyLabels(CDC* pDC, int x, int y) const;
    void DrawAxesLevelLabels(CDC* pDC, int x, int y) const;
    std::vector<Segment> AxesTraceSegments(int x, int y, const double* level) const;

    PlotSettings m_settings;
};
