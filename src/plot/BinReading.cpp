/*
 * Finds the bin under a pointer position and reads its frequency and level as the plot shows them.
 * Plain axes go through the drawing scale and SpectrumPlot's own levels, other axes through
 * AxisMap, so the reading follows whichever mapping is in use.
 */
#include "plot/BinReading.h"

#include <cmath>

#include "plot/AxisMap.h"
#include "plot/NumberFormat.h"

std::optional<BinReading> ReadBinAt(const PlotSettings& settings, const analysis::Spectrum& spectrum, int x, int y)
{
    if (spectrum.length != SpectrumPlot::kBins || y < 0 || y > SpectrumPlot::kHeight || x < 0 || x > SpectrumPlot::kWidth)
        return std::nullopt;
    if (!settings.axes.IsPlain()) {
        // The bin nearest the frequency under the pointer, its level in dB itself.
        const AxisMap map(settings);
        const double binHz = static_cast<double>(settings.sampleRateHz) / SpectrumPlot::kBins;
        const double bin = map.Valid() && binHz > 0.0 ? std::round(map.HzOfX(x) / binHz) : -1.0;
        // Written as a negation so that NaN is refused along with the -1 of an unusable axis,
        // before the cast to int.
        if (!(bin >= 0.0) || bin > SpectrumPlot::kBins - 1)
            return std::nullopt;
        BinReading reading;
        reading.bin = static_cast<int>(bin);
        reading.frequencyHz = reading.bin * binHz;
        const double magnitude = spectrum.magnitudes[static_cast<std::size_t>(reading.bin)];
        // A zero magnitude has no finite level in dB, so it reads as the bottom edge.
        reading.levelDb = magnitude == 0.0 ? map.BottomDb() : SpectrumPlot::MagnitudeDb(magnitude, settings.bitsPerSample);
        return reading;
    }
    // Horizontal units per bin: 44100 Hz with a 22050 Hz maximum gives 4, so x = 9 reads bin 2. A
    // zero maximum gives infinity, refused below.
    const double scale = (2 * static_cast<double>(settings.sampleRateHz)) / settings.freqMaxHz;
    if (!std::isfinite(scale) || scale <= 0.0)
        return std::nullopt;
    const double bin = std::round(x / scale);
    if (bin < 0.0 || bin > SpectrumPlot::kBins - 1 || bin * scale > SpectrumPlot::kWidth)
        return std::nullopt;

    BinReading reading;
    reading.bin = static_cast<int>(bin);
    double level[SpectrumPlot::kBins];
    SpectrumPlot(settings).Levels(spectrum.magnitudes.data(), level);
    reading.frequencyHz = reading.bin * static_cast<double>(settings.sampleRateHz) / SpectrumPlot::kBins;
    reading.levelDb = level[reading.bin] * settings.dbMax / SpectrumPlot::kHeight;
    return reading;
}

std::string FormatBinReading(const BinReading& reading)
{
    return "bin " + std::to_string(reading.bin) + "  " + FormatFixedForDisplay(reading.frequencyHz, 2) + " Hz  " +
           FormatFixedForDisplay(reading.levelDb, 2) + " dB";
}
