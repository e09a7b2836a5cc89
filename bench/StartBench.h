// How long a command of sonalyx-cli takes on a small WAVE file, start to exit, beside
// `sox --i` on the same file: the cost of starting is what a script's loop pays per file.
#pragma once

#include <string>

class StartBenchFile {
public:
    // Writes one second of a 16-bit mono tone into a temporary folder removed with the object.
    StartBenchFile();
    ~StartBenchFile();
    StartBenchFile(const StartBenchFile&) = delete;
    StartBenchFile& operator=(const StartBenchFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_dir;
    std::string m_path;
};

void RegisterStartBenchmarks(const StartBenchFile& file);
class MedianSource;
void PrintStartSummary(const MedianSource& medians);
