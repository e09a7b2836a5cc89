// The whole-file pictures: sonalyx-cli spectrogram of a 1-hour 44.1 kHz 16-bit stereo
// file into a 1024 x 513 PNG beside sox's spectrogram of one channel, with the CLI's peak
// memory; and in the window, the overview of that file complete after the load, and a
// drag in the overview to the view's finished repaint.
#pragma once

#include <string>

class SpectrogramBenchFile {
public:
    // input: the hour of 16-bit stereo the averages read too; the pictures go into a
    // temporary folder removed with the object.
    explicit SpectrogramBenchFile(const std::string& input);
    ~SpectrogramBenchFile();
    SpectrogramBenchFile(const SpectrogramBenchFile&) = delete;
    SpectrogramBenchFile& operator=(const SpectrogramBenchFile&) = delete;

    const std::string& Path() const { return m_path; }
    const std::string& Dir() const { return m_dir; }
    double PeakCliRssMb() const { return m_peakCliRssMb; }
    void NotePeakCliRssMb(double mb) { m_peakCliRssMb = mb > m_peakCliRssMb ? mb : m_peakCliRssMb; }

private:
    std::string m_dir, m_path;
    double m_peakCliRssMb = -1.0;
};

// False when sonalyx-cli cannot draw the file. Without sox its row is skipped.
bool RegisterSpectrogramBenchmarks(SpectrogramBenchFile& file);
// The overview cases load the file into a view of their own.
bool RegisterOverviewBenchmarks(const SpectrogramBenchFile& file);
void ReleaseOverviewBenchmarks();
