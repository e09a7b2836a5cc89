// The figures of a distortion measurement as sonalyx-cli measure prints them: their keys,
// decimals and bounds, and their digits. The window's 測定 shows the same digits.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/DistortionMeasurement.h"

// Calibration: the dBV of a level in dBFS is dBFS + dbvAtZeroDbfs.
struct MeasurementReference {
    double dbvAtZeroDbfs = 0.0;
};

// The unit of a reference's value: an rms voltage or a level.
enum class ReferenceUnit { Volt, Millivolt, Dbv, Dbu };

// The reference of a sine at levelDbfs that measures value in unit; none for a voltage of
// 0 V or less.
std::optional<MeasurementReference> ReferenceOf(double levelDbfs, double value, ReferenceUnit unit);

// A figure: its key, value and decimals, and whether it is a bound (the format's floor):
// '>' at least, '<' at most.
struct MeasurementFigure {
    const char* key;
    double value;
    int decimals;
    char bound = 0;
};

// In the order sonalyx-cli prints them; dBV and dBu ones with a reference.
std::vector<MeasurementFigure> MeasurementFigures(const analysis::DistortionReading& m,
                                                  const std::optional<MeasurementReference>& reference);

// value with decimals in the C locale; "inf", "-inf" for infinities.
std::string MeasurementText(double value, int decimals);
// The figure's value with its bound in front: "> 150.000".
std::string MeasurementFigureText(const MeasurementFigure& figure);
// "20 20000": the band the figures hold, in Hz; each edge as MeasurementBandEdgeText writes it.
std::string MeasurementBandText(const analysis::DistortionReading& m);
std::string MeasurementBandEdgeText(double hz);

// A harmonic's cells: its frequency, level against the fundamental and SNR.
struct HarmonicTexts {
    std::string frequencyHz;
    std::string levelDbc;
    std::string snrDb;
};
HarmonicTexts HarmonicTextsOf(const analysis::HarmonicReading& h);
