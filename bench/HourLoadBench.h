// The window's load of an hour of 44.1 kHz stereo FLAC (the average's hour, encoded):
// its time and its peak memory against what the loaded signal then holds, beside
// `ffmpeg -threads 1 -i FILE -f null -` on the same file. Each runs in a process of its own.
#pragma once

#include <string>

class HourLoadBenchFile {
public:
    // Encodes wave (the hour) into a temporary folder removed with the object; Path() is
    // empty when flac is missing.
    explicit HourLoadBenchFile(const std::string& wave);
    ~HourLoadBenchFile();
    HourLoadBenchFile(const HourLoadBenchFile&) = delete;
    HourLoadBenchFile& operator=(const HourLoadBenchFile&) = delete;

    const std::string& Path() const { return m_path; }
    double oursPeakMb = -1.0, ffmpegPeakMb = -1.0, baselinePeakMb = -1.0, holdsMb = -1.0;

private:
    std::string m_dir, m_path;
};

void RegisterHourLoadBenchmarks(HourLoadBenchFile& file);
void PrintHourLoadSummary(double oursMs, double ffmpegMs, const HourLoadBenchFile& file);

// `sonalyx_bench --load-sound FILE`: loads FILE as the window's load command does and
// exits; 0 when it was loaded. With FILE "-" it loads nothing (the process's own peak).
int RunLoadSoundChild(const char* path);
