// The load of ten minutes of 44.1 kHz stereo FLAC, MP3 (with and without its Xing header)
// and AAC against ffmpeg's own decode of the same file (`ffmpeg -threads 1 -i FILE -f null
// -`), and `info`'s header-only read; the two MP3s also as sonalyx-cli runs them, with its
// peak memory.
#pragma once

#include <string>
#include <vector>

struct DecodeBenchFile {
    std::string id;     // "flac"
    std::string label;  // "FLAC"
    std::string path;
};

class DecodeBenchFiles {
public:
    // Encodes the files from a WAVE of tones and noise in a temporary folder removed with
    // the object; files() is empty when a tool is missing.
    explicit DecodeBenchFiles(double durationS);
    ~DecodeBenchFiles();
    DecodeBenchFiles(const DecodeBenchFiles&) = delete;
    DecodeBenchFiles& operator=(const DecodeBenchFiles&) = delete;
    const std::vector<DecodeBenchFile>& Files() const { return m_files; }

private:
    std::string m_dir;
    std::vector<DecodeBenchFile> m_files;
};

void RegisterDecodeBenchmarks(const DecodeBenchFiles& files);
// The table of medians: ours, ffmpeg, info, and their ratios against the goals.
class MedianSource {
public:
    virtual ~MedianSource() = default;
    virtual double Median(const std::string& name) const = 0;
};
void PrintDecodeSummary(const MedianSource& medians, const DecodeBenchFiles& files, double durationS);

// An hour of 44.1 kHz stereo FLAC, encoded by flac from the hour of WAVE the averages
// read: sonalyx-cli spectrum --whole --length 65536 of it (decoded on every core) beside
// ffmpeg's decode on one thread, in the same run.
class HourFlacBenchFile {
public:
    explicit HourFlacBenchFile(const std::string& wavePath);
    ~HourFlacBenchFile();
    HourFlacBenchFile(const HourFlacBenchFile&) = delete;
    HourFlacBenchFile& operator=(const HourFlacBenchFile&) = delete;
    // Empty when flac is missing or failed.
    const std::string& Path() const { return m_path; }

private:
    std::string m_dir, m_path;
};

void RegisterHourFlacBenchmarks(const HourFlacBenchFile& file);
void PrintHourFlacSummary(const MedianSource& medians, const HourFlacBenchFile& file);
