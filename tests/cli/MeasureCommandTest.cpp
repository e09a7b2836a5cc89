#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/CliRunner.h"
#include "support/SoundFixtures.h"
#include "support/WaveBuilder.h"

namespace {

using test::Q;
using test::RunCli;

const double kPi = std::acos(-1.0);

// A 16-bit test vector of known truth: a fundamental, harmonics at levels against it,
// white noise; the truth of the noise is what the rounded file holds beyond the tones.
struct Vector {
    double rateHz;
    double seconds;
    double fundamentalHz;
    double fundamentalDbfs;
    std::vector<std::pair<int, double>> harmonicsDbc;  // order, level against the fundamental
    double noiseDbfs;  // rms against a full-scale sine
    double noisePower;  // made: in full-scale units squared

    // The extra tone counts as a tone, so it stays out of noisePower. Its default of -400 dBFS is
    // an amplitude of 1e-20, far below one 16-bit step.
    test::Bytes Make(double extraHz = 0.0, double extraDbfs = -400.0)
    {
        std::vector<std::int16_t> samples;
        const auto n = static_cast<std::int64_t>(rateHz * seconds);
        const double a1 = std::pow(10.0, fundamentalDbfs / 20.0);
        std::mt19937_64 rng(42);
        // A full-scale sine has an rms of 1/sqrt(2), hence the division: -90 dBFS gives a
        // deviation of 2.24e-5, about 0.73 of a 16-bit step.
        std::normal_distribution<double> noise(0.0, std::pow(10.0, noiseDbfs / 20.0) / std::sqrt(2.0));
        samples.resize(static_cast<std::size_t>(n));
        double sum = 0.0, squares = 0.0;
        for (std::int64_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rateHz;
            double tones = a1 * std::cos(2 * kPi * fundamentalHz * t + 0.3);
            for (const auto& [order, dbc] : harmonicsDbc)
                tones += a1 * std::pow(10.0, dbc / 20.0) * std::cos(2 * kPi * order * fundamentalHz * t + 0.1 * order);
            tones += std::pow(10.0, extraDbfs / 20.0) * std::cos(2 * kPi * extraHz * t);
            const double v = std::clamp(std::nearbyint((tones + noise(rng)) * 32768.0), -32768.0, 32767.0);
            samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(v);
            // What the stored sample holds beyond the exact tones: noise, rounding and clipping
            // together. At -90 dBFS rounding adds about 1/12 to 0.54 steps squared, some 0.6 dB,
            // so the nominal level would be too far off to serve as the truth.
            const double e = v / 32768.0 - tones;
            sum += e;
            squares += e * e;
        }
        const double mean = sum / static_cast<double>(n);
        // The variance, not the mean square: a constant offset does not count as noise.
        noisePower = squares / static_cast<double>(n) - mean * mean;
        test::WaveSpec spec;
        spec.sampleRate = static_cast<std::uint32_t>(rateHz);
        spec.data = test::Pcm16(samples);
        return test::MakeWave(spec);
    }

    // A cosine of amplitude a has the mean power a*a/2, so -1 dBFS gives 0.5 * 10^-0.1 = 0.397.
    double FundamentalPower() const { return 0.5 * std::pow(10.0, fundamentalDbfs / 10.0); }
    // Sums the harmonics inside the band, both ends included. An order at or above half the rate
    // adds nothing here, though Make would still put it into the samples, folded to another
    // frequency.
    double HarmonicPower(double lowHz = 0.0, double highHz = 1e300) const
    {
        double p = 0.0;
        for (const auto& [order, dbc] : harmonicsDbc)
            if (order * fundamentalHz >= lowHz && order * fundamentalHz <= highHz && order * fundamentalHz < rateHz / 2)
                p += FundamentalPower() * std::pow(10.0, dbc / 10.0);
        return p;
    }
};

// The checks are EXPECTs, so after a failed run or unreadable output this still returns, with an
// empty object whose figures read as 0 in the caller's comparisons.
QJsonObject Measure(const std::string& path, const QStringList& options)
{
    QStringList args = {"measure", Q(path), "--json"};
    args << options;
    const auto r = RunCli(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out;
    EXPECT_EQ(r.out.find("null"), std::string::npos) << r.out;
    return doc.object();
}

double Db(double ratio) { return 10.0 * std::log10(ratio); }

// GCC 12 at -O3 takes the table's nested initialiser lists for uninitialised and freed
// storage (a known false positive); other compilers and levels warn as usual.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
TEST(CliMeasure, SpansMeetTheirTruth)
{
    // Whole files at three rates, a span, and frames, each against the truth it was made
    // with: THD+N within 0.05 dB, THD and SNR within 0.1 dB, the fundamental within
    // 0.001 Hz, each harmonic that stands 10 dB over the noise within 0.2 dB.
    struct Case {
        const char* name;
        Vector v;
        QStringList options;
        double tolerance;  // the frames' fits take more of the noise's freedom
    } cases[] = {
        {"48 kHz whole", {48000, 3.0, 1000.37, -1.0, {{2, -60.0}, {3, -80.0}, {5, -100.0}}, -95.0, 0.0}, {"--whole", "--band", "full"}, 1.0},
        {"44.1 kHz whole", {44100, 3.0, 997.0, -3.0, {{2, -70.0}, {4, -90.0}}, -85.0, 0.0}, {"--whole", "--band", "full"}, 1.0},
        {"96 kHz whole", {96000, 2.0, 5123.4, -6.0, {{2, -66.0}, {3, -72.0}}, -90.0, 0.0}, {"--whole", "--band", "full"}, 1.0},
        {"a span", {48000, 4.0, 440.0, -2.0, {{2, -50.0}, {3, -75.0}}, -88.0, 0.0}, {"--from", "1", "--to", "3", "--band", "full"}, 1.0},
        {"a long frame", {48000, 2.0, 1234.5, -1.0, {{2, -60.0}, {3, -70.0}}, -90.0, 0.0},
         {"--length", "65536", "--window", "blackman-harris", "--pos", "10", "--band", "full"}, 4.0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFile file(c.v.Make());
        const QJsonObject m = Measure(file.path(), c.options);
        const double p1 = c.v.FundamentalPower();
        const double harmonics = c.v.HarmonicPower();
        const double tol = c.tolerance;
        EXPECT_NEAR(m["fundamental_hz"].toDouble(), c.v.fundamentalHz, 0.001 * tol);
        EXPECT_NEAR(m["fundamental_dbfs"].toDouble(), c.v.fundamentalDbfs, 0.01);
        EXPECT_NEAR(m["thd_db"].toDouble(), Db(harmonics / p1), 0.1);
        EXPECT_NEAR(m["thd_n_db"].toDouble(), Db((harmonics + c.v.noisePower) / p1), 0.05 * tol);
        EXPECT_NEAR(m["snr_db"].toDouble(), Db(p1 / c.v.noisePower), 0.1 * tol);
        EXPECT_NEAR(m["sinad_db"].toDouble(), -m["thd_n_db"].toDouble(), 1e-9);
        EXPECT_NEAR(m["enob_bits"].toDouble(), (m["sinad_db"].toDouble() - 1.76) / 6.02, 1e-9);
        EXPECT_NEAR(m["thd_percent"].toDouble(), 100.0 * std::sqrt(harmonics / p1), 0.012 * 100.0 * std::sqrt(harmonics / p1));
        EXPECT_NEAR(m["noise_dbfs"].toDouble(), Db(c.v.noisePower / 0.5), 0.1 * tol);
        double strongest = -1e300;
        for (const auto& [order, dbc] : c.v.harmonicsDbc)
            strongest = std::max(strongest, dbc);
        EXPECT_NEAR(m["sfdr_db"].toDouble(), -strongest, 0.2);
        const QJsonArray list = m["harmonics"].toArray();
        const int below = std::min(10, static_cast<int>(std::ceil(c.v.rateHz / 2 / c.v.fundamentalHz)) - 1);
        ASSERT_EQ(list.size(), below - 1);  // orders 2..10, those below half the rate
        for (int i = 0; i < list.size(); ++i) {
            const QJsonObject h = list[i].toObject();
            EXPECT_EQ(h["order"].toInt(), i + 2);
            EXPECT_NEAR(h["frequency_hz"].toDouble(), (i + 2) * c.v.fundamentalHz, 0.01);
            const auto truth = std::find_if(c.v.harmonicsDbc.begin(), c.v.harmonicsDbc.end(),
                                            [&](const std::pair<int, double>& e) { return e.first == i + 2; });
            if (truth == c.v.harmonicsDbc.end()) {
                EXPECT_LT(h["snr_db"].toDouble(), 15.0) << "order " << i + 2;  // nothing there but noise
            } else if (h["snr_db"].toDouble() > 10.0) {
                EXPECT_NEAR(h["level_dbc"].toDouble(), truth->second, 0.2) << "order " << i + 2;
            }
        }
    }
}

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif

TEST(CliMeasure, BandFundamentalAndSpurs)
{
    Vector v{48000, 2.0, 1000.0, -1.0, {{2, -60.0}}, -90.0, 0.0};
    // A spur at 7777 Hz, 50 dB below the fundamental.
    test::TempFile file(v.Make(7777.0, -51.0));
    const QJsonObject all = Measure(file.path(), {"--whole", "--harmonics", "40", "--band", "full"});
    EXPECT_NEAR(all["sfdr_db"].toDouble(), 50.0, 0.2);
    EXPECT_EQ(all["harmonics"].toArray().size(), 22);  // 2..23, the orders below 24 kHz
    // The band: harmonics and noise between 20 Hz and 1.5 kHz only, the noise white.
    const QJsonObject band = Measure(file.path(), {"--whole", "--band", "20", "1500"});
    EXPECT_EQ(band["harmonics"].toArray().size(), 0);
    const double p1 = v.FundamentalPower();
    EXPECT_NEAR(band["snr_db"].toDouble(), Db(p1 / (v.noisePower * 1480.0 / 24000.0)), 0.3);
    EXPECT_NEAR(band["thd_n_db"].toDouble(), -band["snr_db"].toDouble(), 1e-9);
    EXPECT_FALSE(band.contains("thd_db"));  // no harmonic in the band: no THD, not a null
    // --fundamental takes the tone near it, the other is then the spur.
    const QJsonObject spur = Measure(file.path(), {"--whole", "--fundamental", "7770", "--band", "full"});
    EXPECT_NEAR(spur["fundamental_hz"].toDouble(), 7777.0, 0.001);
    EXPECT_NEAR(spur["fundamental_dbfs"].toDouble(), -51.0, 0.05);
    EXPECT_NEAR(spur["sfdr_db"].toDouble(), -50.0, 0.2);
}

TEST(CliMeasure, RefusalsAndFailures)
{
    // One second of white noise with a deviation of 300 steps and no tone in it.
    test::TempFile noise([] {
        std::mt19937_64 rng(3);
        std::normal_distribution<double> g(0.0, 300.0);
        std::vector<std::int16_t> s(48000);
        for (auto& x : s)
            x = static_cast<std::int16_t>(std::nearbyint(g(rng)));
        test::WaveSpec spec;
        spec.sampleRate = 48000;
        spec.data = test::Pcm16(s);
        return test::MakeWave(spec);
    }());
    const auto none = RunCli({"measure", Q(noise.path()), "--whole"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("no tone stands out of the noise"), std::string::npos) << none.err;
    EXPECT_TRUE(none.out.empty());

    Vector v{48000, 1.0, 1000.0, -1.0, {}, -90.0, 0.0};
    test::TempFile tone(v.Make());
    // Each row must end with exit code 2 and name its option on stderr. The tone file runs at 48
    // kHz, so the band from 30 to 40 kHz lies wholly above half the rate; --overlap is refused
    // next to --whole.
    const struct {
        QStringList args;
        const char* says;
    } usage[] = {
        {{"--harmonics", "0"}, "--harmonics"},
        {{"--harmonics", "x"}, "--harmonics"},
        {{"--band", "5"}, "--band"},
        {{"--band", "300", "200"}, "--band"},
        {{"--band", "30000", "40000"}, "--band"},
        {{"--fundamental", "-5"}, "--fundamental"},
        {{"--whole", "--overlap", "0.5"}, "--overlap"},
    };
    for (const auto& u : usage) {
        QStringList args = {"measure", Q(tone.path())};
        args << u.args;
        const auto r = RunCli(args);
        EXPECT_EQ(r.exitCode, 2) << u.args.join(' ').toStdString();
        EXPECT_NE(r.err.find(u.says), std::string::npos) << r.err;
    }
    // An input that does not exist is a failed run, not a usage error, hence 1 and not 2.
    EXPECT_EQ(RunCli({"measure", Q(tone.dir() + "/nope.wav")}).exitCode, 1);

    // A full disk is a failure, not a cut table reported as success.
    QProcess p;
    // Writes to /dev/full fail with "no space left". The redirection has to be set before the
    // process starts.
    p.setStandardOutputFile("/dev/full");
    p.start(QString::fromUtf8(SONALYX_CLI_PATH), {"measure", Q(tone.path()), "--whole"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
}

// A mono file of the samples (full scale 1) as 16-bit, or as 32-bit float.
test::Bytes WaveOf(const std::vector<double>& x, double rateHz, bool asFloat)
{
    test::WaveSpec spec;
    spec.sampleRate = static_cast<std::uint32_t>(rateHz);
    if (!asFloat) {
        std::vector<std::int16_t> s;
        for (double v : x)
            s.push_back(static_cast<std::int16_t>(std::clamp(std::nearbyint(v * 32768.0), -32768.0, 32767.0)));
        spec.data = test::Pcm16(s);
        return test::MakeWave(spec);
    }
    spec.formatTag = 3;
    spec.bitsPerSample = 32;
    for (double v : x) {
        const float f = static_cast<float>(v);
        unsigned char b[4];
        std::memcpy(b, &f, 4);
        spec.data.insert(spec.data.end(), b, b + 4);
    }
    return test::MakeWave(spec);
}

TEST(CliMeasure, TheAudioBandByDefaultAndWhatItNames)
{
    // A 1 kHz tone with -90 dBFS white noise and a -30 dBFS rumble at 10 Hz, 48 kHz: the
    // default band is 20 Hz to 20 kHz and leaves the rumble out; full takes DC to 24 kHz.
    const double rate = 48000.0;
    std::mt19937_64 rng(8);
    std::normal_distribution<double> g(0.0, std::pow(10.0, -90.0 / 20.0) / std::sqrt(2.0));
    std::vector<double> x, noise;
    for (int i = 0; i < 4 * 48000; ++i) {
        const double t = i / rate;
        const double n = g(rng);
        noise.push_back(n);
        x.push_back(std::pow(10.0, -1.0 / 20.0) * std::cos(2 * kPi * 1000.0 * t) + 0.0316 * std::cos(2 * kPi * 10.0 * t) + n);
    }
    test::TempFile file(WaveOf(x, rate, true), "rumble.wav");
    const QJsonObject audio = Measure(file.path(), {"--whole"});
    const QJsonArray band = audio["band_hz"].toArray();
    ASSERT_EQ(band.size(), 2);
    EXPECT_DOUBLE_EQ(band[0].toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(band[1].toDouble(), 20000.0);
    const double p1 = 0.5 * std::pow(10.0, -1.0 / 10.0);
    double inBand = 0.0;
    for (double n : noise)
        inBand += n * n;
    inBand = inBand / static_cast<double>(noise.size()) * 19980.0 / 24000.0;
    EXPECT_NEAR(audio["snr_db"].toDouble(), Db(p1 / inBand), 0.1);
    EXPECT_NEAR(audio["thd_n_total_db"].toDouble(), Db(inBand / (p1 + inBand)), 0.1);
    EXPECT_NEAR(audio["noise_dbfs_hz"].toDouble(), audio["noise_dbfs"].toDouble() - Db(19980.0), 1e-6);
    EXPECT_NEAR(audio["enob_fs_bits"].toDouble(), audio["enob_bits"].toDouble() + 1.0 / 6.02, 1e-9);
    EXPECT_EQ(audio["weighting"].toString(), "none");
    const QJsonObject full = Measure(file.path(), {"--whole", "--band", "full"});
    EXPECT_DOUBLE_EQ(full["band_hz"].toArray()[0].toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(full["band_hz"].toArray()[1].toDouble(), 24000.0);
    EXPECT_LT(full["snr_db"].toDouble(), 35.0);  // the rumble counts: -30 dBFS against -1
    // At 32 kHz the band ends at half the rate.
    std::vector<double> y(x.begin(), x.begin() + 64000);
    test::TempFile low(WaveOf(y, 32000.0, false), "low.wav");
    EXPECT_DOUBLE_EQ(Measure(low.path(), {"--whole"})["band_hz"].toArray()[1].toDouble(), 16000.0);
    // The table names the band, the A weighting lowers the noise of a white floor.
    const auto table = RunCli({"measure", Q(file.path()), "--whole", "--weighting", "a"});
    EXPECT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("band_hz           20 20000\n"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("weighting         a\n"), std::string::npos) << table.out;
    const QJsonObject weighted = Measure(file.path(), {"--whole", "--weighting", "a"});
    EXPECT_GT(weighted["snr_db"].toDouble(), audio["snr_db"].toDouble());
    // The 468 curve is read by rms, not by BS.468's quasi-peak meter: the figures say so.
    const QJsonObject ccir = Measure(file.path(), {"--whole", "--weighting", "ccir468"});
    EXPECT_EQ(ccir["weighting"].toString(), "ccir468-rms");
    EXPECT_EQ(Measure(file.path(), {"--whole", "--weighting", "ccir468-rms"})["snr_db"].toDouble(), ccir["snr_db"].toDouble());
    const auto ccirTable = RunCli({"measure", Q(file.path()), "--whole", "--weighting", "ccir468"});
    EXPECT_NE(ccirTable.out.find("weighting         ccir468-rms\n"), std::string::npos) << ccirTable.out;
    // Calibrated: 0 dBFS is 1.228 V rms, so -1 dBFS is 20 log10(1.228) - 1 dBV, 2.218 dB more in dBu.
    const QJsonObject volts = Measure(file.path(), {"--whole", "--reference", "0dBFS=1.228V"});
    EXPECT_NEAR(volts["fundamental_dbv"].toDouble(), 20.0 * std::log10(1.228) - 1.0, 0.01);
    EXPECT_NEAR(volts["fundamental_dbu"].toDouble() - volts["fundamental_dbv"].toDouble(), 2.2185, 1e-3);
    EXPECT_NEAR(volts["noise_dbv"].toDouble(), volts["noise_dbfs"].toDouble() + 20.0 * std::log10(1.228), 1e-9);
    EXPECT_NEAR(Measure(file.path(), {"--whole", "--reference", "-20dBFS=-10dBV"})["fundamental_dbv"].toDouble(), 9.0, 0.01);
    for (const char* bad : {"1.228V", "0dBFS=-1V", "0dBFS=1.2W", "x"}) {
        const auto r = RunCli({"measure", Q(file.path()), "--whole", "--reference", bad});
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.err.find("--reference"), std::string::npos) << r.err;
    }
    const auto w = RunCli({"measure", Q(file.path()), "--weighting", "b"});
    EXPECT_EQ(w.exitCode, 2);
    EXPECT_NE(w.err.find("--weighting"), std::string::npos) << w.err;
}

TEST(CliMeasure, LossyFilesMeetTheTruthOfTheirDecodedSamples)
{
    // 1 kHz at -3 dBFS with its second and third harmonics, 16-bit, made into MP3 and AAC
    // by ffmpeg: over the steady span, measure's figures against a least-squares fit in
    // numpy at the fundamental's frequency on the samples ffmpeg decodes.
    Vector v{44100, 10.0, 1000.0, -3.0, {{2, -60.0}, {3, -70.0}}, -90.0, 0.0};
    test::TempFile wav(v.Make(), "tone.wav");
    const struct {
        const char* name;
        std::vector<std::string> options;
    } codecs[] = {{"tone.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}}, {"tone.m4a", {"-c:a", "aac", "-b:a", "128k"}}};
    for (const auto& c : codecs) {
        SCOPED_TRACE(c.name);
        const std::string coded = wav.dir() + "/" + c.name;
        ASSERT_TRUE(test::Ffmpeg(wav.path(), c.options, coded));
        const QJsonObject m = Measure(coded, {"--from", "1", "--to", "9"});
        const test::CliResult truth = test::RunProgramBytes(
            "/usr/bin/python3", {std::string(SONALYX_REFERENCE_DIR) + "/codec_fit.py", coded, "44100",
                                 std::to_string(m["fundamental_hz"].toDouble()), "1", "9"});
        ASSERT_EQ(truth.exitCode, 0) << truth.err;
        const QJsonObject t = QJsonDocument::fromJson(QByteArray::fromStdString(truth.out)).object();
        EXPECT_NEAR(m["fundamental_hz"].toDouble(), 1000.0, 0.001);
        EXPECT_NEAR(m["fundamental_dbfs"].toDouble(), t["fundamental_dbfs"].toDouble(), 0.05);
        EXPECT_NEAR(m["thd_db"].toDouble(), t["thd_db"].toDouble(), 0.1);
        EXPECT_NEAR(m["thd_n_db"].toDouble(), t["thd_n_db"].toDouble(), 0.05);
        EXPECT_NEAR(m["snr_db"].toDouble(), t["snr_db"].toDouble(), 0.1);
    }
}

TEST(CliMeasure, PinkNoiseDownToItsLowestBinsCountsOnlyInTheBand)
{
    // Pink noise that keeps falling 3 dB an octave down to 0.1 Hz, at 96 kHz: about half
    // its power lies below 20 Hz in a few bins that swell and fade along the record.
    // Weighed unevenly along it, the band's share read 0.15 dB off.
    test::TempDir dir;
    for (const char* seed : {"1", "2"}) {
        SCOPED_TRACE(seed);
        const std::string path = dir.file(std::string("pink") + seed + ".wav");
        const test::CliResult truth = test::RunProgramBytes(
            "/usr/bin/python3", {std::string(SONALYX_REFERENCE_DIR) + "/pink_record.py", path, seed, "10", "96000"});
        ASSERT_EQ(truth.exitCode, 0) << truth.err;
        const QJsonObject t = QJsonDocument::fromJson(QByteArray::fromStdString(truth.out)).object();
        const QJsonObject m = Measure(path, {"--whole", "--band", "20", "20000"});
        EXPECT_NEAR(m["snr_db"].toDouble(), t["snr_db"].toDouble(), 0.1);
        EXPECT_NEAR(m["thd_n_db"].toDouble(), t["thd_n_db"].toDouble(), 0.05);
    }
}

TEST(CliMeasure, FloorsRefusalsAndTracks)
{
    // A 16-bit tone that repeats every five samples: the fundamental, its second harmonic
    // and DC hold it all, and the noise is the format's floor, printed as a bound.
    std::vector<double> periodic;
    for (int i = 0; i < 48000; ++i)
        periodic.push_back(0.9 * std::cos(2 * kPi * i / 5.0 + 0.3));
    test::TempFile exact(WaveOf(periodic, 48000.0, false), "exact.wav");
    const auto table = RunCli({"measure", Q(exact.path()), "--whole"});
    EXPECT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("snr_db            > "), std::string::npos) << table.out;
    EXPECT_EQ(table.out.find("inf"), std::string::npos) << table.out;
    const QJsonObject json = Measure(exact.path(), {"--whole"});
    EXPECT_TRUE(json["noise_at_floor"].toBool());
    EXPECT_TRUE(json.contains("snr_db"));

    // A loud 60 Hz tone in the default frame, and a sweep over the whole file.
    std::vector<double> hum, sweep;
    for (int i = 0; i < 48000; ++i) {
        const double t = i / 48000.0;
        hum.push_back(0.8 * std::cos(2 * kPi * 60.0 * t));
        sweep.push_back(0.5 * std::sin(2 * kPi * (20.0 * t + 0.5 * 19980.0 * t * t)));
    }
    test::TempFile humFile(WaveOf(hum, 48000.0, false), "hum.wav");
    const auto shortFrame = RunCli({"measure", Q(humFile.path())});
    EXPECT_EQ(shortFrame.exitCode, 1);
    EXPECT_NE(shortFrame.err.find("shorter than a period"), std::string::npos) << shortFrame.err;
    EXPECT_NE(shortFrame.err.find("--length"), std::string::npos) << shortFrame.err;
    EXPECT_NE(shortFrame.err.find("--whole"), std::string::npos) << shortFrame.err;
    EXPECT_EQ(Measure(humFile.path(), {"--length", "4096"})["fundamental_hz"].toDouble() > 59.9, true);
    test::TempFile sweepFile(WaveOf(sweep, 48000.0, false), "sweep.wav");
    const auto swept = RunCli({"measure", Q(sweepFile.path()), "--whole"});
    EXPECT_EQ(swept.exitCode, 1);
    EXPECT_NE(swept.err.find("no steady tone"), std::string::npos) << swept.err;
    EXPECT_TRUE(swept.out.empty());

    // A track: 1 kHz whose level steps down 6 dB after two seconds, in one-second blocks.
    std::vector<double> steps;
    for (int i = 0; i < 4 * 48000; ++i)
        steps.push_back((i < 2 * 48000 ? 0.5 : 0.25) * std::cos(2 * kPi * 1000.0 * i / 48000.0) + 1e-4 * std::sin(i * 1.7));
    test::TempFile stepFile(WaveOf(steps, 48000.0, true), "steps.wav");
    const auto r = RunCli({"measure", Q(stepFile.path()), "--track", "1", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject track = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    const QJsonArray blocks = track["blocks"].toArray();
    ASSERT_EQ(blocks.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const QJsonObject b = blocks[i].toObject();
        EXPECT_DOUBLE_EQ(b["time_s"].toDouble(), i);
        EXPECT_NEAR(b["fundamental_hz"].toDouble(), 1000.0, 1e-3);
        EXPECT_NEAR(b["fundamental_dbfs"].toDouble(), i < 2 ? -6.0206 : -12.0412, 1e-3);
    }
    EXPECT_NEAR(track["mean"].toObject()["fundamental_dbfs"].toDouble(), -9.0309, 1e-3);
    EXPECT_NEAR(track["median"].toObject()["fundamental_dbfs"].toDouble(), -9.0309, 1e-3);
    EXPECT_NEAR(track["spread"].toObject()["fundamental_dbfs"].toDouble(), 6.0206, 1e-3);
    const auto text = RunCli({"measure", Q(stepFile.path()), "--track", "1"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("    time_s"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\n    spread"), std::string::npos) << text.out;
    EXPECT_EQ(RunCli({"measure", Q(stepFile.path()), "--track", "0"}).exitCode, 2);

    // 9 kHz with its third harmonic folded back from 27 kHz to 21 kHz.
    std::vector<double> folded;
    for (int i = 0; i < 48000; ++i)
        folded.push_back(0.5 * std::cos(2 * kPi * 9000.0 * i / 48000.0) + 0.005 * std::cos(2 * kPi * 27000.0 * i / 48000.0 + 0.4));
    test::TempFile foldedFile(WaveOf(folded, 48000.0, true), "folded.wav");
    const QJsonArray plain = Measure(foldedFile.path(), {"--whole", "--band", "full", "--harmonics", "3"})["harmonics"].toArray();
    ASSERT_EQ(plain.size(), 1);  // 18 kHz only
    const QJsonObject aliased = Measure(foldedFile.path(), {"--whole", "--band", "full", "--harmonics", "3", "--aliased"});
    const QJsonArray list = aliased["harmonics"].toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].toObject()["order"].toInt(), 3);
    EXPECT_NEAR(list[1].toObject()["frequency_hz"].toDouble(), 21000.0, 0.01);
    EXPECT_TRUE(list[1].toObject()["folded"].toBool());
    EXPECT_NEAR(list[1].toObject()["level_dbc"].toDouble(), -40.0, 0.01);
    EXPECT_NEAR(aliased["thd_db"].toDouble(), -40.0, 0.01);
}

} // namespace
