// The answers that must come at once whatever the file's size: the refusal of 3 GiB of
// zeros, `sonalyx-cli info` on a 1.9 GB file, and spectrum, peaks and render of one frame
// of a 1.9 GB 8-bit mono file, each with that process's peak memory.
#pragma once

#include <map>
#include <string>
#include <vector>

class RefusalBenchFiles {
public:
    // Writes both files as holes (ftruncate) into a temporary folder removed with the object.
    RefusalBenchFiles();
    ~RefusalBenchFiles();
    RefusalBenchFiles(const RefusalBenchFiles&) = delete;
    RefusalBenchFiles& operator=(const RefusalBenchFiles&) = delete;

    const std::string& Zeros() const { return m_zeros; }      // 3 GiB of zeros
    const std::string& LargeWave() const { return m_large; }  // a 44-byte header, then 1.9 GB of silence

    // The commands that analyse one frame, and their arguments on the 8-bit mono file at 50 %.
    static const char* const kFrameCommands[3];
    std::vector<std::string> FrameCommandArgs(const std::string& command) const;
    double PeakRssMb(const std::string& command) const;  // MB; -1 before any run
    void NotePeakRssMb(const std::string& command, double mb);

    // Peak resident memory of the sonalyx-cli processes run so far, in MB; -1 before any.
    double PeakInfoRssMb() const { return m_peakInfoRssMb; }
    void NotePeakInfoRssMb(double mb);

private:
    std::string m_dir, m_zeros, m_large, m_large8;
    double m_peakInfoRssMb = -1.0;
    std::map<std::string, double> m_peakRssMb;
};

// False (with a message on stderr) when the zeros are not refused or info fails.
bool VerifyRefusals(const RefusalBenchFiles& files);
void RegisterRefusalBenchmarks(RefusalBenchFiles& files);

// One run of sonalyx-cli with ARGS, its stdout to /dev/null: wall time and peak memory.
struct InfoRun {
    bool ok = false;  // it ran and exited 0
    double seconds = 0.0;
    double peakRssMb = 0.0;
};
InfoRun RunCliMeasured(const std::vector<std::string>& cliArgs);

// `sonalyx_bench --child-rusage PROGRAM ARGS...`: runs PROGRAM, its stdout to /dev/null, and
// prints its wall time in seconds and its peak resident memory in KiB; exits as it did.
int RunChildForRusage(char** argv);
