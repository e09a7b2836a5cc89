// The whole-file average: an hour of 44.1 kHz 16-bit stereo, the left channel, Hann,
// 50 % overlap, through sonalyx-cli (with its peak memory) at 65536 and 1048576 points,
// mean and median, beside scipy's welch on the same samples.
#pragma once

#include <map>
#include <string>

class MedianSource;

class AverageBenchFile {
public:
    // Writes the hour into a temporary folder removed with the object: ten seconds of
    // tones over noise, repeated (quick to write, the same bytes throughout).
    AverageBenchFile();
    ~AverageBenchFile();
    AverageBenchFile(const AverageBenchFile&) = delete;
    AverageBenchFile& operator=(const AverageBenchFile&) = delete;

    const std::string& Path() const { return m_path; }
    // The peak resident memory of a case's runs, -1 before any.
    double PeakRssMb(const std::string& name) const;
    void NotePeakRssMb(const std::string& name, double mb);

private:
    std::string m_dir, m_path;
    std::map<std::string, double> m_peaks;
};

// False (with a message) when the CLI or the peer cannot run on the file.
bool VerifyAverages(const AverageBenchFile& file);
void RegisterAverageBenchmarks(AverageBenchFile& file);
// The summary's lines: ours against scipy, the peak memory, the long frames' cost, the
// median against the mean and, on one CPU, against scipy's.
void PrintAverageSummary(const MedianSource& medians, const AverageBenchFile& file);
