// The distortion measurement against the truth of generated records: what the samples
// hold beyond the tones, limited to the band by their exact spectrum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "analysis/AudioWeighting.h"
#include "analysis/DistortionMeasurement.h"
#include "analysis/Frame.h"
#include "analysis/RealFft.h"
#include "source/RecordSignalSource.h"
#include "analysis/WindowTable.h"

namespace {

using analysis::DistortionError;
using analysis::DistortionRequest;
using analysis::DistortionResult;

const double kPi = std::acos(-1.0);

double Db(double r) { return 10.0 * std::log10(r); }

// A record of known parts, full scale 1: the tones and what is not tones (the noise).
struct Record {
    double rateHz = 48000.0;
    std::vector<double> samples;
    std::vector<double> noise;  // samples less the tones
    double p1 = 0.0;            // the fundamental's power
    double harmonics = 0.0;     // the harmonics' power in the band
    bool isFloat = true;
    int bits = 64;

    SignalFacts Facts() const
    {
        SignalFacts f;
        f.frames = static_cast<std::int64_t>(samples.size());
        f.sampleRateHz = rateHz;
        f.channels = 1;
        f.bitsPerSample = bits;
        f.isFloat = isFloat;
        return f;
    }
};

// The power of x in [lowHz, highHz], from its exact spectrum (one transform of it all).
double BandPower(const std::vector<double>& x, double rateHz, double lowHz, double highHz,
                 analysis::Weighting weighting = analysis::Weighting::None)
{
    const int n = static_cast<int>(x.size());
    analysis::RealFft fft(n);
    std::vector<double> power(static_cast<std::size_t>(fft.Bins()));
    fft.Power(x.data(), power.data());
    double sum = 0.0;
    for (int k = 0; k < fft.Bins(); ++k) {
        const double hz = k * rateHz / n;
        if (hz < lowHz || hz > highHz)
            continue;
        const double twice = k == 0 || 2 * k == n ? 1.0 : 2.0;
        sum += twice * power[static_cast<std::size_t>(k)] * analysis::WeightingPowerGain(weighting, hz);
    }
    return sum / (static_cast<double>(n) * n);
}

DistortionResult Measure(const Record& r, DistortionRequest q)
{
    std::vector<double> right(r.samples.size(), 0.0);
    const RecordSignalSource source(r.samples.data(), right.data(), r.Facts());
    if (q.count == 0)
        q.count = static_cast<std::int64_t>(r.samples.size());
    return analysis::MeasureDistortion(source, q);
}

// A tone with harmonics (dBc, orders 2..) and whatever else add gives, rounded by store.
template <class Add, class Store>
Record Make(double rateHz, double seconds, double hz, double dbfs, const std::vector<double>& harmonicsDbc, Add add, Store store)
{
    Record r;
    r.rateHz = rateHz;
    const auto n = static_cast<std::size_t>(std::llround(rateHz * seconds));
    r.samples.resize(n);
    r.noise.resize(n);
    const double a1 = std::pow(10.0, dbfs / 20.0);
    r.p1 = 0.5 * a1 * a1;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rateHz;
        double tones = a1 * std::cos(2 * kPi * hz * t + 0.4);
        for (int h = 0; h < static_cast<int>(harmonicsDbc.size()); ++h)
            tones += a1 * std::pow(10.0, harmonicsDbc[static_cast<std::size_t>(h)] / 20.0) * std::cos(2 * kPi * (h + 2) * hz * t + 0.3 * h);
        const double v = store(tones + add(i, t));
        r.samples[i] = v;
        r.noise[i] = v - tones;
    }
    for (double dbc : harmonicsDbc)
        r.harmonics += r.p1 * std::pow(10.0, dbc / 10.0);
    return r;
}

double Keep(double v) { return v; }

std::normal_distribution<double> Noise(double dbfs) { return std::normal_distribution<double>(0.0, std::pow(10.0, dbfs / 20.0) / std::sqrt(2.0)); }

TEST(DistortionMeasurement, NothingOutsideTheBandCounts)
{
    // 1 kHz at -1 dBFS, -100 dBFS white noise and a rumble at -30 dBFS below the band, and
    // pink noise at 96 kHz: the band's noise is what the record's own spectrum holds in it.
    struct Case {
        const char* name;
        double rateHz, rumbleHz, rumbleDbfs;
        bool pink;
        std::int64_t frame;  // 0: the whole record
        double lowHz, highHz, tolerance;
    } cases[] = {
        {"10 Hz rumble, whole", 48000, 10.0, -30.0, false, 0, 20, 20000, 1.0},
        {"5 Hz rumble, whole", 48000, 5.0, -30.0, false, 0, 20, 20000, 1.0},
        {"DC and 10 Hz rumble, 4096 Hann frame", 48000, 10.0, -30.0, false, 4096, 20, 20000, 5.0},
        {"10 Hz rumble, 256-point frame", 48000, 10.0, -30.0, false, 256, 20, 20000, 10.0},
        {"pink noise, 96 kHz whole", 96000, 0.0, -400.0, true, 0, 20, 20000, 1.0},
        {"pink noise and rumble, 44.1 kHz whole, 100 Hz to 10 kHz", 44100, 30.0, -40.0, true, 0, 100, 10000, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 rng(7);
        auto white = Noise(-100.0);
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        const Record r = Make(c.rateHz, 5.0, 997.0, -1.0, {-90.0, -100.0}, [&](std::size_t, double t) {
            double v = white(rng);
            if (c.pink) {
                // Paul Kellet's pink filter on the white noise.
                const double w = v * 10.0;
                b0 = 0.99886 * b0 + w * 0.0555179; b1 = 0.99332 * b1 + w * 0.0750759;
                b2 = 0.96900 * b2 + w * 0.1538520; b3 = 0.86650 * b3 + w * 0.3104856;
                b4 = 0.55000 * b4 + w * 0.5329522; b5 = -0.7616 * b5 - w * 0.0168980;
                v = (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362) * 0.1;
                b6 = w * 0.115926;
            }
            return v + 0.02 + std::pow(10.0, c.rumbleDbfs / 20.0) * std::cos(2 * kPi * c.rumbleHz * t + 1.0);
        }, Keep);
        DistortionRequest q;
        q.bandLowHz = c.lowHz;
        q.bandHighHz = c.highHz;
        q.harmonics = 3;
        std::vector<double> noise = r.noise;
        if (c.frame > 0) {
            q.start = 48000;
            q.count = c.frame;
            q.window = analysis::MakeWindowTable(c.frame >= 4096 ? 1 : 0, static_cast<int>(c.frame));
            // A frame's truth: the band's share of the generated noise, without rumble and DC.
            noise.assign(r.noise.begin() + q.start, r.noise.begin() + q.start + c.frame);
        }
        std::vector<double> withoutRumble(r.noise.size());
        for (std::size_t i = 0; i < r.noise.size(); ++i)
            withoutRumble[i] = r.noise[i] - 0.02 -
                               std::pow(10.0, c.rumbleDbfs / 20.0) * std::cos(2 * kPi * c.rumbleHz * static_cast<double>(i) / r.rateHz + 1.0);
        const double noiseTruth = BandPower(withoutRumble, r.rateHz, c.lowHz, c.highHz);
        const DistortionResult m = Measure(r, q);
        ASSERT_EQ(m.error, DistortionError::None);
        const double harmonics = r.harmonics;
        EXPECT_NEAR(m.reading.snrDb, Db(r.p1 / noiseTruth), 0.1 * c.tolerance);
        EXPECT_NEAR(m.reading.thdNDb, Db((harmonics + noiseTruth) / r.p1), 0.05 * c.tolerance);
        EXPECT_NEAR(m.reading.thdDb, Db(harmonics / r.p1), 0.1 * c.tolerance);
        if (c.frame == 0) {  // a frame shorter than the rumble's period cannot tell DC from it
            EXPECT_NEAR(m.reading.dcOffset, 0.02, 1e-4);
        }
        EXPECT_DOUBLE_EQ(m.reading.bandLowHz, c.lowHz);
        EXPECT_DOUBLE_EQ(m.reading.bandHighHz, c.highHz);
    }
}

TEST(DistortionMeasurement, FramesRefineTheFundamentalWithItsHarmonics)
{
    // Tones whose frequency the readout of a short frame places a little off: the fit
    // refines it, so nothing of the fundamental or its harmonics is left as noise. Float
    // samples with -125 dBFS noise: a frequency off by 1e-4 bin leaves more than that.
    struct Case {
        double rateHz, hz;
        int length, kind;
    } cases[] = {
        {96000, 1000.0, 256, 0}, {48000, 300.0, 256, 0}, {48000, 523.0, 256, 1}, {48000, 700.0, 256, 0},
        {48000, 23.4, 4096, 1},  {48000, 17.6, 4096, 1}, {44100, 1234.5, 1024, 4}, {48000, 281.25, 256, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << c.rateHz << " in " << c.length << ", kind " << c.kind);
        std::mt19937_64 rng(11);
        auto white = Noise(-125.0);
        const Record r = Make(c.rateHz, 0.5, c.hz, -2.0, {-70.0, -85.0, -95.0}, [&](std::size_t, double) { return white(rng); }, Keep);
        DistortionRequest q;
        q.start = 3000;
        q.count = c.length;
        q.window = analysis::MakeWindowTable(c.kind, c.length);
        q.harmonics = 5;
        const DistortionResult m = Measure(r, q);
        ASSERT_EQ(m.error, DistortionError::None);
        // The noise of a few hundred samples is itself uncertain by some tenths of a dB.
        const double truth = Db(r.p1 / (0.5 * std::pow(10.0, -125.0 / 10.0)));
        EXPECT_NEAR(m.reading.snrDb, truth, c.length >= 4096 ? 0.5 : 1.5);
        EXPECT_NEAR(m.reading.thdDb, Db(r.harmonics / r.p1), 0.1);
        EXPECT_NEAR(m.reading.fundamentalHz, c.hz, 1e-6 * c.rateHz);
        EXPECT_NEAR(m.reading.fundamentalDbfs, -2.0, 0.001);
    }
}

TEST(DistortionMeasurement, OneAndAHalfPeriodsInTheAudioBandUnderEveryWindow)
{
    // A frame of 1.5 to 2 periods in the 20 Hz - 20 kHz band: the polynomials that hold
    // what lies below 20 Hz would hold the fundamental too (it was read up to 4 dB off,
    // THD up to 8 dB); they stop where the fundamental still stands apart from them.
    for (const int kind : {0, 1, 3, 4})
        for (const int length : {1024, 4096})
            for (const double periods : {1.5, 1.75, 2.0}) {
                const double hz = periods * 48000.0 / length;
                SCOPED_TRACE(testing::Message() << hz << " Hz in " << length << ", kind " << kind);
                std::mt19937_64 rng(5);
                auto white = Noise(-150.0);
                const Record r = Make(48000, 0.25, hz, -6.0, {-60.0, -70.0}, [&](std::size_t, double) { return white(rng); }, Keep);
                DistortionRequest q;
                q.start = 2000;
                q.count = length;
                q.window = analysis::MakeWindowTable(kind, length);
                q.bandLowHz = 20.0;
                q.bandHighHz = 20000.0;
                const DistortionResult m = Measure(r, q);
                ASSERT_EQ(m.error, DistortionError::None);
                double harmonics = 0.0;
                for (int h = 2; h <= 3; ++h)
                    if (h * hz >= 20.0)
                        harmonics += r.p1 * std::pow(10.0, (h == 2 ? -60.0 : -70.0) / 10.0);
                EXPECT_NEAR(m.reading.fundamentalDbfs, -6.0, 0.01);
                EXPECT_NEAR(m.reading.thdDb, Db(harmonics / r.p1), 0.1);
                EXPECT_NEAR(m.reading.thdNDb, Db(harmonics / r.p1), 0.05);
                EXPECT_NEAR(m.reading.fundamentalHz, hz, 1e-3 * 48000.0 / length);
            }
}

TEST(DistortionMeasurement, AFrameCountsTheHarmonicsNoiseOnce)
{
    // Noise only where harmonics 2..10 are fitted: THD+N over many frames has the noise's
    // power, not that and the nine harmonics' share of it once more.
    std::mt19937_64 rng(5);
    auto white = Noise(-80.0);
    const Record r = Make(48000, 6.0, 440.0, -1.0, {}, [&](std::size_t, double) { return white(rng); }, Keep);
    const double sigma2 = std::pow(10.0, -80.0 / 10.0) * 0.5;
    // Also in the audio band, where the short frames model what lies below 20 Hz.
    const struct {
        int kind, length;
        double lowHz, highHz;
    } cases[] = {{0, 1024, 0, 24000}, {1, 1024, 0, 24000}, {0, 256, 20, 20000}, {1, 4096, 20, 20000}, {4, 1024, 100, 10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.length << ", " << c.lowHz << " to " << c.highHz);
        const double band = sigma2 * (c.highHz - c.lowHz) / 24000.0;
        double thdN = 0.0, noise = 0.0;
        int frames = 0;
        for (std::int64_t at = 0; at + c.length <= static_cast<std::int64_t>(r.samples.size()); at += c.length, ++frames) {
            DistortionRequest q;
            q.start = at;
            q.count = c.length;
            q.window = analysis::MakeWindowTable(c.kind, c.length);
            if (c.lowHz > 0.0) {
                q.bandLowHz = c.lowHz;
                q.bandHighHz = c.highHz;
            }
            const DistortionResult m = Measure(r, q);
            ASSERT_EQ(m.error, DistortionError::None);
            thdN += std::pow(10.0, m.reading.thdNDb / 10.0) * r.p1;
            noise += std::pow(10.0, -m.reading.snrDb / 10.0) * r.p1;
        }
        // Some hundred frames: their mean is uncertain by about 0.02 dB.
        EXPECT_NEAR(Db(thdN / frames / band), 0.0, 0.05);
        EXPECT_NEAR(Db(noise / frames / band), 0.0, 0.05);
    }
}

TEST(DistortionMeasurement, WowFiguresComeFromThePrintedFrequency)
{
    // 1 kHz at -3 dBFS under wow at 0.5 Hz: the carrier holds J0(beta)^2 of the power, the
    // sidebands the rest; the fit is at the carrier, its figures at that frequency.
    for (const double wow : {0.0001, 0.0005}) {
        SCOPED_TRACE(wow);
        const double beta = 1000.0 * wow / 0.5;
        const double rate = 48000.0;
        Record r;
        r.rateHz = rate;
        const std::size_t n = 10 * 48000;
        r.samples.resize(n);
        const double a = std::pow(10.0, -3.0 / 20.0);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rate;
            r.samples[i] = a * std::cos(2 * kPi * 1000.0 * t + beta * std::sin(2 * kPi * 0.5 * t));
        }
        DistortionRequest q;
        q.bandLowHz = 20.0;
        q.bandHighHz = 20000.0;
        const DistortionResult m = Measure(r, q);
        ASSERT_EQ(m.error, DistortionError::None);
        const double j0 = std::cyl_bessel_j(0.0, beta);
        EXPECT_NEAR(m.reading.fundamentalHz, 1000.0, 0.002);
        EXPECT_NEAR(m.reading.fundamentalDbfs, -3.0 + 20.0 * std::log10(j0), 0.01);
        EXPECT_NEAR(m.reading.thdNDb, Db((1.0 - j0 * j0) / (j0 * j0)), 0.05);
    }
}

TEST(DistortionMeasurement, PrecisionHoldsToTheFormatsFloor)
{
    // float32 with harmonics at -120 dBc: the noise is the samples' rounding (about 152 dB
    // under the tone); float64 with -160 dBFS noise; and an integer record whose samples
    // repeat every five, which the fundamental, its second harmonic and DC hold entirely.
    std::mt19937_64 rng(3);
    auto deep = Noise(-160.0);
    const Record f32 = Make(48000, 4.0, 1000.3, -1.0, {-120.0, -125.0}, [](std::size_t, double) { return 0.0; },
                            [](double v) { return static_cast<double>(static_cast<float>(v)); });
    Record f64 = Make(48000, 4.0, 1000.3, -1.0, {-120.0}, [&](std::size_t, double) { return deep(rng); }, Keep);
    Record f32Rec = f32;
    f32Rec.bits = 32;
    for (const Record* r : {&f32Rec, &f64}) {
        SCOPED_TRACE(r->bits);
        DistortionRequest q;
        q.bandLowHz = 20.0;
        q.bandHighHz = 20000.0;
        q.harmonics = 3;
        const DistortionResult m = Measure(*r, q);
        ASSERT_EQ(m.error, DistortionError::None);
        // The truth: what the samples hold beyond the made tones, in the band.
        const double noise = BandPower(r->noise, r->rateHz, 20.0, 20000.0);
        EXPECT_FALSE(m.reading.noiseAtFloor);
        EXPECT_TRUE(std::isfinite(m.reading.snrDb));
        EXPECT_NEAR(m.reading.snrDb, Db(r->p1 / noise), 0.1);
        EXPECT_NEAR(m.reading.thdDb, Db(r->harmonics / r->p1), 0.1);
        EXPECT_GT(m.reading.snrDb, r->bits == 32 ? 150.0 : 155.0);
    }
    Record periodic;
    periodic.rateHz = 48000;
    periodic.isFloat = false;
    periodic.bits = 16;
    for (int i = 0; i < 48000; ++i)
        periodic.samples.push_back(std::nearbyint(30000.0 * std::cos(2 * kPi * i / 5.0 + 0.3)) / 32768.0);
    DistortionRequest q;
    q.quantum = 1.0 / 32768.0;
    const DistortionResult m = Measure(periodic, q);
    ASSERT_EQ(m.error, DistortionError::None);
    EXPECT_TRUE(m.reading.noiseAtFloor);
    EXPECT_TRUE(std::isfinite(m.reading.snrDb));
    // The floor: a millionth of the rounding step's noise, q^2 / 12.
    EXPECT_NEAR(m.reading.noiseDbfs, Db(std::pow(1.0 / 32768.0, 2) / 12.0 * 1e-6 / 0.5), 1e-6);
}

TEST(DistortionMeasurement, RefusesWhatItCannotMeasure)
{
    const auto tone = [](double hz, double seconds) {
        return Make(48000, seconds, hz, -1.0, {}, [](std::size_t, double) { return 0.0; },
                    [](double v) { return std::nearbyint(v * 32767.0) / 32768.0; });
    };
    const struct {
        const char* name;
        double hz;
        int length;
    } frames[] = {{"20 Hz in 256", 20.0, 256}, {"60 Hz in 256", 60.0, 256}, {"100 Hz in 256", 100.0, 256}, {"60 Hz in 512", 60.0, 512}};
    for (const auto& c : frames) {
        SCOPED_TRACE(c.name);
        DistortionRequest q;
        q.start = 1000;
        q.count = c.length;
        q.window = analysis::MakeWindowTable(0, c.length);
        q.quantum = 1.0 / 32768.0;
        EXPECT_EQ(Measure(tone(c.hz, 1.0), q).error, DistortionError::ShorterThanPeriod);
    }
    // 1.5 periods is measured.
    {
        DistortionRequest q;
        q.start = 1000;
        q.count = 256;
        q.window = analysis::MakeWindowTable(0, 256);
        q.quantum = 1.0 / 32768.0;
        EXPECT_EQ(Measure(tone(281.25, 1.0), q).error, DistortionError::None);
    }
    // A sweep and bursts of noise: no steady tone holds the record's power.
    Record sweep;
    sweep.rateHz = 48000;
    for (int i = 0; i < 5 * 48000; ++i) {
        const double t = i / 48000.0;
        sweep.samples.push_back(0.5 * std::sin(2 * kPi * (20.0 * t + 0.5 * (20000.0 - 20.0) / 5.0 * t * t)));
    }
    std::mt19937_64 rng(9);
    std::normal_distribution<double> g(0.0, 0.1);
    Record speech;
    speech.rateHz = 48000;
    for (int i = 0; i < 3 * 48000; ++i) {
        const double t = i / 48000.0;
        const double envelope = std::max(0.0, std::sin(2 * kPi * 3.0 * t));
        speech.samples.push_back(envelope * (g(rng) + 0.05 * std::sin(2 * kPi * 180.0 * t) * std::sin(2 * kPi * 0.7 * t)));
    }
    for (const Record* r : {&sweep, &speech}) {
        const DistortionError e = Measure(*r, DistortionRequest{}).error;
        EXPECT_TRUE(e == DistortionError::NotSteady || e == DistortionError::NoFundamental) << static_cast<int>(e);
    }
    EXPECT_EQ(Measure(sweep, DistortionRequest{}).error, DistortionError::NotSteady);
}

TEST(DistortionMeasurement, WeightingsFollowTheirStandards)
{
    // IEC 61672-1 table 3 at the exact base-10 frequencies, ITU-R BS.468-4 at its own.
    const double a[] = {-70.4, -63.4, -56.7, -50.5, -44.7, -39.4, -34.6, -30.2, -26.2, -22.5, -19.1, -16.1,
                        -13.4, -10.9, -8.6,  -6.6,  -4.8,  -3.2,  -1.9,  -0.8,  0.0,   0.6,   1.0,   1.2,
                        1.3,   1.2,   1.0,   0.5,   -0.1,  -1.1,  -2.5,  -4.3,  -6.6,  -9.3};
    for (int n = -20; n <= 13; ++n) {
        const double hz = 1000.0 * std::pow(10.0, n / 10.0);
        EXPECT_NEAR(analysis::WeightingGainDb(analysis::Weighting::A, hz), a[n + 20], 0.1) << hz;
    }
    const double ccir[][2] = {{31.5, -29.9}, {63, -23.9},   {100, -19.8},   {200, -13.8},   {400, -7.8},    {800, -1.9},   {1000, 0.0},
                              {2000, 5.6},   {3150, 9.0},   {4000, 10.5},   {5000, 11.7},   {6300, 12.2},   {7100, 12.0},  {8000, 11.4},
                              {9000, 10.1},  {10000, 8.1},  {12500, 0.0},   {14000, -5.3},  {16000, -11.7}, {20000, -22.2}, {31500, -42.7}};
    for (const auto& e : ccir)
        EXPECT_NEAR(analysis::WeightingGainDb(analysis::Weighting::Ccir468, e[0]), e[1], 0.1) << e[0];
    EXPECT_DOUBLE_EQ(analysis::WeightingGainDb(analysis::Weighting::None, 50.0), 0.0);

    // A-weighted noise of a record: its spectrum under the weighting.
    std::mt19937_64 rng(4);
    auto white = Noise(-90.0);
    const Record r = Make(48000, 4.0, 1000.0, -1.0, {}, [&](std::size_t, double) { return white(rng); }, Keep);
    DistortionRequest q;
    q.bandLowHz = 20.0;
    q.bandHighHz = 20000.0;
    q.weighting = analysis::Weighting::A;
    const DistortionResult m = Measure(r, q);
    ASSERT_EQ(m.error, DistortionError::None);
    EXPECT_NEAR(m.reading.snrDb, Db(r.p1 / BandPower(r.noise, 48000, 20.0, 20000.0, analysis::Weighting::A)), 0.1);
}

TEST(DistortionMeasurement, FoldedHarmonicsAndTracks)
{
    // 9 kHz at 48 kHz: orders 3..5 lie above 24 kHz and fold back to 21, 12 and 3 kHz.
    std::mt19937_64 rng(2);
    auto white = Noise(-110.0);
    const Record r = Make(48000, 2.0, 9000.0, -1.0, {-60.0, -70.0, -80.0, -90.0}, [&](std::size_t, double) { return white(rng); }, Keep);
    DistortionRequest q;
    q.harmonics = 5;
    const DistortionResult plain = Measure(r, q);
    ASSERT_EQ(plain.error, DistortionError::None);
    ASSERT_EQ(plain.reading.harmonics.size(), 1u);
    q.aliased = true;
    const DistortionResult folded = Measure(r, q);
    ASSERT_EQ(folded.error, DistortionError::None);
    ASSERT_EQ(folded.reading.harmonics.size(), 4u);
    const double hz[] = {18000.0, 21000.0, 12000.0, 3000.0};
    const double dbc[] = {-60.0, -70.0, -80.0, -90.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(folded.reading.harmonics[static_cast<std::size_t>(i)].frequencyHz, hz[i], 0.01);
        EXPECT_NEAR(folded.reading.harmonics[static_cast<std::size_t>(i)].levelDbc, dbc[i], 0.05);
        EXPECT_EQ(folded.reading.harmonics[static_cast<std::size_t>(i)].folded, i > 0);
    }
    EXPECT_NEAR(folded.reading.thdDb, Db(r.harmonics / r.p1), 0.05);

    // A track of half-second blocks: each block's figures are its own span's.
    std::vector<double> right(r.samples.size(), 0.0);
    const RecordSignalSource source(r.samples.data(), right.data(), r.Facts());
    DistortionRequest t;
    t.count = static_cast<std::int64_t>(r.samples.size());
    const auto rows = analysis::MeasureDistortionTrack(source, t, 24000);
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        DistortionRequest one = t;
        one.start = static_cast<std::int64_t>(i) * 24000;
        one.count = 24000;
        const DistortionResult alone = analysis::MeasureDistortion(source, one);
        EXPECT_EQ(rows[i].start, one.start);
        EXPECT_EQ(rows[i].result.error, DistortionError::None);
        EXPECT_DOUBLE_EQ(rows[i].result.reading.thdNDb, alone.reading.thdNDb);
        EXPECT_DOUBLE_EQ(rows[i].result.reading.fundamentalHz, alone.reading.fundamentalHz);
    }
}

} // namespace
