// The readout's cost on many tones and long frames, measure's cost on a 5-minute file,
// and measure's accuracy on test vectors of known truth beside a numpy reference fit.
#pragma once

#include <QString>
#include <string>

// Writes the 5-minute file into dir and registers the cost cases; false when it cannot.
bool RegisterDistortionBenchmarks(const QString& dir);

// The cost lines from the cases' medians (microseconds, and milliseconds for measure).
void PrintDistortionCost(double count64Us[6], double long4096Us, double long65536Us, double wholeMs);

// The track on the hour (the averages' file) and the numpy peers of the whole file and the track.
void RegisterDistortionTrackBenchmarks(const std::string& hourPath);
void PrintDistortionPeers(double wholeMs, double trackMs, double peerWholeMs, double peerTrack5minMs, double hourSeconds);

// Measures the test vectors and prints the table of largest errors, ours and numpy's.
void PrintDistortionAccuracy();
