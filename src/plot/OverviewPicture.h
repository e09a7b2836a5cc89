// The whole-file overview, in logical units of a device context: the spectrogram of a
// stretch of the signal above the min/max waveform of the same stretch, a time axis
// below, a frequency axis on the left and the dB colour bar on the right, and the
// analysed samples outlined across both, what lies under them left in view.
#pragma once

#include <cstdint>
#include <vector>

#include "base/AfxTypes.h"

class CDC;

struct OverviewModel {
    std::int64_t fromFrame = 0;   // the stretch shown
    std::int64_t toFrame = 0;
    double sampleRateHz = 0.0;
    // The spectrogram's colours, top row first, columns of them; columnsDone of them drawn
    // so far (the rest is still being computed).
    const COLORREF* pixels = nullptr;
    int columns = 0;
    int rows = 0;
    int columnsDone = 0;
    // The waveform per column against the full scale; empty while not yet known.
    const std::vector<float>* waveLow = nullptr;
    const std::vector<float>* waveHigh = nullptr;
    // The analysed samples.
    std::int64_t frameStart = 0;
    std::int64_t frameLength = 0;  // samples: a frame, or the span averaged
    bool loaded = false;
    // The spectrogram's rows: from lowHz (0 unless on a log scale) to half the rate.
    bool logFrequency = false;
    double lowHz = 0.0;
    double lowDb = -120.0;  // the colour scale, dBFS
    double highDb = 0.0;
};

namespace OverviewPicture {

struct Layout {
    RECT spectrogram;
    RECT waveform;
    int axisTop = 0;  // the time labels
    RECT bar{};       // the colour bar right of the spectrogram; empty when too narrow for axes
    bool axes = false;  // a frequency axis and a colour bar beside the spectrogram
};
// The frequency at a height of the spectrogram (its top is half the rate), and back.
double HzAtY(const Layout& layout, const OverviewModel& model, int y);
// The smallest width at which the axes are drawn beside the spectrogram.
inline constexpr int kAxesMinWidth = 200;
Layout LayoutFor(int width, int height);

// The sample of the stretch under x (clamped to the stretch).
std::int64_t FrameAtX(const Layout& layout, const OverviewModel& model, int x);
// The x of a sample of the stretch.
double XOfFrame(const Layout& layout, const OverviewModel& model, std::int64_t frame);

void Draw(CDC& dc, const OverviewModel& model, int width, int height);

} // namespace OverviewPicture
