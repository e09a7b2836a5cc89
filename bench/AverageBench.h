// The whole-file average: an hour of 44.1 kHz 16-bit stereo, the left channel, Hann,
// 50 % overlap, through sonalyx-cli (with its peak memory) at 65536 and 1048576 points,
// beside scipy's welch on the same samples.
#pragma once

#include <string>

class AverageBenchFile {
public:
    // Writes the hour into a temporary folder removed with the object: ten seconds of
    // tones over noise, repeated (quick to write, the same bytes throughout).
    AverageBenchFile();
    ~AverageBenchFile();
    AverageBenchFile(const AverageBenchFile&) = delete;
    AverageBenchFile& operator=(const AverageBenchFile&) = delete;

    const std::string& Path() const { return m_path; }
    double PeakRssMb(int length) const;
    void NotePeakRssMb(int length, double mb);

private:
    std::string m_dir, m_path;
    double m_peak65536 = -1.0, m_peak1048576 = -1.0;
};

// False (with a message) when the CLI or the peer cannot run on the file.
bool VerifyAverages(const AverageBenchFile& file);
void RegisterAverageBenchmarks(AverageBenchFile& file);
// The summary's lines: ours against scipy, the peak memory, the long frames' cost.
void PrintAverageSummary(double oursMs, double scipyMs, double longMs, const AverageBenchFile& file);
