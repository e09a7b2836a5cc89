// The spectrogram as a picture, in logical units of a device context: the file's
// name, the coloured levels with a time axis below and a frequency axis on the left,
// and the dB colour bar on the right. sonalyx-cli's files and the window share it.
#pragma once

#include <string>
#include <vector>

#include "analysis/SpectrogramColumns.h"
#include "analysis/SpectrogramRows.h"
#include "base/AfxTypes.h"

class CDC;

struct SpectrogramPictureSettings {
    int width = 0;   // the picture's extent in logical units
    int height = 0;
    double lowDb = -120.0;   // the colour scale, dB re a full-scale sine
    double highDb = 0.0;
    double topHz = 0.0;      // top of the frequency axis
    double lowHz = 0.0;      // its bottom: 0 Hz unless set (above 0 on a log axis)
    bool logFrequency = false;
    std::string title;       // UTF-8, the file's name
};

namespace SpectrogramPicture {

// Where the parts go. A picture too small for the axes is the levels alone.
struct Layout {
    bool axes = false;
    RECT plot;  // the levels
    RECT bar;   // the colour bar (empty without axes)
};
Layout LayoutFor(int width, int height);

// rows x columns colours, top row first, from rows levels per column (row 0 lowest).
std::vector<COLORREF> Pixels(const std::vector<float>& rowLevels, int columns, int rows, double lowDb, double highDb);

// The levels of columns in the rectangle x, y, cx, cy (one row per logical unit of cy
// at most), columns stretched over cx.
void DrawLevels(CDC& dc, const analysis::SpectrogramColumns& columns, int x, int y, int cx, int cy, double lowDb,
                double highDb, double topHz);
void DrawLevels(CDC& dc, const analysis::SpectrogramColumns& columns, int x, int y, int cx, int cy, double lowDb,
                double highDb, const analysis::SpectrogramRowScale& scale);

// The whole picture: the plot's levels, then the frame around them.
void Draw(CDC& dc, const analysis::SpectrogramColumns& columns, const SpectrogramPictureSettings& settings);
// The levels in the layout's plot.
void DrawPlotLevels(CDC& dc, const analysis::SpectrogramColumns& columns, const SpectrogramPictureSettings& settings);
// All but the levels: the title, the axes and their labels, the colour bar. Of columns it
// reads only the stretch and the rate, so it can be drawn before the levels are known.
void DrawFrame(CDC& dc, const analysis::SpectrogramColumns& columns, const SpectrogramPictureSettings& settings);

// A time as the axis labels it: "1.5 s" below two minutes, "1:02:03" or "12:05" above;
// stepS tells how many decimals the seconds need.
std::string TimeLabel(double seconds, double stepS, bool clock);
// The step of about minSpacing logical units for an axis of span over length units:
// 1, 2 or 5 times a power of ten (minutes and hours on a clock).
double NiceStep(double span, int length, int minSpacing, bool clock);

} // namespace SpectrogramPicture
