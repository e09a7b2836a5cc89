// The window's load of an hour of 44.1 kHz 16-bit stereo, as the WAVE (the average's
// hour) and as its FLAC: the time and the peak memory against the WAVE's size and the
// FLAC's PCM, the FLAC's beside `ffmpeg -threads 1 -i FILE -f null -` on the same file.
// Each runs in a process of its own.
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
    const std::string& WavePath() const { return m_wave; }
    double oursPeakMb = -1.0, ffmpegPeakMb = -1.0, wavePeakMb = -1.0, baselinePeakMb = -1.0;
    double pcmMb = -1.0, waveFileMb = -1.0;

private:
    std::string m_dir, m_path, m_wave;
};

void RegisterHourLoadBenchmarks(HourLoadBenchFile& file);
void PrintHourLoadSummary(double oursMs, double ffmpegMs, double waveMs, const HourLoadBenchFile& file);

// `sonalyx_bench --load-sound FILE`: loads FILE as the window's load command does and
// exits; 0 when the hour was loaded. With FILE "-" it loads nothing (the process's own peak).
int RunLoadSoundChild(const char* path);
