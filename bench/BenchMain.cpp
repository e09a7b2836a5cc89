// sonalyx_bench: the load of large WAVE files against libsndfile and the bare limit,
// one paint, the analysis and the tone estimate; ends with a table of the medians and their ratios.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AverageBench.h"
#include "BatchBench.h"
#include "BenchWaveFiles.h"
#include "DecodeBench.h"
#include "HourLoadBench.h"
#include "ExploreBench.h"
#include "LoadBench.h"
#include "DistortionBench.h"
#include "ToneBench.h"
#include "RefusalBench.h"
#include "SpectrogramBench.h"
#include "StartBench.h"
#include "ViewBench.h"
#include "plot/NumberFormat.h"
#include "plot/WindowKind.h"

namespace {

constexpr double kDurationS = 600.0;  // ten minutes: 106 MB of 16-bit stereo
// The load goals are upper limits on a ratio of times: at most a third of libsndfile's time and at
// most one and a half times the bare limit.
constexpr double kGoalVsSndfile = 1.0 / 3.0;
constexpr double kGoalVsBare = 1.5;
constexpr double kGoalAtOnceMs = 50.0;
constexpr double kGoalInfoPeakMb = 30.0;
// The spectrogram of one hour: of sox's time, on 8 cores or more and on fewer.
constexpr double kGoalVsSoxManyCores = 0.35;
constexpr double kGoalVsSoxFewCores = 0.6;
constexpr double kGoalSpectrogramPeakMb = 300.0;
constexpr double kGoalOverviewReadyMs = 1500.0;
constexpr double kGoalDragMs = 2.0;
constexpr double kGoalFrameCommandMs = 1000.0;
constexpr double kGoalFrameCommandPeakMb = 150.0;

// The console report, keeping the median of every case for the summary.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that a saved report stays plain text.
    MedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    // The library hands over finished runs while the benchmarks are going. Only the aggregate
    // called "median" is kept from repeated cases; mean, deviation and the others pass by. The
    // time comes in the case's own unit and is brought to milliseconds, so that the summaries can
    // compare cases registered with different units.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const double ms = run.GetAdjustedRealTime() * Scale(run.time_unit);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[CaseName(run)] = ms;
            else if (run.run_type == Run::RT_Iteration && run.repetitions == 1)
                m_medians[CaseName(run)] = ms;  // a single repetition is its own median
        }
        // The base class prints the usual console table; without this call the medians would be
        // kept but nothing shown.
        ConsoleReporter::ReportRuns(runs);
    }

    // The median in milliseconds, or a negative value when the case did not run.
    double MedianMs(const std::string& name) const
    {
        const auto it = m_medians.find(name);
        return it == m_medians.end() ? -1.0 : it->second;
    }

private:
    // The registered name and arguments, without the "/min_time:..." and "/manual_time"
    // that the options append.
    static std::string CaseName(const Run& run)
    {
        // A case with an argument becomes, for instance, "analysis/MakeWindow_Fft/3", the form in
        // which the summary asks for it. Options that a case adds to its full name therefore do
        // not disturb the lookup.
        const auto& name = run.run_name;
        return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
    }

    // The factor from the unit to milliseconds: 250 us times 1e-3 is 0.25 ms. The return after the
    // switch covers a value outside the listed units.
    static double Scale(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-6;
        case benchmark::kMicrosecond: return 1e-3;
        case benchmark::kMillisecond: return 1.0;
        case benchmark::kSecond: return 1e3;
        }
        return 1.0;
    }
    std::map<std::string, double> m_medians;
};

// Gives the summaries in other source files access to the medians through MedianSource, without
// knowing the reporter's type. It holds only a reference, so the reporter must outlive it; here it
// is made as a temporary for a single call.
class ReporterMedians : public MedianSource {
public:
    explicit ReporterMedians(const MedianReporter& r) : m_r(r) {}
    double Median(const std::string& name) const override { return m_r.MedianMs(name); }

private:
    const MedianReporter& m_r;
};

// value with decimals digits after the point, whatever locale the QApplication set.
std::string Cell(double value, int decimals)
{
    // Negative is the mark of a case that did not run, so this is not meant for values that can be
    // below zero.
    if (value < 0)
        return "-";
    return FormatFixed(value, 0, decimals);
}

// a / b, marked when a goal is given and missed.
std::string Ratio(double a, double b, double goal)
{
    // A missing a or a zero or missing b gives a dash, which also keeps the division away from
    // zero. With a goal of 1/3, 120 against 480 gives "0.25" and 200 against 480 gives "0.42
    // (missed)". The unrounded ratio is compared, so 0.334 prints as 0.33 and is still marked.
    if (a < 0 || b <= 0)
        return "-";
    const double ratio = a / b;
    return Cell(ratio, 2) + (goal > 0 && ratio > goal ? " (missed)" : "");
}

// value, marked when it is above goal.
std::string Within(double value, int decimals, double goal)
{
    // A value of -1 is below any of the goals, so a case that did not run shows a dash without the
    // mark.
    return Cell(value, decimals) + (value > goal ? " (missed)" : "");
}

void PrintSpectrogramSummary(const MedianReporter& r, const SpectrogramBenchFile& file)
{
    const unsigned cores = std::thread::hardware_concurrency();
    // The limit is looser with fewer than 8 cores, and the one chosen is printed with the table.
    const double goal = cores >= 8 ? kGoalVsSoxManyCores : kGoalVsSoxFewCores;
    const double ours = r.MedianMs("spectrogram/cli_1h_1024x513");
    const double sox = r.MedianMs("spectrogram/sox_1h_1024x513");
    std::printf("\nThe spectrogram of 1 hour of 16-bit stereo at 44.1 kHz into a 1024 x 513 PNG, medians in ms\n"
                "(goals on %u cores: ours/sox <= %s, sonalyx-cli peak under %s MB):\n\n",
                cores, Cell(goal, 2).c_str(), Cell(kGoalSpectrogramPeakMb, 0).c_str());
    std::printf("| sonalyx-cli spectrogram | sox spectrogram (one channel) | ours/sox | sonalyx-cli peak MB |\n");
    std::printf("|---:|---:|---:|---:|\n");
    std::printf("| %s | %s | %s | %s |\n", Cell(ours, 0).c_str(), Cell(sox, 0).c_str(), Ratio(ours, sox, goal).c_str(),
                Within(file.PeakCliRssMb(), 0, kGoalSpectrogramPeakMb).c_str());
    std::printf("The overview of that file complete after the load: %s ms (goal < %s ms); a drag in it to the view's "
                "repaint: %s ms (goal < %s ms)\n",
                Within(r.MedianMs("overview/ready_1h"), 0, kGoalOverviewReadyMs).c_str(), Cell(kGoalOverviewReadyMs, 0).c_str(),
                Within(r.MedianMs("overview/DragToRepaint_1h"), 3, kGoalDragMs).c_str(), Cell(kGoalDragMs, 0).c_str());
}

// Prints the main tables from the medians and the peaks kept by the file objects, so it must come
// after the run. Cases are found by name alone: one that was filtered out or renamed shows as a
// dash, not as an error.
void PrintSummary(const MedianReporter& r, const BenchWaveFiles& files, const RefusalBenchFiles& refusals,
                  const AverageBenchFile& hour)
{
    std::printf("\nLoad, medians in ms (goals: ours/libsndfile <= %s, ours/bare <= %s)\n\n", Cell(kGoalVsSndfile, 2).c_str(),
                Cell(kGoalVsBare, 2).c_str());
    std::printf("| %s min at 44.1 kHz | MB | ours | libsndfile | bare | ours/libsndfile | ours/bare |\n",
                Cell(kDurationS / 60, 0).c_str());
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (const BenchWave& w : files.Large()) {
        // The id ties the three rows of a file together, and it has to give the same names as the
        // registration of the load cases.
        const std::string base = "load/" + w.id + "/";
        const double ours = r.MedianMs(base + "ours");
        const double sndfile = r.MedianMs(base + "libsndfile");
        const double bare = r.MedianMs(base + "bare");
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", w.label.c_str(), Cell(static_cast<double>(w.dataBytes) / 1e6, 0).c_str(),
                    Cell(ours, 1).c_str(), Cell(sndfile, 1).c_str(), Cell(bare, 1).c_str(),
                    Ratio(ours, sndfile, kGoalVsSndfile).c_str(), Ratio(ours, bare, kGoalVsBare).c_str());
    }
    std::printf("\nlibsndfile fills two plain calloc buffers; the bare limit reads the bytes and writes each\n"
                "output sample once (memset) into buffers from the reader's own allocation. For comparison:\n\n");
    std::printf("| file | libsndfile, our buffers | ours/that | bare, buffers already faulted in |\n");
    std::printf("|---|---:|---:|---:|\n");
    for (const BenchWave& w : files.Large()) {
        const std::string base = "load/" + w.id + "/";
        const double sndfileOurBuffers = r.MedianMs(base + "libsndfile_hugepages");
        // A goal of -1 asks Ratio for the plain number, since this comparison has no limit to
        // miss.
        std::printf("| %s | %s | %s | %s |\n", w.label.c_str(), Cell(sndfileOurBuffers, 1).c_str(),
                    Ratio(r.MedianMs(base + "ours"), sndfileOurBuffers, -1.0).c_str(),
                    Cell(r.MedianMs(base + "bare_warm"), 1).c_str());
    }
    const double paint = r.MedianMs("paint/OnDraw_640x300");
    std::printf("\nOne OnDraw into a 640 x 300 image: %s ms\n", Cell(paint, 3).c_str());
    // The limits of 2 and 8 ms stand both in the text and in the comparisons, so a change has to
    // be made in both.
    const double key = r.MedianMs("explore/KeyToRepaint_640x300");
    const double keyComparison = r.MedianMs("explore/KeyToRepaint_with_comparison");
    std::printf("A key to the finished repaint, 640 x 300: %s ms (goal < 2 ms%s); with the comparison window: %s ms "
                "(goal < 8 ms%s)\n",
                Cell(key, 3).c_str(), key >= 2.0 ? ", missed" : "", Cell(keyComparison, 3).c_str(),
                keyComparison >= 8.0 ? ", missed" : "");
    std::printf("A key to the finished repaint with a long frame (analysis settings): N = 1024 %s ms, N = 4096 %s ms "
                "(goal < 2 ms%s)\n",
                Cell(r.MedianMs("explore/KeyToRepaint_N1024"), 3).c_str(), Cell(r.MedianMs("explore/KeyToRepaint_N4096"), 3).c_str(),
                r.MedianMs("explore/KeyToRepaint_N4096") >= 2.0 ? ", missed" : "");
    std::printf("Window table + FFT (kinds 0..5):");
    for (int kind = 0; kind < WindowKind::kCount; ++kind)
        std::printf(" %s", Cell(r.MedianMs("analysis/MakeWindow_Fft/" + std::to_string(kind)) * 1e3, 1).c_str());
    std::printf(" us\n");
    std::printf("One tone estimate, 4 tones (kinds 0..5; goal < 100 us):");
    for (int kind = 0; kind <= 5; ++kind)
        std::printf(" %s", Cell(r.MedianMs("Tone/Estimate_count4/" + std::to_string(kind)) * 1e3, 1).c_str());
    std::printf(" us\n");
    PrintToneAccuracy();
    // Six entries for kinds 0 to 5; the size, the loop and the printed range have to change
    // together.
    double count64[6];
    for (int kind = 0; kind <= 5; ++kind)
        count64[kind] = r.MedianMs("Tone/Estimate_count64/" + std::to_string(kind)) * 1e3;
    // The first three arguments are in microseconds, the last stays in milliseconds.
    PrintDistortionCost(count64, r.MedianMs("Tone/Estimate_long_count4/4096") * 1e3,
                        r.MedianMs("Tone/Estimate_long_count4/65536") * 1e3, r.MedianMs("Distortion/measure_whole_5min_48k"));
    PrintDistortionPeers(r.MedianMs("Distortion/measure_whole_5min_48k"), r.MedianMs("Distortion/measure_track1_hour"),
                         r.MedianMs("Distortion/numpy_whole_5min_48k"), r.MedianMs("Distortion/numpy_track1_first5min"), 3600.0);
    PrintDistortionAccuracy();
    std::printf("\nAt once on any size (goals: under %s ms, info under %s MB peak):\n", Cell(kGoalAtOnceMs, 0).c_str(),
                Cell(kGoalInfoPeakMb, 0).c_str());
    std::printf("  3 GiB of zeros refused: %s ms\n", Within(r.MedianMs("refuse/zeros_3GiB"), 3, kGoalAtOnceMs).c_str());
    std::printf("  sonalyx-cli info, 1.9 GB file: %s ms, peak %s MB\n",
                Within(r.MedianMs("info/cli_1.9GB"), 1, kGoalAtOnceMs).c_str(),
                Within(refusals.PeakInfoRssMb(), 1, kGoalInfoPeakMb).c_str());
    std::printf("\nOne frame of a 1.9 GB 8-bit mono file at --pos 50 (goals: under %s ms, under %s MB peak):\n",
                Cell(kGoalFrameCommandMs, 0).c_str(), Cell(kGoalFrameCommandPeakMb, 0).c_str());
    // The same command word makes up the case name and is the key for the peak memory.
    for (const char* command : RefusalBenchFiles::kFrameCommands)
        std::printf("  sonalyx-cli %s: %s ms, peak %s MB\n", command,
                    Within(r.MedianMs("frame/cli_" + std::string(command) + "_1.9GB_8bit"), 1, kGoalFrameCommandMs).c_str(),
                    Within(refusals.PeakRssMb(command), 1, kGoalFrameCommandPeakMb).c_str());
    PrintAverageSummary(ReporterMedians(r), hour);
    if (!HaveSndfile())
        std::printf("(libsndfile was not found at build time: no comparator)\n");
}

} // namespace

// Writes the input files, registers the cases, runs them and prints the summaries, in that order.
// It returns 2 for an unknown option and 1 when a check or a registration fails. A missed goal is
// only marked in the text and leaves the exit status at 0.
int main(int argc, char** argv)
{
    // The program can also be started in two child roles, which are settled here before Qt and the
    // benchmark library are set up. The first takes the words after the option as its arguments
    // and needs at least one; the second takes exactly one.
    if (argc >= 3 && std::string(argv[1]) == "--child-rusage")
        return RunChildForRusage(argv + 2);
    if (argc == 3 && std::string(argv[1]) == "--load-sound")
        return RunLoadSoundChild(argv[2]);
    // The paint needs fonts but no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The platform is chosen when the application object is made, so the variable has to be set
    // before. The 0 in setenv keeps a value already in the environment.
    QApplication app(argc, argv);

    // Medians of repetitions, the cases interleaved so that they share the machine's moods.
    std::vector<char*> args{argv[0]};
    // Named strings rather than literals, because the argument array needs writable characters
    // that stay alive while it is in use.
    std::string repetitions = "--benchmark_repetitions=9";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.push_back(repetitions.data());
    args.push_back(aggregates.data());
    args.push_back(interleave.data());
    // The user's options follow the built-in ones, and the later of two equal flags wins:
    // --benchmark_repetitions=3 on the command line replaces the 9.
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    // Initialize takes out the flags it knows and lowers count, so what remains afterwards is
    // unknown to it and ends the program.
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    std::printf("Writing the input files...\n");
    std::fflush(stdout);
    // This and the other file objects are locals of main so that they stay alive until the
    // benchmarks have run and the summaries are printed. The average and batch cases, for example,
    // hold pointers to theirs.
    BenchWaveFiles files(kDurationS);
    if (!VerifyLoads(files))
        return 1;
    RegisterLoadBenchmarks(files);
    RegisterToneBenchmarks();
    const DecodeBenchFiles decodes(kDurationS);
    RegisterDecodeBenchmarks(decodes);
    const StartBenchFile start;
    RegisterStartBenchmarks(start);
    QTemporaryDir distortionDir;
    if (!distortionDir.isValid() || !RegisterDistortionBenchmarks(distortionDir.path())) {
        std::fprintf(stderr, "the 5-minute file cannot be written\n");
        return 1;
    }
    RefusalBenchFiles refusals;
    // The checks come before the timed runs, so a tool that does not work ends the bench early
    // with status 1.
    if (!VerifyRefusals(refusals))
        return 1;
    RegisterRefusalBenchmarks(refusals);
    // Has to be made before the objects and cases that take hour.Path() below, and must outlive
    // them, because its destructor removes the file. Being declared earlier, it is destroyed
    // later.
    AverageBenchFile hour;
    if (!VerifyAverages(hour))
        return 1;
    RegisterAverageBenchmarks(hour);
    RegisterDistortionTrackBenchmarks(hour.Path());
    const HourFlacBenchFile hourFlac(hour.Path());
    RegisterHourFlacBenchmarks(hourFlac);
    HourLoadBenchFile hourLoad(hour.Path());
    RegisterHourLoadBenchmarks(hourLoad);
    if (!RegisterViewBenchmarks(files)) {
        std::fprintf(stderr, "the short file cannot be loaded\n");
        return 1;
    }
    if (!RegisterExploreBenchmarks(files)) {
        std::fprintf(stderr, "the program's window cannot be started\n");
        return 1;
    }
    // Uses the path of hourLoad, which is why that object is made further up.
    RegisterKeyDuringLoadBenchmark(hourLoad.Path());

    const BatchBenchFiles batch;
    RegisterBatchBenchmarks(batch);

    SpectrogramBenchFile pictures(hour.Path());
    if (!RegisterSpectrogramBenchmarks(pictures)) {
        std::fprintf(stderr, "sonalyx-cli spectrogram cannot draw the 1-hour file\n");
        return 1;
    }
    if (!RegisterOverviewBenchmarks(pictures)) {
        std::fprintf(stderr, "the 1-hour file cannot be loaded\n");
        return 1;
    }

    MedianReporter reporter;
    // Runs the registered cases, or those a filter on the command line lets through, and fills the
    // reporter. The summaries read it afterwards; before this call each median would be missing.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter, files, refusals, hour);
    PrintDecodeSummary(ReporterMedians(reporter), decodes, kDurationS);
    PrintHourFlacSummary(ReporterMedians(reporter), hourFlac);
    PrintStartSummary(ReporterMedians(reporter));
    PrintSpectrogramSummary(reporter, pictures);
    PrintBatchSummary(ReporterMedians(reporter), batch);
    // This summary takes plain milliseconds instead of a MedianSource, with -1 for a case that did
    // not run.
    PrintHourLoadSummary(reporter.MedianMs("load/flac_hour/ours"), reporter.MedianMs("load/flac_hour/ffmpeg"),
                         reporter.MedianMs("load/wave_hour/ours"), hourLoad);
    std::printf("A key to the view's repaint during that load: %s ms (goal: under 100 ms)\n",
                FormatFixed(reporter.MedianMs("explore/KeyToRepaint_during_hour_FLAC_load"), 0, 1).c_str());
    // Called after the last summary and while app still exists; app was made before the file
    // objects, so it is destroyed after them.
    ReleaseOverviewBenchmarks();
    ReleaseExploreBenchmarks();
    benchmark::Shutdown();
    return 0;
}
