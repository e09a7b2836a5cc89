// sonalyx-cli batch over many ten-second files (WAVE, FLAC, MP3 and some broken ones):
// --jobs 1 against all cores, against a Python loop doing the same measure and Welch
// average with numpy and scipy, and sonalyx.dask.batch on a local cluster of as many
// worker processes as cores.
#pragma once

#include <string>
#include <vector>

#include "DecodeBench.h"

class BatchBenchFiles {
public:
    // SONALYX_BENCH_BATCH_FILES files (default 300) in a temporary folder removed with the object.
    BatchBenchFiles();
    ~BatchBenchFiles();
    BatchBenchFiles(const BatchBenchFiles&) = delete;
    BatchBenchFiles& operator=(const BatchBenchFiles&) = delete;

    const std::string& Dir() const { return m_dir; }
    const std::string& List() const { return m_list; }  // the paths, one a line, sorted
    int Count() const { return m_count; }
    int Of(const std::string& kind) const;              // "wav", "flac", "mp3", "broken"

private:
    std::string m_dir, m_corpus, m_list;
    int m_count = 0;
    std::vector<std::string> m_kinds;
};

void RegisterBatchBenchmarks(const BatchBenchFiles& files);
void PrintBatchSummary(const MedianSource& medians, const BatchBenchFiles& files);
