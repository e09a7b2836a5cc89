/*
 * Measures how closely tones of known frequency and level are read back, and what one estimate
 * costs. For the accuracy table, Measure draws repeatable random cases, builds a frame from each,
 * and lets ReadThePlot and ReadOurs judge the same frame against the true tones; the largest
 * errors gather in a Row, which PrintToneAccuracy prints for each window kind. The timing case is
 * separate and estimates one fixed frame again and again.
 */
#include "ToneBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/SyntheticToneFrame.h"
#include "plot/NumberFormat.h"
#include "view/SonalyxView.h"
#include "analysis/SpectrumLevel.h"
#include "analysis/ToneEstimator.h"
#include "plot/WindowKind.h"

namespace {

constexpr int kN = CSonalyxView::kFftLength;
constexpr double kRate = 44100.0;
constexpr double kFullScale = test::SyntheticToneFrame::kFullScale;
constexpr int kCasesPerWindow = 1000;
constexpr double kGoalBins = 0.001;
constexpr double kGoalDb = 0.01;

using TrueTone = test::SyntheticTone;

// One frame of 16-bit samples at 44.1 kHz, analysed as the view analyses it.
struct Frame : test::SyntheticToneFrame {
    Frame(int kind, const std::vector<TrueTone>& tones) : SyntheticToneFrame(kind, tones, kRate) {}
};

// Keeps the largest absolute errors, and the two may come from different tones: Add(-0.3, 0.1) and
// Add(0.2, -0.5) leave 0.3 bins and 0.5 dB. Missed tones are only counted and do not enter the
// maxima.
struct Errors {
    double bins = 0.0;
    double db = 0.0;
    int missed = 0;
    void Add(double e, double d)
    {
        bins = std::max(bins, std::fabs(e));
        db = std::max(db, std::fabs(d));
    }
};

struct Row {
    Errors nearest, parabola, ours;
};

// The readings of the plot at the local maximum within a bin of the tone: the bin
// itself, and the vertex of the parabola through the dB values of it and its neighbours.
// The window's gain and the one-sided spectrum's half are taken out of the levels.
void ReadThePlot(const Frame& f, const TrueTone& t, Row& row)
{
    const double* m = f.view.m_dSpectrum;
    int best = -1;
    // For a tone at 17.3 this tries bins 16 to 19. The clamp to 1..kN / 2 - 1 keeps both
    // neighbours inside the spectrum. With > on the left and >= on the right, two equal bins count
    // as one maximum, at the left one.
    for (int k = std::max(1, static_cast<int>(std::floor(t.bin)) - 1); k <= std::min(kN / 2 - 1, static_cast<int>(std::ceil(t.bin)) + 1); ++k)
        if (m[k] > m[k - 1] && m[k] >= m[k + 1] && (best < 0 || std::fabs(k - t.bin) < std::fabs(best - t.bin)))
            best = k;
    if (best < 0) {
        ++row.nearest.missed;
        ++row.parabola.missed;
        return;
    }
    double sum = 0.0;
    for (int i = 0; i < kN; ++i)
        sum += f.view.m_dWindow[i];
    // A window of ones has the sum kN, so gainDb is 20 log10(0.5) = -6.02 dB, and subtracting it
    // raises the reading by 6.02 dB.
    const double gainDb = 20.0 * std::log10(sum / (2.0 * kN));
    const double a = SpectrumLevelDbfs(m[best - 1], kN, kFullScale);
    const double b = SpectrumLevelDbfs(m[best], kN, kFullScale);
    const double c = SpectrumLevelDbfs(m[best + 1], kN, kFullScale);
    row.nearest.Add(best - t.bin, b - gainDb - t.levelDbfs);
    // p is the vertex's offset from best in bins. With a = -8, b = -6 and c = -7 it is 0.5 * -1 /
    // -3 = 0.167, and the vertex level is -6 + 0.25 * 0.167 = -5.96 dB. With b above a and not
    // below c, the divisor is negative and p lies within half a bin.
    const double p = 0.5 * (a - c) / (a - 2.0 * b + c);
    row.parabola.Add(best + p - t.bin, b - 0.25 * (a - c) * p - gainDb - t.levelDbfs);
}

// Takes the estimate nearest in frequency and counts the tone as missed if that is over one bin
// away. Paired tones are at least 5 bins apart, so one estimate cannot serve for both.
void ReadOurs(const std::vector<ToneEstimate>& found, const TrueTone& t, Row& row)
{
    const ToneEstimate* best = nullptr;
    for (const ToneEstimate& e : found)
        if (best == nullptr || std::fabs(e.frequencyHz - t.bin * kRate / kN) < std::fabs(best->frequencyHz - t.bin * kRate / kN))
            best = &e;
    if (best == nullptr || std::fabs(best->frequencyHz / kRate * kN - t.bin) > 1.0) {
        ++row.ours.missed;
        return;
    }
    row.ours.Add(best->frequencyHz / kRate * kN - t.bin, best->levelDbfs - t.levelDbfs);
}

// One tone from bin 3 to 125, 0 to -40 dBFS; or two tones 20 dB apart, 5 to 20 bins
// apart, the stronger at -1 to -10 dBFS (at 0 dBFS the pair would clip).
std::vector<TrueTone> DrawCase(std::mt19937_64& rng, bool pair)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double twoPi = 2.0 * std::acos(-1.0);
    // Values in braces are evaluated left to right, so the order of the draws is fixed.
    if (!pair)
        return {{3.0 + 122.0 * unit(rng), -40.0 * unit(rng), twoPi * unit(rng)}};
    const double apart = 5.0 + 15.0 * unit(rng);
    // The room left for low shrinks by the distance, so the upper tone stays within bin 125: 20
    // bins apart, low ends at 105.
    const double low = 3.0 + (122.0 - apart) * unit(rng);
    // At -1 dBFS the amplitudes add up to 0.891 + 0.089 = 0.98 of full scale; at 0 dBFS they would
    // reach 1.1.
    const double level = -1.0 - 9.0 * unit(rng);
    const bool strongLow = unit(rng) < 0.5;
    return {{strongLow ? low : low + apart, level, twoPi * unit(rng)},
            {strongLow ? low + apart : low, level - 20.0, twoPi * unit(rng)}};
}

Row Measure(int kind, bool pair)
{
    // A fixed seed for each table row, so every run measures the same cases: kind 3 with pairs
    // uses 12448. The step of 100 keeps the seeds of pairs apart from those of single tones.
    std::mt19937_64 rng(12345u + static_cast<unsigned>(kind) + (pair ? 100u : 0u));
    Row row;
    for (int i = 0; i < kCasesPerWindow; ++i) {
        const std::vector<TrueTone> tones = DrawCase(rng, pair);
        const auto frame = std::make_unique<Frame>(kind, tones);
        // The estimator is told how many tones to look for: 1 or 2.
        const std::vector<ToneEstimate> found = ToneEstimator::Estimate(frame->Tones(), static_cast<int>(tones.size()));
        for (const TrueTone& t : tones) {
            ReadThePlot(*frame, t, row);
            ReadOurs(found, t, row);
        }
    }
    return row;
}

// The digits without the locale: the benchmark's QApplication has set the user's.
std::string Cell(const Errors& e, double value, int decimals)
{
    std::string s = FormatFixed(value, 0, decimals);
    if (e.missed > 0)
        s += " (" + std::to_string(e.missed) + " missed)";
    return s;
}

// Four tones of different levels: the cost of `peaks --count 4`.
void RunEstimate(benchmark::State& state)
{
    const Frame frame(static_cast<int>(state.range(0)),
                      {{17.3, -6.0, 0.3}, {40.8, -14.0, 1.9}, {71.55, -23.0, -2.2}, {102.1, -31.0, 0.0}});
    // The frame is analysed once, outside the loop, so only Estimate is timed. The tones counter
    // shows how many it found; fewer than 4 would mean a time for a smaller result.
    const ToneFrame tones = frame.Tones();
    std::size_t found = 0;
    for (auto _ : state) {
        const std::vector<ToneEstimate> result = ToneEstimator::Estimate(tones, 4);
        found = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["tones"] = static_cast<double>(found);
}

} // namespace

void RegisterToneBenchmarks()
{
    // Both ends count, so the argument runs through the six window kinds that PrintToneAccuracy
    // also covers.
    benchmark::RegisterBenchmark("Tone/Estimate_count4", RunEstimate)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
}

void PrintToneAccuracy()
{
    for (const bool pair : {false, true}) {
        std::printf("\nTone readings, largest errors over %d synthetic 16-bit frames per window (%s)\n"
                    "(goal for ours: <= %s bin, <= %s dB)\n\n",
                    kCasesPerWindow,
                    pair ? "two tones 20 dB apart, 5..20 bins apart, the stronger at -1..-10 dBFS"
                         : "one tone, bin 3..125, 0..-40 dBFS, any phase",
                    FormatFixed(kGoalBins, 0, 3).c_str(), FormatFixed(kGoalDb, 0, 2).c_str());
        std::printf("| window | nearest bin: bins | dB | parabola: bins | dB | ours: bins | dB |\n");
        std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
        for (int kind = 0; kind <= 5; ++kind) {
            const Row r = Measure(kind, pair);
            // One missed tone is enough to fail the goal, whatever the maxima say. The closing
            // "(missed)" in a row refers to this goal, while a number before the word, from Cell,
            // counts tones not found.
            const bool met = r.ours.missed == 0 && r.ours.bins <= kGoalBins && r.ours.db <= kGoalDb;
            std::printf("| %s | %s | %s | %s | %s | %s | %s%s |\n", WindowKind::Name(kind),
                        Cell(r.nearest, r.nearest.bins, 3).c_str(), Cell(r.nearest, r.nearest.db, 2).c_str(),
                        Cell(r.parabola, r.parabola.bins, 3).c_str(), Cell(r.parabola, r.parabola.db, 2).c_str(),
                        Cell(r.ours, r.ours.bins, 6).c_str(), Cell(r.ours, r.ours.db, 5).c_str(),
                        met ? "" : " (missed)");
        }
    }
}
