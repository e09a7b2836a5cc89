#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/CliRunner.h"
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

    test::Bytes Make(double extraHz = 0.0, double extraDbfs = -400.0)
    {
        std::vector<std::int16_t> samples;
        const auto n = static_cast<std::int64_t>(rateHz * seconds);
        const double a1 = std::pow(10.0, fundamentalDbfs / 20.0);
        std::mt19937_64 rng(42);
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
            const double e = v / 32768.0 - tones;
            sum += e;
            squares += e * e;
        }
        const double mean = sum / static_cast<double>(n);
        noisePower = squares / static_cast<double>(n) - mean * mean;
        test::WaveSpec spec;
        spec.sampleRate = static_cast<std::uint32_t>(rateHz);
        spec.data = test::Pcm16(samples);
        return test::MakeWave(spec);
    }

    double FundamentalPower() const { return 0.5 * std::pow(10.0, fundamentalDbfs / 10.0); }
    double HarmonicPower(double lowHz = 0.0, double highHz = 1e300) const
    {
        double p = 0.0;
        for (const auto& [order, dbc] : harmonicsDbc)
            if (order * fundamentalHz >= lowHz && order * fundamentalHz <= highHz && order * fundamentalHz < rateHz / 2)
                p += FundamentalPower() * std::pow(10.0, dbc / 10.0);
        return p;
    }
};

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
    EXPECT_EQ(RunCli({"measure", Q(tone.dir() + "/nope.wav")}).exitCode, 1);

    // A full disk is a failure, not a cut table reported as success.
    QProcess p;
    p.setStandardOutputFile("/dev/full");
    p.start(QString::fromUtf8(SONALYX_CLI_PATH), {"measure", Q(tone.path()), "--whole"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
}

} // namespace
