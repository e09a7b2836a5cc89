/*
 * Turns the plot settings into axis edges once, in the constructor, and derives positions, values
 * and ticks from them. Unset edges get defaults, and the result is checked as a whole; the
 * conversions do not repeat that check, so Valid() has to hold before their results mean anything.
 */
#include "plot/AxisMap.h"

#include <cmath>

#include "plot/NumberFormat.h"

AxisMap::AxisMap(const PlotSettings& settings) : m_log(settings.axes.logFrequency)
{
    const PlotAxes& axes = settings.axes;
    m_highHz = axes.freqMaxHz.value_or(settings.HalfRateFreqMaxHz());
    // A lower edge set by the user is kept. Only a default log edge can move, to a thousandth of
    // the upper one: 0.15 Hz for 150 Hz.
    m_lowHz = axes.freqMinHz.value_or(m_log ? PlotAxes::kLogFloorHz : 0.0);
    // A log axis below its floor still spans three decades.
    if (m_log && !axes.freqMinHz && m_highHz <= m_lowHz * 10.0)
        m_lowHz = m_highHz / 1000.0;
    m_topDb = axes.dbTop.value_or(0.0);
    m_bottomDb = axes.dbBottom.value_or(-settings.dbMax);
    m_valid = std::isfinite(m_lowHz) && std::isfinite(m_highHz) && m_highHz > m_lowHz && (!m_log || m_lowHz > 0.0) &&
              std::isfinite(m_topDb) && std::isfinite(m_bottomDb) && m_topDb > m_bottomDb;
}

// On a log axis from 20 Hz to 20 kHz, 200 Hz lies a third of the way across. Zero and negative
// frequencies have no logarithm and land infinitely far left.
double AxisMap::XOfHz(double hz) const
{
    const double W = SpectrumPlot::kWidth;
    if (m_log)
        return hz > 0.0 ? W * std::log(hz / m_lowHz) / std::log(m_highHz / m_lowHz) : -HUGE_VAL;
    return W * (hz - m_lowHz) / (m_highHz - m_lowHz);
}

double AxisMap::HzOfX(double x) const
{
    const double t = x / SpectrumPlot::kWidth;
    if (m_log)
        return m_lowHz * std::exp(t * std::log(m_highHz / m_lowHz));
    return m_lowHz + t * (m_highHz - m_lowHz);
}

double AxisMap::YOfDb(double db) const { return SpectrumPlot::kHeight * (m_topDb - db) / (m_topDb - m_bottomDb); }

double AxisMap::DbOfY(double y) const { return m_topDb - y * (m_topDb - m_bottomDb) / SpectrumPlot::kHeight; }

std::vector<double> AxisMap::FrequencyTicks() const
{
    std::vector<double> ticks;
    if (!m_valid)
        return ticks;
    if (!m_log) {
        for (int i = 0; i <= 10; ++i)
            ticks.push_back(m_lowHz + i * (m_highHz - m_lowHz) / 10.0);
        return ticks;
    }
    return LogFrequencyTicks(m_lowHz, m_highHz);
}

// From 30 to 400 Hz the decades 10, 100 and 1000 are tried, and 50, 100 and 200 are kept.
std::vector<double> LogFrequencyTicks(double lowHz, double highHz)
{
    std::vector<double> ticks;
    // The negated comparisons also reject NaN.
    if (!(lowHz > 0.0) || !(highHz > lowHz) || !std::isfinite(highHz))
        return ticks;
    // The decade's power computed for each, not summed.
    const int first = static_cast<int>(std::floor(std::log10(lowHz)));
    const int last = static_cast<int>(std::ceil(std::log10(highHz)));
    for (int decade = first; decade <= last && ticks.size() < 64; ++decade)
        for (const double step : {1.0, 2.0, 5.0}) {
            const double hz = step * std::pow(10.0, decade);
            // Within a part in a million of an edge counts as on it.
            if (hz >= lowHz * (1 - 1e-6) && hz <= highHz * (1 + 1e-6))
                ticks.push_back(hz);
        }
    return ticks;
}

std::string AxisMap::FrequencyLabel(double hz)
{
    if (std::fabs(hz) >= 1000.0)
        return FormatGeneral(hz / 1000.0, 0, 4) + "k";
    return FormatGeneral(hz, 0, 4);
}
