#include "LoadBench.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#ifdef SONALYX_BENCH_SNDFILE
#include <sndfile.h>
#endif

#include "view/SonalyxView.h"

namespace {

constexpr std::size_t kBareBlockBytes = std::size_t{256} << 10;
constexpr std::int64_t kSndfileBlockFrames = 64 << 10;
constexpr long kHeaderBytes = 44;  // the benchmark's files have canonical headers

// Our reader, as the program calls it.
bool LoadOurs(const BenchWave& w, CSonalyxView& view) { return view.LoadWave(w.path.c_str()).ok(); }

// The bare work of a load: the file's samples read from the page cache and each output
// sample written once into the view's buffers (w.frames doubles each), without decoding.
bool ReadAndStore(const BenchWave& w, CSonalyxView& view)
{
    const int fd = open(w.path.c_str(), O_RDONLY);
    if (fd < 0 || lseek(fd, kHeaderBytes, SEEK_SET) != kHeaderBytes) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    const std::size_t frameBytes = static_cast<std::size_t>(w.channels * (w.bitsPerSample / 8));
    const std::size_t framesPerBlock = kBareBlockBytes / frameBytes;
    std::vector<unsigned char> block(framesPerBlock * frameBytes);
    const auto total = static_cast<std::size_t>(w.frames);
    for (std::size_t done = 0; done < total;) {
        const std::size_t want = std::min(framesPerBlock, total - done);
        const ssize_t got = read(fd, block.data(), want * frameBytes);
        if (got <= 0)
            break;
        const std::size_t whole = static_cast<std::size_t>(got) / frameBytes;
        // memset is the fastest store loop there is, at any optimisation level.
        std::memset(view.m_pLeft + done, 0x3F, whole * sizeof(double));
        if (w.channels > 1)
            std::memset(view.m_pRight + done, 0x3F, whole * sizeof(double));
        done += whole;
    }
    close(fd);
    return true;
}

// The bare limit: the bare work into fresh buffers from the reader's own allocation.
bool LoadBare(const BenchWave& w, CSonalyxView& view)
{
    view.m_nFrames = static_cast<std::int32_t>(w.frames);
    return view.AllocBuffers() && ReadAndStore(w, view);
}

#ifdef SONALYX_BENCH_SNDFILE
// Two zero-filled buffers as a plain loader allocates them: one calloc each.
bool CallocBuffers(CSonalyxView& view)
{
    const auto n = static_cast<std::size_t>(view.m_nFrames);
    view.m_pLeft = static_cast<double*>(std::calloc(n, sizeof(double)));
    view.m_pRight = static_cast<double*>(std::calloc(n, sizeof(double)));
    view.m_bAllocated = TRUE;  // the view frees them
    return view.m_pLeft != nullptr && view.m_pRight != nullptr;
}

// libsndfile reading the same file into two zero-filled buffers: sf_readf_double in
// large blocks, unnormalised (the same values as ours), deinterleaved. The buffers
// come from plain calloc, or (kReaderBuffers) from our reader's own allocation.
template <bool kReaderBuffers>
bool LoadSndfile(const BenchWave& w, CSonalyxView& view)
{
    SF_INFO info{};
    SNDFILE* sf = sf_open(w.path.c_str(), SFM_READ, &info);
    if (sf == nullptr)
        return false;
    sf_command(sf, SFC_SET_NORM_DOUBLE, nullptr, SF_FALSE);
    view.m_nFrames = static_cast<std::int32_t>(info.frames);
    if (!(kReaderBuffers ? view.AllocBuffers() : CallocBuffers(view))) {
        sf_close(sf);
        return false;
    }
    const auto total = static_cast<sf_count_t>(info.frames);
    if (info.channels == 1) {
        for (sf_count_t done = 0; done < total;) {
            const sf_count_t got = sf_readf_double(sf, view.m_pLeft + done, std::min<sf_count_t>(kSndfileBlockFrames, total - done));
            if (got <= 0)
                break;
            done += got;
        }
    } else {
        const auto channels = static_cast<std::size_t>(info.channels);
        std::vector<double> block(static_cast<std::size_t>(kSndfileBlockFrames) * channels);
        for (sf_count_t done = 0; done < total;) {
            const sf_count_t got = sf_readf_double(sf, block.data(), std::min<sf_count_t>(kSndfileBlockFrames, total - done));
            if (got <= 0)
                break;
            double* left = view.m_pLeft + done;
            double* right = view.m_pRight + done;
            const double* src = block.data();
            for (sf_count_t f = 0; f < got; ++f, src += channels) {
                left[f] = src[0];
                right[f] = src[1];
            }
            done += got;
        }
    }
    sf_close(sf);
    return true;
}
#endif

using LoadFunction = bool (*)(const BenchWave&, CSonalyxView&);

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::stol(line.substr(n + 1));
    return -1;
}

// Peak resident memory of one load beyond the two sample buffers, in MiB; -1 where the
// kernel cannot reset the peak.
double PeakExtraMiB(LoadFunction load, const BenchWave& w)
{
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        if (!clear)
            return -1.0;
    }
    const long before = StatusKiB("VmRSS:");
    {
        CSonalyxView view;
        if (!load(w, view))
            return -1.0;
        const long peak = StatusKiB("VmHWM:");
        const double buffers = 16.0 * static_cast<double>(w.frames) / (1 << 20);
        if (w.channels == 1)  // the right buffer of a mono file is never touched
            return static_cast<double>(peak - before) / 1024.0 - buffers / 2;
        return static_cast<double>(peak - before) / 1024.0 - buffers;
    }
}

// Times load(fresh view) once per iteration, with the page faults it takes. The view
// and its buffers are released outside the timing.
template <typename Load>
void TimeLoads(benchmark::State& state, const BenchWave& w, Load load)
{
    long faults = 0;
    for (auto _ : state) {
        CSonalyxView view;
        const long faultsBefore = MinorFaults();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = load(view);
        const auto stop = std::chrono::steady_clock::now();
        faults += MinorFaults() - faultsBefore;
        if (!ok) {
            state.SkipWithError("the load failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    state.SetBytesProcessed(state.iterations() * w.dataBytes);
    state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

void RunLoad(benchmark::State& state, LoadFunction load, const BenchWave* w)
{
    state.counters["peak_extra_MiB"] = PeakExtraMiB(load, *w);
    TimeLoads(state, *w, [&](CSonalyxView& fresh) { return load(*w, fresh); });
}

// The bare work into buffers that an earlier load has faulted in already: what is left
// of the bare limit without the kernel's zeroing of fresh pages. For comparison only.
void RunWarmBare(benchmark::State& state, const BenchWave* w)
{
    CSonalyxView warm;
    if (!LoadBare(*w, warm)) {
        state.SkipWithError("the load failed");
        return;
    }
    TimeLoads(state, *w, [&](CSonalyxView&) { return ReadAndStore(*w, warm); });
}

bool SameBuffers(const CSonalyxView& a, const CSonalyxView& b, const BenchWave& w)
{
    const auto n = static_cast<std::size_t>(w.frames);
    return a.m_nFrames == b.m_nFrames && std::equal(a.m_pLeft, a.m_pLeft + n, b.m_pLeft) &&
           std::equal(a.m_pRight, a.m_pRight + n, b.m_pRight);
}

} // namespace

bool HaveSndfile()
{
#ifdef SONALYX_BENCH_SNDFILE
    return true;
#else
    return false;
#endif
}

bool VerifyLoads(const BenchWaveFiles& files)
{
    bool ok = true;
    for (const BenchWave& w : files.Large()) {
        CSonalyxView ours;
        if (!LoadOurs(w, ours) || ours.m_nFrames != w.frames) {
            std::fprintf(stderr, "%s: our reader did not load the file\n", w.label.c_str());
            ok = false;
            continue;
        }
#ifdef SONALYX_BENCH_SNDFILE
        CSonalyxView theirs;
        if (!LoadSndfile<false>(w, theirs) || !SameBuffers(ours, theirs, w)) {
            std::fprintf(stderr, "%s: libsndfile does not give our reader's values\n", w.label.c_str());
            ok = false;
        }
#endif
    }
    return ok;
}

void RegisterLoadBenchmarks(const BenchWaveFiles& files)
{
    struct Case {
        const char* name;
        LoadFunction load;
    };
    std::vector<Case> cases{{"ours", LoadOurs}, {"bare", LoadBare}};
#ifdef SONALYX_BENCH_SNDFILE
    cases.push_back({"libsndfile", LoadSndfile<false>});
    cases.push_back({"libsndfile_hugepages", LoadSndfile<true>});
#endif
    // Each load takes 50 ms to a second: a few iterations per repetition are plenty.
    for (const BenchWave& w : files.Large()) {
        for (const Case& c : cases)
            benchmark::RegisterBenchmark(("load/" + w.id + "/" + c.name).c_str(), RunLoad, c.load, &w)
                ->UseManualTime()
                ->MinTime(0.2)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("load/" + w.id + "/bare_warm").c_str(), RunWarmBare, &w)
            ->UseManualTime()
            ->MinTime(0.2)
            ->Unit(benchmark::kMillisecond);
    }
}
