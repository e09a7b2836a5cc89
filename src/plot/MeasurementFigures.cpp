/*
 * Derives the printable figures of a distortion reading and formats their digits. ReferenceOf
 * turns a known voltage or level into one offset in dB, which MeasurementFigures adds to the dBFS
 * values to gain dBV and dBu entries. The text functions then render each value with its own
 * decimals and bound, using FormatFixed and so a plain ASCII minus that parsers can read.
 */
#include "plot/MeasurementFigures.h"

#include <cmath>

#include "plot/NumberFormat.h"

namespace {

constexpr double kDbuOverDbv = 2.2184874961635637;  // 0 dBu is 0.7746 V: 20 log10(1 / 0.7746)

} // namespace

std::optional<MeasurementReference> ReferenceOf(double levelDbfs, double value, ReferenceUnit unit)
{
    double dbv = 0.0;
    switch (unit) {
    case ReferenceUnit::Volt:
    case ReferenceUnit::Millivolt: {
        const double volts = unit == ReferenceUnit::Volt ? value : value / 1000.0;
        // Negated so that NaN is refused along with zero and negative voltages, which have no
        // logarithm.
        if (!(volts > 0.0))
            return std::nullopt;
        dbv = 20.0 * std::log10(volts);
        break;
    }
    case ReferenceUnit::Dbv:
        dbv = value;
        break;
    case ReferenceUnit::Dbu:
        dbv = value - kDbuOverDbv;
        break;
    }
    // A sine at -20 dBFS measuring 1 V is 0 dBV, so the offset is 20 and a level of -6 dBFS later
    // reads as 14 dBV.
    return MeasurementReference{dbv - levelDbfs};
}

std::vector<MeasurementFigure> MeasurementFigures(const analysis::DistortionReading& m,
                                                  const std::optional<MeasurementReference>& reference)
{
    // With the noise at the format's floor the true noise can only be lower: noise and THD+N
    // become upper limits, while SNR, SINAD and ENOB become lower ones. Zero means no bound.
    const char up = m.noiseAtFloor ? '>' : 0, down = m.noiseAtFloor ? '<' : 0;
    // The order here is the order of output. Entries with three values leave bound at 0, and the
    // keys are literals, so the pointers outlive the call.
    std::vector<MeasurementFigure> f = {{"fundamental_hz", m.fundamentalHz, 4},
                                        {"fundamental_dbfs", m.fundamentalDbfs, 4},
                                        {"dc_offset", m.dcOffset, 8},
                                        {"thd_db", m.thdDb, 3},
                                        {"thd_percent", m.thdPercent, 6},
                                        {"thd_n_db", m.thdNDb, 3, down},
                                        {"thd_n_percent", m.thdNPercent, 6, down},
                                        {"thd_n_total_db", m.thdNTotalDb, 3, down},
                                        {"thd_n_total_percent", m.thdNTotalPercent, 6, down},
                                        {"snr_db", m.snrDb, 3, up},
                                        {"sinad_db", m.sinadDb, 3, up},
                                        {"enob_bits", m.enobBits, 3, up},
                                        {"enob_fs_bits", m.enobFullScaleBits, 3, up},
                                        {"sfdr_db", m.sfdrDb, 3},
                                        {"noise_dbfs", m.noiseDbfs, 3, down},
                                        {"noise_dbfs_hz", m.noiseDbfsPerHz, 3, down}};
    if (reference) {
        const double dbv = reference->dbvAtZeroDbfs;
        f.push_back({"fundamental_dbv", m.fundamentalDbfs + dbv, 4});
        // Continuing from 14 dBV, the dBu figure is 14 + 2.218 = 16.218.
        f.push_back({"fundamental_dbu", m.fundamentalDbfs + dbv + kDbuOverDbv, 4});
        f.push_back({"noise_dbv", m.noiseDbfs + dbv, 3, down});
        f.push_back({"noise_dbu", m.noiseDbfs + dbv + kDbuOverDbv, 3, down});
    }
    return f;
}

std::string MeasurementText(double value, int decimals)
{
    return std::isfinite(value) ? FormatFixed(value, 0, decimals) : (value > 0 ? "inf" : "-inf");
}

std::string MeasurementFigureText(const MeasurementFigure& figure)
{
    const std::string bound = figure.bound ? std::string(1, figure.bound) + " " : "";
    return bound + MeasurementText(figure.value, figure.decimals);
}

std::string MeasurementBandText(const analysis::DistortionReading& m)
{
    return MeasurementBandEdgeText(m.bandLowHz) + " " + MeasurementBandEdgeText(m.bandHighHz);
}

// Rounded to whole hertz: 19.6 gives "20".
std::string MeasurementBandEdgeText(double hz) { return FormatFixed(hz, 0, 0); }

HarmonicTexts HarmonicTextsOf(const analysis::HarmonicReading& h)
{
    // For example "2000.0000", "-60.123" and "55.10".
    return {MeasurementText(h.frequencyHz, 4), MeasurementText(h.levelDbc, 3), MeasurementText(h.snrDb, 2)};
}
