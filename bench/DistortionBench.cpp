/*
 * Checks the distortion measurement against synthesized signals of known content and times it,
 * in-process and as a command-line run, beside a numpy peer. The accuracy part makes its vectors,
 * measures each one with both fits and keeps the largest error of each quantity. The timing part
 * works in two steps: the registering functions write or note the input files in two globals,
 * which the benchmarks read only when they run, and the printing functions then take the resulting
 * times from their caller. Both registering functions must therefore be called before the
 * benchmarks start.
 */
#include "DistortionBench.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "analysis/DistortionMeasurement.h"
#include "source/RecordSignalSource.h"
#include "analysis/ToneEstimator.h"
#include "analysis/WindowTable.h"
#include "plot/NumberFormat.h"

namespace {

const double kPi = std::acos(-1.0);
constexpr double kSeconds = 5.0;
// The dB and Hz goals bound the largest error over the test vectors; the two in milliseconds bound
// the time of a whole sonalyx-cli process.
constexpr double kGoalThdNDb = 0.05;
constexpr double kGoalThdDb = 0.1;
constexpr double kGoalSnrDb = 0.1;
constexpr double kGoalHz = 0.001;
constexpr double kGoalHarmonicDb = 0.2;
constexpr double kGoalWholeMs = 200.0;
constexpr double kGoalTrackMs = 5000.0;
constexpr double kPeerTrackSeconds = 300.0;  // the numpy peer's share of the hour, scaled up

// A test vector of known truth: a fundamental, harmonics 2..5 against it, white noise,
// rounded to 16 bits or kept as float. The truth of the noise is what the samples hold
// beyond the tones.
struct Vector {
    double rateHz = 48000.0;
    // Also sets the scale of samples: whole numbers up to 32768 when rounded, values around 1 when
    // float.
    bool rounded = true;
    double fundamentalDbfs = -1.0;
    double noiseDbfs = -100.0;
    double harmonicsDbc[4] = {};  // orders 2..5
    double realizedDbc[4] = {};   // what the samples hold
    double fundamentalHz = 997.3;

    std::vector<double> samples;  // on the format's scale
    double noisePower = 0.0;      // against full scale 1
    double FullScale() const { return rounded ? 32768.0 : 1.0; }

    // Call it after the fields above are set: it reads them and fills samples, noisePower and
    // realizedDbc. The same seed gives the same noise again.
    void Make(std::uint64_t seed)
    {
        const auto n = static_cast<std::size_t>(rateHz * kSeconds);
        samples.resize(n);
        std::mt19937_64 rng(seed);
        // Noise levels are relative to the rms of a full-scale sine, hence the division by the
        // root of 2: -100 dBFS gives a deviation of 1e-5 / 1.414, about 7.07e-6.
        std::normal_distribution<double> noise(0.0, std::pow(10.0, noiseDbfs / 20.0) / std::sqrt(2.0));
        const double a1 = std::pow(10.0, fundamentalDbfs / 20.0);
        double sum = 0.0, squares = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rateHz;
            double tones = a1 * std::cos(2 * kPi * fundamentalHz * t + 0.7);
            // Each harmonic is scaled from the fundamental's amplitude, so -60 dBc is a thousandth
            // of a1. The phases differ by order, and the sums further down must repeat these exact
            // expressions to cancel the tones.
            for (int h = 2; h <= 5; ++h)
                tones += a1 * std::pow(10.0, harmonicsDbc[h - 2] / 20.0) * std::cos(2 * kPi * h * fundamentalHz * t + 0.3 * h);
            double v = tones + noise(rng);
            if (rounded)
                v = std::clamp(std::nearbyint(v * 32768.0), -32768.0, 32767.0) / 32768.0;
            samples[i] = v * FullScale();
            // Taken after rounding, so the difference holds the rounding error as well as the
            // added noise.
            sum += v - tones;
            squares += (v - tones) * (v - tones);
        }
        // Removing the squared mean leaves the variance, so a constant offset in the error is not
        // counted as noise.
        const double mean = sum / static_cast<double>(n);
        noisePower = squares / static_cast<double>(n) - mean * mean;
        // The harmonics the samples hold: the rounding of a sine that is not dithered adds
        // its own harmonics, so each one's truth is the synthesized one plus what the
        // samples' error holds at its frequency.
        for (int h = 2; h <= 5; ++h) {
            double re = 0.0, im = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                const double t = static_cast<double>(i) / rateHz;
                double tones = a1 * std::cos(2 * kPi * fundamentalHz * t + 0.7);
                for (int k = 2; k <= 5; ++k)
                    tones += a1 * std::pow(10.0, harmonicsDbc[k - 2] / 20.0) * std::cos(2 * kPi * k * fundamentalHz * t + 0.3 * k);
                // Only the error plus harmonic h goes into the correlation, not the whole signal.
                // The vector holds 997.3 * 5 = 4986.5 cycles of the fundamental, not a whole
                // number, so the strong fundamental would leak into the weak harmonic's sums.
                const double e = samples[i] / FullScale() - tones + a1 * std::pow(10.0, harmonicsDbc[h - 2] / 20.0) *
                                                                        std::cos(2 * kPi * h * fundamentalHz * t + 0.3 * h);
                re += e * std::cos(2 * kPi * h * fundamentalHz * t);
                im += e * std::sin(2 * kPi * h * fundamentalHz * t);
            }
            // Correlating a sinusoid of amplitude A with its own frequency sums to about A * n / 2
            // in magnitude, whatever its phase; the factor 2 / n gives back A.
            const double amplitude = 2.0 * std::hypot(re, im) / static_cast<double>(n);
            realizedDbc[h - 2] = 20.0 * std::log10(amplitude / a1);
        }
    }

    // The mean square of a sine is half its squared amplitude, and squaring turns the divisor 20
    // into 10: -6 dBFS gives 0.5 * 0.251, about 0.126.
    double P1() const { return 0.5 * std::pow(10.0, fundamentalDbfs / 10.0); }
    double Harmonics() const
    {
        // Adds the powers of the requested levels, not the realized ones. For -60, -80, -100 and
        // -120 dBc the sum is about 1.0101e-6 of the fundamental's power.
        double h = 0.0;
        for (double dbc : harmonicsDbc)
            h += P1() * std::pow(10.0, dbc / 10.0);
        return h;
    }
};

std::vector<Vector> MakeVectors()
{
    std::vector<Vector> out;
    const double levels[][4] = {{-60, -80, -100, -120}, {-120, -100, -80, -60}, {-70, -90, -110, -95}};
    std::uint64_t seed = 1;
    // The skip leaves one noise level for 16 bits and three for float, so each rate has 4 * 2 = 8
    // vectors and the three rates give 24.
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const bool rounded : {true, false})
            for (const double noise : {-85.0, -105.0, -125.0})
                for (const double fundamental : {-1.0, -6.0}) {
                    if (rounded && noise < -100.0)
                        continue;  // 16-bit rounding alone is about -101 dBFS
                    Vector v;
                    v.rateHz = rate;
                    v.rounded = rounded;
                    v.fundamentalDbfs = fundamental;
                    v.noiseDbfs = noise;
                    // The seed picks the harmonic pattern as well as the noise. It advances only
                    // for vectors that are made, so the patterns rotate evenly past the skipped
                    // cases, starting with the second row.
                    std::copy(std::begin(levels[seed % 3]), std::end(levels[seed % 3]), v.harmonicsDbc);
                    v.Make(seed++);
                    // Moved, because a vector at 96 kHz holds 480000 samples.
                    out.push_back(std::move(v));
                }
    return out;
}

analysis::DistortionResult Ours(const Vector& v, const RecordSignalSource& source)
{
    analysis::DistortionRequest r;
    r.start = 0;
    r.count = static_cast<std::int64_t>(v.samples.size());
    r.harmonics = 5;
    r.fullScale = v.FullScale();
    // One step of the 16-bit samples is 1.0 on their own scale; float samples have no step, so 0.
    r.quantum = v.rounded ? 1.0 : 0.0;
    return analysis::MeasureDistortion(source, r);
}

SignalFacts FactsOf(const Vector& v)
{
    SignalFacts f;
    f.frames = static_cast<std::int64_t>(v.samples.size());
    f.sampleRateHz = v.rateHz;
    f.channels = 1;
    f.bitsPerSample = v.rounded ? 16 : 32;
    f.isFloat = !v.rounded;
    return f;
}

// The numpy reference on the same samples, full scale 1.
bool Reference(const Vector& v, const QString& dir, QJsonObject& out)
{
    const QString path = dir + "/vector.f64";
    {
        // The block destroys the stream before the script starts, which flushes and closes the
        // file. Every vector overwrites the same file.
        std::ofstream file(path.toStdString(), std::ios::binary);
        for (double x : v.samples) {
            // The script gets no full scale as an argument, so 16-bit samples are brought to 1
            // here: 16384 becomes 0.5.
            const double s = x / v.FullScale();
            file.write(reinterpret_cast<const char*>(&s), sizeof s);
        }
        if (!file)
            return false;
    }
    QProcess p;
    // 17 significant digits carry a double through text without loss.
    p.start("/usr/bin/python3", {QString::fromUtf8(SONALYX_BENCH_REFERENCE_DIR) + "/distortion_fit.py", path,
                                 QString::number(v.rateHz, 'g', 17), "5"});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return false;
    // Output that doesn't parse to a JSON object gives an empty one, which is reported as a
    // failure.
    out = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    return !out.isEmpty();
}

struct Worst {
    double thdN = 0.0, thd = 0.0, snr = 0.0, hz = 0.0, harmonic = 0.0;
    // Takes signed errors and keeps the largest magnitudes. The harmonic error is left to the
    // caller, which first has to decide which harmonics stand far enough above the noise.
    void Add(double dThdN, double dThd, double dSnr, double dHz)
    {
        thdN = std::max(thdN, std::fabs(dThdN));
        thd = std::max(thd, std::fabs(dThd));
        snr = std::max(snr, std::fabs(dSnr));
        hz = std::max(hz, std::fabs(dHz));
    }
};

std::string Cell(double v, int decimals, double goal)
{
    // The unrounded value is compared, so 0.05001 against a goal of 0.05 is marked although four
    // decimals show 0.0500.
    return FormatFixed(v, 0, decimals) + (v > goal ? " (missed)" : "");
}

// For ratios of powers, hence the factor 10: a ratio of 0.001 is -30 dB.
double Db(double r) { return 10.0 * std::log10(r); }

// 16-bit samples at 48 kHz under window, as the readout takes them.
ToneFrame FrameOf(const std::vector<double>& x, const std::vector<double>& window)
{
    // The frame only points at the samples and the window, so both vectors must outlive it. The
    // window has no length of its own here; the callers build it with as many points as there are
    // samples.
    ToneFrame f;
    f.samples = x.data();
    f.sampleCount = static_cast<int>(x.size());
    f.window = window.data();
    f.sampleRateHz = 48000.0;
    f.fullScale = 32768.0;
    f.length = static_cast<int>(x.size());
    f.quantum = 1.0;
    return f;
}

// The cost rows: peaks of 4 tones at 256 points is in ToneBench; these are the rest.
void RunCount64(benchmark::State& state)
{
    // A square-ish wave: 20 odd harmonics of bin 2.7, falling 6 dB an octave.
    const int n = 256;
    const std::vector<double> window = analysis::MakeWindowTable(static_cast<int>(state.range(0)), n);
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i) {
        double v = 0.0;
        // The odd orders 1 to 39 make 20 tones. The highest lies at bin 2.7 * 39 = 105.3, under
        // the limit of 128 for 256 points, so none folds back.
        for (int h = 1; h <= 39; h += 2)
            v += 16000.0 / h * std::sin(2 * kPi * 2.7 * h * i / n);
        // Whole numbers, to agree with the quantum of 1 that FrameOf states.
        x[static_cast<std::size_t>(i)] = std::nearbyint(v);
    }
    const ToneFrame f = FrameOf(x, window);
    std::size_t found = 0;
    for (auto _ : state) {
        const std::vector<ToneEstimate> tones = ToneEstimator::Estimate(f, 64);
        found = tones.size();
        benchmark::DoNotOptimize(tones.data());
    }
    // The count of the last estimate, shown beside the time so that a fast run that finds too few
    // tones is noticed.
    state.counters["tones"] = static_cast<double>(found);
}

void RunLongFrame(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> window = analysis::MakeWindowTable(1, n);
    std::vector<double> x(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] = std::nearbyint(16000.0 * std::cos(2 * kPi * 0.0213 * i) + 800.0 * std::cos(2 * kPi * 0.1877 * i) +
                                                        50.0 * std::cos(2 * kPi * 0.3011 * i) + 5.0 * std::cos(2 * kPi * 0.4123 * i));
    const ToneFrame f = FrameOf(x, window);
    for (auto _ : state)
        benchmark::DoNotOptimize(ToneEstimator::Estimate(f, 4).data());
}

// Set by RegisterDistortionBenchmarks, and read by both the sonalyx-cli run and the numpy peer.
QString g_wholeFile;

// sonalyx-cli measure --whole on 5 minutes of 48 kHz 16-bit mono, as a user runs it.
void RunMeasureWhole(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess p;
        p.start(QString::fromUtf8(SONALYX_CLI_PATH), {"measure", g_wholeFile, "--whole"});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            state.SkipWithError("measure failed");
    }
}

QString g_hourFile;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// sonalyx-cli measure --track 1 on the hour, one row a second.
void RunMeasureTrack(benchmark::State& state)
{
    for (auto _ : state) {
        QProcess p;
        // The clock starts before the process does and is read after its exit, so start-up and the
        // reading of the file are part of the time.
        const auto t0 = std::chrono::steady_clock::now();
        p.start(QString::fromUtf8(SONALYX_CLI_PATH), {"measure", g_hourFile, "--track", "1"});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("measure --track failed");
            break;
        }
        state.SetIterationTime(Seconds(t0));
    }
}

// The numpy peer of the same fits (bench/measure_peer.py): its own timing, in seconds.
void RunPeer(benchmark::State& state, const QString* file, QStringList args)
{
    // The file comes as a pointer to a global and is read only here, so it may be set after this
    // benchmark was registered.
    for (auto _ : state) {
        QProcess p;
        p.start("/usr/bin/python3", QStringList{QString::fromUtf8(SONALYX_BENCH_DIR) + "/measure_peer.py", *file} + args);
        bool ok = false;
        // A timeout, a failed exit or text that isn't a number leaves ok false. The time is the
        // one the script prints, so Python's own start-up is not held against it.
        const double seconds = p.waitForFinished(1800000) && p.exitCode() == 0 ? p.readAllStandardOutput().trimmed().toDouble(&ok) : 0.0;
        if (!ok) {
            state.SkipWithError("the numpy peer failed (/usr/bin/python3 with numpy?)");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

} // namespace

void RegisterDistortionTrackBenchmarks(const std::string& hourPath)
{
    g_hourFile = QString::fromStdString(hourPath);
    benchmark::RegisterBenchmark("Distortion/measure_track1_hour", RunMeasureTrack)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->Unit(benchmark::kMillisecond);
    // Seconds to minutes each: once is enough for a peer.
    benchmark::RegisterBenchmark("Distortion/numpy_whole_5min_48k", RunPeer, &g_wholeFile, QStringList{"whole", "10"})
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(1)
        ->Unit(benchmark::kMillisecond);
    // The length given to the script and the divisor in PrintDistortionPeers are the same
    // constant, so a change to it keeps the scaling right.
    benchmark::RegisterBenchmark("Distortion/numpy_track1_first5min", RunPeer, &g_hourFile,
                                 QStringList{"track", "10", "1", QString::number(kPeerTrackSeconds)})
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(1)
        ->Unit(benchmark::kMillisecond);
}

void PrintDistortionPeers(double wholeMs, double trackMs, double peerWholeMs, double peerTrack5minMs, double hourSeconds)
{
    // Scales the peer's time by length: for an hour of 3600 s the factor is 12, so 10000 ms on the
    // first 300 s count as 120000 ms.
    const double peerTrackMs = peerTrack5minMs * hourSeconds / kPeerTrackSeconds;
    // A time of zero or less is taken as missing and gives a dash instead of a ratio.
    const auto ratio = [](double ours, double peer) { return ours > 0 && peer > 0 ? FormatFixed(ours / peer, 0, 3) : std::string("-"); };
    std::printf("\nmeasure beside numpy doing the same least-squares fits (bench/measure_peer.py):\n\n");
    std::printf("| case | sonalyx-cli ms (the whole process) | goal | numpy ms (the fits alone) | ours / numpy |\n");
    std::printf("|---|---:|---:|---:|---:|\n");
    std::printf("| --whole, 5 min at 48 kHz | %s | < %s | %s | %s |\n", Cell(wholeMs, 1, kGoalWholeMs).c_str(),
                FormatFixed(kGoalWholeMs, 0, 0).c_str(), FormatFixed(peerWholeMs, 0, 0).c_str(), ratio(wholeMs, peerWholeMs).c_str());
    std::printf("| --track 1, an hour at 44.1 kHz (numpy: its first %s s, scaled) | %s | < %s | %s | %s |\n",
                FormatFixed(kPeerTrackSeconds, 0, 0).c_str(), Cell(trackMs, 0, kGoalTrackMs).c_str(),
                FormatFixed(kGoalTrackMs, 0, 0).c_str(), FormatFixed(peerTrackMs, 0, 0).c_str(), ratio(trackMs, peerTrackMs).c_str());
}

bool RegisterDistortionBenchmarks(const QString& dir)
{
    // One run for each window kind from 0 to 5, the six values that PrintDistortionCost prints in
    // that order.
    benchmark::RegisterBenchmark("Tone/Estimate_count64", RunCount64)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Tone/Estimate_long_count4", RunLongFrame)->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond);
    // The 5-minute file: a tone, two harmonics and noise.
    g_wholeFile = dir + "/measure-5min-48k.wav";
    const std::int64_t n = 300 * 48000;
    // 14.4 million mono frames of two bytes, after a 44-byte header: about 28.8 MB, built in
    // memory and written at once.
    std::vector<char> bytes(44 + static_cast<std::size_t>(2 * n));
    // Writes the low byte first, as WAVE requires, whatever the byte order of the machine.
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
    };
    const auto put16 = [&](std::size_t at, std::uint16_t v) {
        bytes[at] = static_cast<char>(v & 0xff);
        bytes[at + 1] = static_cast<char>(v >> 8);
    };
    std::copy_n("RIFF", 4, bytes.begin());
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    put32(4, static_cast<std::uint32_t>(36 + 2 * n));
    std::copy_n("WAVEfmt ", 8, bytes.begin() + 8);
    put32(16, 16);
    // PCM, one channel. The fields after it depend on each other: 2 bytes a frame at 48000 frames
    // a second make the 96000 bytes a second.
    put16(20, 1);
    put16(22, 1);
    put32(24, 48000);
    put32(28, 96000);
    put16(32, 2);
    put16(34, 16);
    std::copy_n("data", 4, bytes.begin() + 36);
    put32(40, static_cast<std::uint32_t>(2 * n));
    std::mt19937_64 rng(5);
    std::normal_distribution<double> noise(0.0, 3.0);
    for (std::int64_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        // The tones reach at most 29000 + 29 + 3 = 29032, which leaves 3735 steps below 32767 for
        // noise with a deviation of 3, so there is no clamp before the 16-bit cast. The second
        // harmonic is at -60 dBc.
        const double v = 29000.0 * std::cos(2 * kPi * 1000.37 * t) + 29.0 * std::cos(2 * kPi * 2000.74 * t) +
                         3.0 * std::cos(2 * kPi * 3001.11 * t) + noise(rng);
        // Goes through the signed type first: converting a negative double straight to an unsigned
        // integer is undefined, while -2 as a 16-bit integer becomes 0xFFFE.
        put16(44 + 2 * static_cast<std::size_t>(i), static_cast<std::uint16_t>(static_cast<std::int16_t>(std::nearbyint(v))));
    }
    std::ofstream file(g_wholeFile.toStdString(), std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // On failure the tone benchmarks are already registered, but the one that needs this file is
    // not, and the caller learns it from the result.
    if (!file)
        return false;
    benchmark::RegisterBenchmark("Distortion/measure_whole_5min_48k", RunMeasureWhole)->Unit(benchmark::kMillisecond)->Iterations(3);
    return true;
}

void PrintDistortionCost(double count64Us[6], double long4096Us, double long65536Us, double wholeMs)
{
    std::printf("Tone estimate, --count 64 on 20 harmonics (kinds 0..5; goal < 5000 us):");
    for (int k = 0; k < 6; ++k)
        std::printf(" %s", FormatFixed(count64Us[k], 0, 1).c_str());
    std::printf(" us\nTone estimate, 4 tones, Hann, 4096 / 65536 points: %s / %s us\n", FormatFixed(long4096Us, 0, 1).c_str(),
                FormatFixed(long65536Us, 0, 1).c_str());
    std::printf("sonalyx-cli measure --whole, 5 min at 48 kHz: %s ms (goal < %s ms)\n",
                Cell(wholeMs, 1, kGoalWholeMs).c_str(), FormatFixed(kGoalWholeMs, 0, 0).c_str());
}

void PrintDistortionAccuracy()
{
    QTemporaryDir dir;
    const std::vector<Vector> vectors = MakeVectors();
    std::printf("\nDistortion, measured with --whole on %zu test vectors of %s s (fundamental 997.3 Hz at -1 / -6 dBFS,\n"
                "harmonics 2..5 at -60..-120 dBc, white noise -85..-125 dBFS rms, 16-bit or float, 44.1 / 48 / 96 kHz):\n"
                "largest errors against the truth, ours and the numpy reference fit (bench/reference/distortion_fit.py)\n\n",
                vectors.size(), FormatFixed(kSeconds, 0, 0).c_str());
    Worst ours, reference;
    int references = 0;
    double oursMs = 0.0;
    for (const Vector& v : vectors) {
        const std::vector<double> right(v.samples.size(), 0.0);  // the record holds two buffers
        const RecordSignalSource source(v.samples.data(), right.data(), FactsOf(v));
        // Only the measurement is timed; making the vector, the silent second buffer and the
        // source stays outside.
        const auto t0 = std::chrono::steady_clock::now();
        const analysis::DistortionResult r = Ours(v, source);
        oursMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // The truth comes from powers: the requested harmonics and the noise found in the samples.
        // For float samples at -1 dBFS with noise at -85 dBFS, the SNR is about 84 dB.
        const double thdN = Db((v.Harmonics() + v.noisePower) / v.P1());
        const double thd = Db(v.Harmonics() / v.P1());
        const double snr = Db(v.P1() / v.noisePower);
        if (r.error != analysis::DistortionError::None) {
            std::printf("a vector was not measured (error %d)\n", static_cast<int>(r.error));
            // A vector that fails here is left out for both fits, so neither gets an error from
            // it.
            continue;
        }
        const analysis::DistortionReading& m = r.reading;
        ours.Add(m.thdNDb - thdN, m.thdDb - thd, m.snrDb - snr, m.fundamentalHz - v.fundamentalHz);
        for (const analysis::HarmonicReading& h : m.harmonics)
            if (h.snrDb > 10.0)
                ours.harmonic = std::max(ours.harmonic, std::fabs(h.levelDbc - v.realizedDbc[h.order - 2]));
        QJsonObject ref;
        if (Reference(v, dir.path(), ref)) {
            ++references;
            reference.Add(ref["thd_n_db"].toDouble() - thdN, ref["thd_db"].toDouble() - thd, ref["snr_db"].toDouble() - snr,
                          ref["fundamental_hz"].toDouble() - v.fundamentalHz);
            const QJsonArray levels = ref["level_dbc"].toArray();
            // Entry i is order i + 2. The numpy levels pass the same test on our reading's noise
            // margin, so both fits are judged on the same harmonics.
            for (int i = 0; i < levels.size() && i < 4; ++i)
                if (i < static_cast<int>(m.harmonics.size()) && m.harmonics[static_cast<std::size_t>(i)].snrDb > 10.0)
                    reference.harmonic = std::max(reference.harmonic, std::fabs(levels[i].toDouble() - v.realizedDbc[i]));
        }
    }
    std::printf("| fit | THD+N dB | THD dB | SNR dB | fundamental Hz | harmonics 10 dB over a bin's noise, dB |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    std::printf("| goal | %s | %s | %s | %s | %s |\n", FormatFixed(kGoalThdNDb, 0, 2).c_str(), FormatFixed(kGoalThdDb, 0, 2).c_str(),
                FormatFixed(kGoalSnrDb, 0, 2).c_str(), FormatFixed(kGoalHz, 0, 3).c_str(),
                FormatFixed(kGoalHarmonicDb, 0, 2).c_str());
    std::printf("| ours | %s | %s | %s | %s | %s |\n", Cell(ours.thdN, 4, kGoalThdNDb).c_str(), Cell(ours.thd, 4, kGoalThdDb).c_str(),
                Cell(ours.snr, 4, kGoalSnrDb).c_str(), Cell(ours.hz, 6, kGoalHz).c_str(),
                Cell(ours.harmonic, 4, kGoalHarmonicDb).c_str());
    // The row appears only when numpy measured every vector; otherwise its largest errors would
    // cover fewer cases than ours. It carries no mark, as the goals apply to our fit.
    if (references == static_cast<int>(vectors.size()))
        std::printf("| numpy | %s | %s | %s | %s | %s |\n", FormatFixed(reference.thdN, 0, 4).c_str(),
                    FormatFixed(reference.thd, 0, 4).c_str(), FormatFixed(reference.snr, 0, 4).c_str(),
                    FormatFixed(reference.hz, 0, 6).c_str(), FormatFixed(reference.harmonic, 0, 4).c_str());
    else
        std::printf("| numpy | (not run: /usr/bin/python3 with numpy was not found) | | | | |\n");
    std::printf("\nOurs took %s ms for all %zu vectors, in-process.\n", FormatFixed(oursMs, 0, 1).c_str(), vectors.size());
}
